// Binary studio data read from bytes laid out here, record by record: the
// format's own cases, a damaged file refused by load, and records that
// point outside their tables read as null, empty or childless.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "lark/studio/BinaryDataDocument.h"
#include "tests/studio/StudioTestSupport.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

using lark::test::LogCapture;

// A root object of type "Root" with one member per attribute given.
struct Member {
    // Type letter stored in the attribute record. In the tests below 'S' reads back as a string
    // and 'T' as a number, while 'O' and 'P' both give booleans whose text decides which one.
    char letter;
    std::string key;
    std::string value;
};

// Lays out the root as record 0 with its members right behind it, so the root's children field is
// 16, the byte size of one node record. Member i points at attribute i of type 0, which holds only
// while attributes and nodes are appended in the same order. The child count is a single byte, so
// more than 255 members would wrap. Two members give a count of 2, with records at bytes 16 and
// 32.
HandLaidBody objectWithMembers(const std::vector<Member>& members) {
    HandLaidBody body;
    const uint32_t empty = body.text("");
    body.objectType(body.text("Root"), 0);
    body.node(0, -1, static_cast<uint8_t>(members.size()), empty, 16);
    for (size_t i = 0; i < members.size(); ++i) {
        body.attribute(members[i].letter, body.text(members[i].key));
        body.node(0, static_cast<int16_t>(i), 0, body.text(members[i].value), 0);
    }
    return body;
}

// Does no checking of its own. The document must be loaded, since an empty one has a null root,
// and the index must lie below the root's child count. The reference points at a record rather
// than a copy, so it must not outlive the document.
const BinaryDataNode& child(const BinaryDataDocument& document, int index) {
    return document.getRootNode()->getChildren(&document)[index];
}

TEST(BinaryDataDocumentTest, StoredBodyIsAByteForByteCopyOfTheBytesAfterTheHeader) {
    const HandLaidBody body = objectWithMembers({{'S', "title", "hello"}});
    const Bytes file = body.file(false);
    BinaryDataDocument document;
    ASSERT_TRUE(document.load(file.data(), file.size()));
    ASSERT_EQ(document.getBodySize(), file.size() - BinaryDataDocument::kHeaderSize);
    EXPECT_EQ(std::memcmp(document.getBody(), file.data() + BinaryDataDocument::kHeaderSize,
                          document.getBodySize()),
              0);
    // One record for the root and one for its single member.
    EXPECT_EQ(document.getNodeCount(), 2u);
}

TEST(BinaryDataDocumentTest, CompressedAndStoredBodiesReadAlike) {
    const HandLaidBody body = objectWithMembers({{'S', "title", "hello"}, {'T', "count", "12"}});
    BinaryDataDocument stored;
    BinaryDataDocument compressed;
    const Bytes storedFile = body.file(false);
    const Bytes compressedFile = body.file(true);
    ASSERT_TRUE(stored.load(storedFile.data(), storedFile.size()));
    ASSERT_TRUE(compressed.load(compressedFile.data(), compressedFile.size()));
    // A body this small need not shrink under deflate, so the bound only keeps the growth below 64
    // bytes.
    ASSERT_LT(compressedFile.size(), storedFile.size() + 64);
    EXPECT_EQ(binaryStream(stored), binaryStream(compressed));
    // Comparing the two streams alone would pass if both were wrong in the same way, so one of
    // them is also held against literal items. Each item is depth, name, type and value, with a
    // parent listed before its children.
    EXPECT_EQ(binaryStream(compressed), (std::vector<StreamItem>{
                                            {0, "Root", kBinaryDataObject, ""},
                                            {1, "title", kBinaryDataString, "hello"},
                                            {1, "count", kBinaryDataNumber, "12"},
                                        }));
}

TEST(BinaryDataDocumentTest, TheReadSizeIsTheHeaderAndTheBodyAsStoredAndNothingAfter) {
    // What a read may spend is reckoned from these bytes: bytes after the
    // body, or after the end of a zlib stream inside the declared size,
    // are never read and count for nothing.
    const HandLaidBody body = objectWithMembers({{'S', "title", "hello"}});
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        const Bytes file = body.file(compressed);
        Bytes padded = file;
        // The expected read size stays that of the unpadded file, so counting even one of these
        // 1000 bytes fails the check below.
        padded.insert(padded.end(), 1000, 0);
        // For a stored body this copy stays identical to the padded one, because only a compressed
        // file has its stream size rewritten.
        Bytes paddedInside = padded;
        if (compressed) {
            // The declared stream takes in the padding after its end.
            const uint32_t declared =
                static_cast<uint32_t>(paddedInside.size() - BinaryDataDocument::kHeaderSize);
            // Byte 68 of the header holds the compressed stream's size. Raising it to cover the
            // padding makes the declared size and the real end of the stream disagree, and the
            // read size must follow the real end.
            std::memcpy(paddedInside.data() + 68, &declared, sizeof(declared));
        }
        for (const Bytes* each : std::initializer_list<const Bytes*>{&file, &padded, &paddedInside}) {
            BinaryDataDocument document;
            ASSERT_TRUE(document.load(each->data(), each->size()));
            EXPECT_EQ(document.getReadSize(), file.size());
        }
    }
}

// A second load on a loaded document reports success but changes nothing. The second file has two
// members and the first has one, so a child count of 1, the same root pointer and the name "first"
// together show which body is in place. Pointers taken before the second call therefore stay
// usable.
TEST(BinaryDataDocumentTest, SecondLoadKeepsTheFirstBody) {
    const Bytes first = objectWithMembers({{'S', "first", "1"}}).file();
    const Bytes second = objectWithMembers({{'S', "second", "2"}, {'S', "more", "3"}}).file();
    BinaryDataDocument document;
    ASSERT_TRUE(document.load(first.data(), first.size()));
    const BinaryDataNode* root = document.getRootNode();
    EXPECT_TRUE(document.load(second.data(), second.size()));
    EXPECT_EQ(document.getRootNode(), root);
    EXPECT_EQ(root->getChildCount(), 1);
    EXPECT_STREQ(child(document, 0).getName(&document), "first");
}

// Pairs both boolean letters with both digits, so a reader that trusted the letter would fail on
// the first two members. Only the text "0" gives false here; the empty text counts as true.
TEST(BinaryDataDocumentTest, BooleansAreDecidedByTheirTextNotTheirLetter) {
    const Bytes file = objectWithMembers({
                                             {'O', "falseLetterOne", "1"},
                                             {'P', "trueLetterZero", "0"},
                                             {'P', "trueLetterOne", "1"},
                                             {'O', "falseLetterZero", "0"},
                                             {'P', "empty", ""},
                                         })
                           .file();
    BinaryDataDocument document;
    ASSERT_TRUE(document.load(file.data(), file.size()));
    const int expected[] = {kBinaryDataTrue, kBinaryDataFalse, kBinaryDataTrue, kBinaryDataFalse,
                            kBinaryDataTrue};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(child(document, i).getType(&document), expected[i])
            << child(document, i).getName(&document);
    }
}

TEST(BinaryDataDocumentTest, NullTextOfAStringReadsEmptyAndOfANumberStays) {
    const Bytes file = objectWithMembers({{'S', "plistFile", "null"}, {'T', "scale", "null"}}).file();
    BinaryDataDocument document;
    ASSERT_TRUE(document.load(file.data(), file.size()));
    EXPECT_STREQ(child(document, 0).getValue(&document), "");
    // Read a second time on purpose: a getter that altered the stored text on its first call could
    // answer differently now.
    EXPECT_STREQ(child(document, 0).getValue(&document), "");
    EXPECT_STREQ(child(document, 1).getValue(&document), "null");
}

// A string table keeps each text once, so a string member and a number
// member may share one "null": reading the string must not change the
// number's value.
TEST(BinaryDataDocumentTest, ASharedNullTextStaysNullForTheNumberAfterTheStringWasRead) {
    HandLaidBody body;
    const uint32_t empty = body.text("");
    const uint32_t null = body.text("null");
    body.objectType(body.text("Root"), 0);
    body.attribute('S', body.text("text"));
    body.attribute('T', body.text("number"));
    body.node(0, -1, 2, empty, 16);
    // Both members carry the same text offset, so they point at the very same bytes. Writing a
    // terminator over the 'n' to make the string empty would empty the number too.
    body.node(0, 0, 0, null, 0);
    body.node(0, 1, 0, null, 0);
    const Bytes file = body.file();
    BinaryDataDocument document;
    ASSERT_TRUE(document.load(file.data(), file.size()));
    // The string has to be read first, because the number's value is only at risk once that read
    // has taken place.
    EXPECT_STREQ(child(document, 0).getValue(&document), "");
    EXPECT_STREQ(child(document, 1).getValue(&document), "null");
    EXPECT_STREQ(child(document, 0).getValue(&document), "");
}

// Array elements have attribute index -1 and so no key to be named by. The value text serves as
// the name, and when it is empty an object falls back to the name of its type. An array has no
// type to fall back on, which is why the root's name is empty while "inner" gets its name from its
// value.
TEST(BinaryDataDocumentTest, ElementsAreNamedByTheirValueTextOrTheirObjectType) {
    HandLaidBody body;
    const uint32_t empty = body.text("");
    const int widget = body.objectType(body.text("Widget"), 0);
    body.node(-1, -1, 3, empty, 16);
    body.node(static_cast<int16_t>(widget), -1, 0, empty, 0);
    body.node(static_cast<int16_t>(widget), -1, 0, body.text("button1"), 0);
    body.node(-1, -1, 0, body.text("inner"), 0);
    const Bytes file = body.file();
    BinaryDataDocument document;
    ASSERT_TRUE(document.load(file.data(), file.size()));
    EXPECT_EQ(binaryStream(document), (std::vector<StreamItem>{
                                          {0, "", kBinaryDataArray, ""},
                                          {1, "Widget", kBinaryDataObject, ""},
                                          {1, "button1", kBinaryDataObject, "button1"},
                                          {1, "inner", kBinaryDataArray, "inner"},
                                      }));
}

// A record with type index -1 but an attribute index other than -1 is a bare value. Its count byte
// then holds the value's type and its children field holds the text offset of its name, so neither
// may be read as a count or as a record offset.
TEST(BinaryDataDocumentTest, BareValuesKeepTheirTypeInByteFourAndTheirNameInTheChildrenField) {
    HandLaidBody body;
    const uint32_t empty = body.text("");
    body.node(-1, -1, 4, empty, 16);
    body.node(-1, 0, kBinaryDataNumber, body.text("2.5"), body.text("score"));
    // No attribute table is laid out here, so index 3 has nothing to point at; it matters only in
    // not being -1. The "null" text of a string reads as empty, just as it does for a named
    // member.
    body.node(-1, 3, kBinaryDataString, body.text("null"), empty);
    // The text overrules the type byte: true with "0" reads as false, and the next record, false
    // with "1", reads as true.
    body.node(-1, 0, kBinaryDataTrue, body.text("0"), empty);
    body.node(-1, 0, kBinaryDataFalse, body.text("1"), empty);
    const Bytes file = body.file();
    BinaryDataDocument document;
    ASSERT_TRUE(document.load(file.data(), file.size()));
    EXPECT_EQ(binaryStream(document), (std::vector<StreamItem>{
                                          {0, "", kBinaryDataArray, ""},
                                          {1, "score", kBinaryDataNumber, "2.5"},
                                          {1, "", kBinaryDataString, ""},
                                          {1, "", kBinaryDataFalse, "0"},
                                          {1, "", kBinaryDataTrue, "1"},
                                      }));
    // The byte that would hold a child count is the type number here, so a reader that skipped the
    // bare value check would report children that do not exist.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(child(document, i).getChildCount(), 0);
        EXPECT_EQ(child(document, i).getChildren(&document), nullptr);
    }
}

TEST(BinaryDataDocumentTest, ChildrenAreExactlyTheCountedConsecutiveRecords) {
    HandLaidBody body;
    const uint32_t empty = body.text("");
    // The children field is a byte offset into the node table: 32 / 16 = 2, so the list starts at
    // record 2 and passes over record 1. With a count of 2 it covers records 2 and 3.
    body.node(-1, -1, 2, empty, 32);
    body.node(-1, -1, 0, body.text("skipped"), 0);
    body.node(-1, -1, 0, body.text("first"), 0);
    body.node(-1, -1, 0, body.text("second"), 0);
    const Bytes file = body.file();
    BinaryDataDocument document;
    ASSERT_TRUE(document.load(file.data(), file.size()));
    const BinaryDataNode* children = document.getRootNode()->getChildren(&document);
    ASSERT_NE(children, nullptr);
    EXPECT_STREQ(children[0].getName(&document), "first");
    EXPECT_STREQ(children[1].getName(&document), "second");
    EXPECT_EQ(children[0].getChildCount(), 0);
    EXPECT_EQ(children[0].getChildren(&document), nullptr);
}

TEST(BinaryDataDocumentTest, HeaderIsCopiedSoTheFileBytesMayGoAfterLoading) {
    BinaryDataDocument document;
    {
        auto file = std::make_unique<Bytes>(objectWithMembers({{'S', "title", "hello"}}).file(true));
        ASSERT_TRUE(document.load(file->data(), file->size()));
        // Overwriting before the buffer is freed matters, since freed memory often keeps its old
        // contents and a leftover pointer into it could still appear to work.
        std::memset(file->data(), 0xFF, file->size());
    }
    EXPECT_EQ(binaryStream(document), (std::vector<StreamItem>{
                                          {0, "Root", kBinaryDataObject, ""},
                                          {1, "title", kBinaryDataString, "hello"},
                                      }));
}

// Every damage load must refuse, each with a log line; the document stays
// empty and takes a good file afterwards.
TEST(BinaryDataDocumentTest, DamagedFilesAreRefusedWithALogLine) {
    const HandLaidBody body = objectWithMembers({{'S', "title", "hello"}, {'T', "count", "12"}});
    const Bytes stored = body.file(false);
    const Bytes compressed = body.file(true);
    // Size of the body before compression, the figure that header byte 64 declares. The cases move
    // it by one either way to make the inflated length disagree, and use it to place tables just
    // outside the body.
    const uint32_t bodySize = static_cast<uint32_t>(body.body().size());
    const struct Case {
        const char* what;
        bool fromCompressed;
        // Edits a fresh copy of the good file. Bytes 76, 80 and 84 hold the attribute, node and
        // string table offsets. With the node table at bodySize - 8, only half of the 16-byte root
        // record fits in the body. At stringOffset() - 8 the root lies within the body but runs
        // into the strings, so a check against the body's end alone would miss it.
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"no bytes", false, [](Bytes& file) { file.clear(); }},
        {"87 bytes", false, [](Bytes& file) { file.resize(87); }},
        {"stored body past the file", false, [](Bytes& file) { file.pop_back(); }},
        {"zlib stream past the file", true, [](Bytes& file) { file.pop_back(); }},
        {"body size 0", false, [](Bytes& file) { setU32(file, 64, 0); }},
        {"body size 0 compressed", true, [](Bytes& file) { setU32(file, 64, 0); }},
        {"body size 0xFFFFFFFF", true, [](Bytes& file) { setU32(file, 64, 0xFFFFFFFFu); }},
        {"body size above the cap", true,
         [](Bytes& file) { setU32(file, 64, BinaryDataDocument::kMaxBodySize + 1); }},
        {"inflates to fewer bytes", true, [=](Bytes& file) { setU32(file, 64, bodySize + 1); }},
        {"inflates to more bytes", true, [=](Bytes& file) { setU32(file, 64, bodySize - 1); }},
        {"corrupt stream", true, [](Bytes& file) { file[BinaryDataDocument::kHeaderSize + 5] ^= 0xFF; }},
        {"not a zlib stream", true, [](Bytes& file) { file[BinaryDataDocument::kHeaderSize] = 0x00; }},
        {"attribute table outside", false, [=](Bytes& file) { setU32(file, 76, bodySize + 1); }},
        {"node table outside", false, [=](Bytes& file) { setU32(file, 80, bodySize + 1); }},
        {"string table outside", false, [=](Bytes& file) { setU32(file, 84, 0xFFFFFFF0u); }},
        {"root past the body", false, [=](Bytes& file) { setU32(file, 80, bodySize - 8); }},
        {"root past the node table", false, [=](Bytes& file) { setU32(file, 80, body.stringOffset() - 8); }},
    };
    for (const Case& c : cases) {
        Bytes file = c.fromCompressed ? compressed : stored;
        c.damage(file);
        LogCapture log;
        // Each case needs its own document: one that is already loaded answers true to any further
        // load, which would hide a refusal.
        BinaryDataDocument document;
        EXPECT_FALSE(document.load(file.data(), file.size())) << c.what;
        EXPECT_TRUE(log.contains("BinaryDataDocument::load")) << c.what;
        EXPECT_FALSE(document.isLoaded()) << c.what;
        EXPECT_EQ(document.getRootNode(), nullptr) << c.what;
        EXPECT_EQ(document.getNodeCount(), 0u) << c.what;
        // The same document is used again, so this also shows that a refused load leaves nothing
        // behind that blocks a later one.
        EXPECT_TRUE(document.load(stored.data(), stored.size())) << c.what;
    }
    BinaryDataDocument empty;
    // The size of 200 is longer than the header, so the refusal has to come from the null pointer
    // and not from the length.
    EXPECT_FALSE(empty.load(nullptr, 200));
}

// A few bytes of zlib stream that declare the largest body allowed: deflate
// cannot give that much, so the document refuses before it sets the body
// aside (it took 64 MiB, then found the stream short). A body that
// compresses as well as deflate can still loads.
TEST(BinaryDataDocumentTest, ABodyLargerThanItsStreamCanGiveIsRefusedBeforeItIsSetAside) {
    const HandLaidBody small = objectWithMembers({{'S', "title", "hello"}});
    Bytes claiming = small.file(true);
    // Only the declared body size changes; the short stream behind it stays a valid one.
    setU32(claiming, 64, BinaryDataDocument::kMaxBodySize);
    {
        LogCapture log;
        // Started before the document exists, so the peak takes in whatever load sets aside.
        lark::test::HeapPeak peak;
        BinaryDataDocument document;
        EXPECT_FALSE(document.load(claiming.data(), claiming.size()));
        // The limit of 1 MiB sits far below the 64 MiB declared, yet leaves room for small
        // allocations such as the log line.
        EXPECT_LT(peak.bytes(), 1 << 20);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("cannot inflate to the 67108864 bytes declared"));
    }
    // 8 MiB of zeros after the texts: about 1,020 bytes of body for each
    // byte of stream.
    HandLaidBody zeros = objectWithMembers({{'S', "title", "hello"}});
    // The zeros go behind the existing texts, so the offsets already written into the records
    // still hold.
    zeros.strings.resize(zeros.strings.size() + (8u << 20), 0);
    const Bytes file = zeros.file(true);
    const size_t stream = file.size() - BinaryDataDocument::kHeaderSize;
    // Proves that the body really is an extreme one. If the zeros compressed less well, the load
    // below would no longer show that the early refusal spares genuine streams.
    EXPECT_GT(zeros.body().size(), 1000 * stream);
    BinaryDataDocument document;
    ASSERT_TRUE(document.load(file.data(), file.size()));
    EXPECT_STREQ(child(document, 0).getValue(&document), "hello");
}

// Records whose fields point outside their tables, most of them one past
// the end of the table they point into.
TEST(BinaryDataDocumentTest, FieldsOutsideTheirTablesReadAsNullEmptyOrChildless) {
    HandLaidBody body;
    const uint32_t empty = body.text("");
    body.objectType(body.text("T"), 0);
    body.attribute('S', body.text("key"));
    body.attribute('Z', body.text("letterZ"));
    body.attribute('M', body.text("letterM"));
    // Type 1: its attribute list starts one past the attribute table, and
    // its name (set below) lies one past the string table.
    body.objectType(0, 24);
    // Must match the number of child records laid out below, because the root's count, the end of
    // the node table and the expected rows all derive from it.
    const int children = 13;
    // The root and 13 children make 14 records, so the node table ends at byte 16 * 14 = 224.
    const uint32_t tableEnd = 16 * (children + 1);
    body.node(0, -1, children, empty, 16);
    const uint32_t value = body.text("v");
    body.node(0, 0, 0, value, 0);                    // 0: a plain member
    body.node(0, 1, 0, value, 0);                    // 1: letter 'Z'
    body.node(0, 2, 0, value, 0);                    // 2: letter 'M'
    body.node(2, 0, 0, value, 0);                    // 3: object type one past the table
    body.node(0, 3, 0, value, 0);                    // 4: attribute one past the list
    body.node(1, 0, 0, value, 0);                    // 5: attribute list one past the table
    body.node(-1, 0, 200, value, 0);                 // 6: bare value of type 200
    body.node(-1, -1, 1, empty, tableEnd);           // 7: children one past the node table
    // Starts at byte 208, which is the last record. The first of its two children is therefore
    // inside the table and the second is not, and the whole list is refused rather than cut to
    // one.
    body.node(-1, -1, 2, empty, tableEnd - 16);      // 8: children running past it
    body.node(-1, -1, 1, 0xFFFFFFF0u, 0xFFFFFFF0u);  // 9: value and children far outside
    body.node(9, -1, 0, empty, 0);                   // 10: an object of no type
    body.node(-1, -1, 0, 0, 0);                      // 11: value unterminated (set below)
    body.node(1, -1, 0, empty, 0);                   // 12: an object whose type's name is outside
    // The string table ends in a text without its terminator.
    const auto unterminated = static_cast<uint32_t>(body.strings.size());
    body.strings.insert(body.strings.end(), {'t', 'a', 'i', 'l'});
    // Child 11 is record 12 once the root is counted, and a node keeps its value offset at byte 8:
    // 16 * 12 + 8 = 200.
    setU32(body.nodes, 16 * 12 + 8, unterminated);
    // Type records take 12 bytes with the name offset at byte 4, so 12 + 4 addresses the name of
    // type 1. The size is taken after the tail was added, which puts the offset exactly one past
    // the table.
    setU32(body.types, 12 + 4, static_cast<uint32_t>(body.strings.size()));
    const Bytes file = body.file();
    BinaryDataDocument document;
    // The load succeeds: bad fields inside records do not refuse a file, they are caught when a
    // getter reads them.
    ASSERT_TRUE(document.load(file.data(), file.size()));
    const BinaryDataNode* nodes = document.getRootNode()->getChildren(&document);
    ASSERT_NE(nodes, nullptr);

    const struct Case {
        const char* name;
        int type;
        const char* value;
        int childCount;
    } cases[children] = {
        {"key", kBinaryDataString, "v", 0},   {"letterZ", kBinaryDataNull, "v", 0},
        {"letterM", kBinaryDataNull, "v", 0}, {"", kBinaryDataNull, "v", 0},
        {"", kBinaryDataNull, "v", 0},        {"", kBinaryDataNull, "v", 0},
        {"", kBinaryDataNull, "v", 0},        {"", kBinaryDataArray, "", 1},
        {"", kBinaryDataArray, "", 2},        {"", kBinaryDataArray, "", 1},
        {"", kBinaryDataObject, "", 0},       {"", kBinaryDataArray, "", 0},
        {"", kBinaryDataObject, "", 0},
    };
    for (int i = 0; i < children; ++i) {
        const Case& c = cases[i];
        const BinaryDataNode& node = nodes[i];
        EXPECT_STREQ(node.getName(&document), c.name) << i;
        EXPECT_EQ(node.getType(&document), c.type) << i;
        EXPECT_STREQ(node.getValue(&document), c.value) << i;
        EXPECT_EQ(node.getChildCount(), c.childCount) << i;
        // Null for each row, even those whose child count is 1 or 2. The count is reported as
        // recorded, so a caller has to test this pointer before it steps through the children.
        EXPECT_EQ(node.getChildren(&document), nullptr) << i;
    }
}

// Both documents load the same bytes, so every offset in the record would resolve equally well in
// either one. A reader that checked offsets alone would return "title" for the wrong document;
// instead a foreign, null or empty document gives empty text, a null type and no children.
TEST(BinaryDataDocumentTest, NodesReadOnlyThroughTheDocumentThatOwnsThem) {
    const Bytes file = objectWithMembers({{'S', "title", "hello"}}).file();
    BinaryDataDocument owner;
    BinaryDataDocument other;
    ASSERT_TRUE(owner.load(file.data(), file.size()));
    ASSERT_TRUE(other.load(file.data(), file.size()));
    const BinaryDataNode& title = child(owner, 0);
    EXPECT_STREQ(title.getName(&owner), "title");
    EXPECT_STREQ(title.getName(&other), "");
    EXPECT_EQ(title.getType(&other), kBinaryDataNull);
    EXPECT_STREQ(title.getValue(nullptr), "");
    EXPECT_EQ(owner.getRootNode()->getChildren(&other), nullptr);
    BinaryDataDocument empty;
    EXPECT_EQ(empty.getRootNode(), nullptr);
    EXPECT_STREQ(title.getName(&empty), "");
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
