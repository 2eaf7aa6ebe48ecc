// The unpack journal's bytes, laid by hand, read back whole; every shorter
// or longer copy is refused, and so is every path the unpacker would not
// have written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "lark/platform/UniqueFd.h"
#include "lark/platform/UnpackJournal.h"
#include "lark/platform/WholeFileWrite.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

UnpackJournal sample() {
    UnpackJournal journal;
    journal.stagingInode = 0x1112131415161718ull;
    journal.madeFolders = {{0x2122232425262728ull, "made"}};
    journal.files = {{7, 0x0102030405060708ull, true, "made/a.txt"}};
    return journal;
}

const std::string kSampleBytes = std::string("LKUNPACK\0\0\0\2", 12) +    // magic and format
                                 "\x18\x17\x16\x15\x14\x13\x12\x11" +     // the staging folder's inode
                                 std::string("\1\0\0\0", 4) +             // one made folder
                                 "\x28\x27\x26\x25\x24\x23\x22\x21" +     //   inode
                                 std::string("\4\0\0\0made", 8) +         //   "made"
                                 std::string("\1\0\0\0", 4) +             // one placed file
                                 std::string("\7\0\0\0\0\0\0\0", 8) +     //   index 7
                                 "\x08\x07\x06\x05\x04\x03\x02\x01" +     //   inode
                                 std::string("\1", 1) +                   //   it replaces a file
                                 std::string("\12\0\0\0made/a.txt", 14);  //   "made/a.txt"

// As the earlier format wrote it: no inodes of the staging folder or of
// made folders, no flags.
const std::string kEarlierBytes = std::string("LKUNPACK\0\0\0\1", 12) +    // magic and format
                                  std::string("\1\0\0\0", 4) +             // one made folder
                                  std::string("\4\0\0\0made", 8) +         //   "made"
                                  std::string("\1\0\0\0", 4) +             // one placed file
                                  std::string("\7\0\0\0\0\0\0\0", 8) +     //   index 7
                                  "\x08\x07\x06\x05\x04\x03\x02\x01" +     //   inode
                                  std::string("\12\0\0\0made/a.txt", 14);  //   "made/a.txt"

// The journal the bytes decode to is `expected`, field by field; every
// shorter copy of the bytes is refused.
void expectDecodesTo(const std::string& bytes, const UnpackJournal& expected) {
    UnpackJournal read;
    std::string reason;
    ASSERT_TRUE(unpackjournal::decode(bytes, &read, &reason)) << reason;
    EXPECT_EQ(read.format, expected.format);
    EXPECT_EQ(read.stagingInode, expected.stagingInode);
    ASSERT_EQ(read.madeFolders.size(), expected.madeFolders.size());
    for (size_t i = 0; i < read.madeFolders.size(); ++i) {
        EXPECT_EQ(read.madeFolders[i].inode, expected.madeFolders[i].inode);
        EXPECT_EQ(read.madeFolders[i].path, expected.madeFolders[i].path);
    }
    ASSERT_EQ(read.files.size(), expected.files.size());
    for (size_t i = 0; i < read.files.size(); ++i) {
        EXPECT_EQ(read.files[i].index, expected.files[i].index);
        EXPECT_EQ(read.files[i].inode, expected.files[i].inode);
        EXPECT_EQ(read.files[i].replaces, expected.files[i].replaces);
        EXPECT_EQ(read.files[i].path, expected.files[i].path);
    }
    EXPECT_EQ(unpackjournal::encode(read), bytes);
    for (size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(unpackjournal::decode(bytes.substr(0, length), &read, &reason)) << length;
    }
}

TEST(UnpackJournalTest, BytesAreTheHandLaidOnesAndReadBackWhole) {
    EXPECT_EQ(unpackjournal::encode(sample()), kSampleBytes);
    expectDecodesTo(kSampleBytes, sample());
    UnpackJournal read;
    std::string reason;
    EXPECT_FALSE(unpackjournal::decode(kSampleBytes + "x", &read, &reason));
    EXPECT_EQ(reason, "it holds bytes past its end");
}

// What the earlier format never said reads as unknown: no inodes of the
// staging folder or of made folders, no file said to replace one.
TEST(UnpackJournalTest, TheEarlierFormatReadsBackWithoutWhatItNeverSaid) {
    UnpackJournal earlier;
    earlier.format = 1;
    earlier.madeFolders = {{0, "made"}};
    earlier.files = {{7, 0x0102030405060708ull, false, "made/a.txt"}};
    expectDecodesTo(kEarlierBytes, earlier);
}

TEST(UnpackJournalTest, WhatNoUnpackWritesIsRefused) {
    auto withFile = [](const std::string& path) {
        UnpackJournal journal = sample();
        journal.files[0].path = path;
        return unpackjournal::encode(journal);
    };
    std::string otherFormat = kSampleBytes, otherFlag = kSampleBytes;
    otherFormat[11] = '\3';
    otherFlag[kSampleBytes.size() - 15] = '\3';
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {otherFormat, "its format 3 is not known"},
        {otherFlag, "a file has flags no unpack sets"},
        {withFile("made/.lark-unpack-0/journal"), "\"made/.lark-unpack-0/journal\" names a staging folder"},
        {withFile(".lark-unpack-0"), "\".lark-unpack-0\" names a staging folder"},
        {withFile("made/../a.txt"),
         "\"made/../a.txt\" is not a path below the target: it climbs out with \"..\""},
        {withFile("made//a.txt"),
         "\"made//a.txt\" is not a path below the target: it is not in its joined form"},
        {withFile("./a.txt"), "\"./a.txt\" is not a path below the target: it is not in its joined form"},
        {withFile("/a.txt"), "\"/a.txt\" is not a path below the target: it is absolute"},
    };
    for (const auto& c : cases) {
        UnpackJournal read;
        std::string reason;
        EXPECT_FALSE(unpackjournal::decode(c.bytes, &read, &reason)) << c.reason;
        EXPECT_EQ(reason, c.reason);
    }
}

TEST(UnpackJournalTest, WrittenIntoAFolderItReadsBackAndGoes) {
    test::TempDir folder{"journal"};
    UniqueFd fd(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    UnpackJournal read;
    std::string reason;
    EXPECT_EQ(unpackjournal::read(fd.get(), &read, &reason), unpackjournal::ReadResult::Missing);
    ASSERT_TRUE(unpackjournal::write(fd.get(), sample(), &reason)) << reason;
    EXPECT_EQ(test::readText(folder / "journal"), kSampleBytes);
    EXPECT_FALSE(test::fileExists(folder / posixfs::temporaryNameFor("journal")));
    ASSERT_EQ(unpackjournal::read(fd.get(), &read, &reason), unpackjournal::ReadResult::Read) << reason;
    EXPECT_EQ(read.files[0].path, "made/a.txt");

    EXPECT_FALSE(unpackjournal::isPlaced(fd.get()));
    ASSERT_TRUE(unpackjournal::markPlaced(fd.get(), &reason)) << reason;
    EXPECT_TRUE(unpackjournal::isPlaced(fd.get()));
    EXPECT_TRUE(unpackjournal::removePlacedMark(fd.get()));
    EXPECT_FALSE(unpackjournal::isPlaced(fd.get()));
    EXPECT_TRUE(unpackjournal::removePlacedMark(fd.get()));

    EXPECT_TRUE(unpackjournal::remove(fd.get()));
    EXPECT_TRUE(unpackjournal::remove(fd.get()));
    EXPECT_EQ(unpackjournal::read(fd.get(), &read, &reason), unpackjournal::ReadResult::Missing);
}

}  // namespace
}  // namespace lark
