// The one unpacker of update packages: a good archive gives the tree
// Python's zipfile extracts, byte for byte; a hostile or damaged one is
// refused with the target exactly as it was and nothing written elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lark/platform/ZipUnpacker.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace {

using test::ZipItem;
using Tree = std::map<std::string, std::string>;

class ZipUnpackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::havePython());
        root = scratch.path() + "/root";
        target = root + "/target";
        outside = root + "/outside";
        test::writeFile(target + "/keep.txt", "kept bytes");
        test::writeFile(target + "/old/inner.txt", "old inner");
        test::writeFile(outside + "/victim.txt", "victim");
        archive = scratch / "package.zip";
    }

    // Writes the items; a name may hold bytes zipfile refuses (NUL, a
    // leading "/", "\"): they are written as "_" and patched back.
    void writePackage(const std::vector<ZipItem>& items) {
        std::vector<ZipItem> written = items;
        for (ZipItem& item : written) {
            for (size_t i = 0; i < item.name.size(); ++i) {
                if (item.name[i] == '\0' || item.name[i] == '\\' || (i == 0 && item.name[i] == '/')) {
                    item.name[i] = '_';
                }
            }
        }
        ASSERT_TRUE(test::writeZipWithPython(scratch, archive, written));
        test::ZipPatcher patcher(archive);
        ASSERT_EQ(patcher.entries(), items.size());
        for (size_t e = 0; e < items.size(); ++e) {
            for (size_t i = 0; i < items[e].name.size(); ++i) {
                if (items[e].name[i] != written[e].name[i]) patcher.setNameByte(e, i, items[e].name[i]);
            }
        }
        patcher.save();
    }

    // Unpacks and, on refusal, checks that nothing below root changed.
    bool unpackExpectingRefusal() {
        const Tree before = test::readTree(root);
        const bool unpacked = unpacker.unpack(archive, target);
        EXPECT_EQ(test::readTree(root), before) << "a refused archive changed the tree";
        return unpacked;
    }

    test::TempDir scratch{"unpack"};
    std::string root, target, outside, archive;
    ZipUnpacker unpacker;
    test::LogCapture log;
};

TEST_F(ZipUnpackerTest, GoodPackageGivesTheReferenceTreeByteForByte) {
    std::string binary;
    for (int i = 0; i < 70000; ++i) binary += char((i * 131 + 7) % 256);
    writePackage({{"a/b/c.txt", "no folder entries above me"},
                  {"top.txt", "top", true},
                  {"empty.txt", ""},
                  {"folder-only/", ""},
                  {"bin/data.bin", binary},
                  {"a/b/d.txt", std::string(100000, 'x')},
                  {"keep.txt", "replaced bytes"}});
    const std::string reference = scratch / "reference";
    test::writeFile(reference + "/old/inner.txt", "old inner");
    ASSERT_TRUE(test::extractWithPython(scratch, archive, reference));

    std::vector<std::string> placed;
    unpacker.setEntryPlaced([&placed](const std::string& path) { placed.push_back(path); });
    ASSERT_TRUE(unpacker.unpack(archive, target));
    EXPECT_EQ(test::readTree(target), test::readTree(reference));
    EXPECT_EQ(placed.front(), target + "/a/b/c.txt");
    EXPECT_EQ(placed.size(), 7u);
    EXPECT_EQ(test::readTree(outside), (Tree{{"victim.txt", "victim"}}));
}

TEST_F(ZipUnpackerTest, NamesThatLeaveTheTargetOrCannotBeFilesAreRefusedBeforeAnythingIsWritten) {
    const std::string longComponent(600, 'n');
    std::string overPathLimit;
    while (overPathLimit.size() < PATH_MAX) overPathLimit += std::string(200, 'p') + "/";
    overPathLimit += "f.txt";
    const struct {
        std::string name;
        const char* why;
    } cases[] = {
        {"../escape.txt", "climbs out"},        {"a/../../escape.txt", "climbs out"},
        {"/abs-escape.txt", "absolute"},        {"..\\escape.txt", "separators"},
        {"sub\\file.txt", "separators"},        {std::string("a\0b.txt", 7), "NUL"},
        {longComponent, "file-name limit"},     {overPathLimit, "path limit"},
        {".lark-unpack-1234/a.txt", "staging"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        log.clear();
        writePackage({{"first.txt", "written before the bad one"}, {c.name, "bad"}});
        EXPECT_FALSE(unpackExpectingRefusal());
        EXPECT_TRUE(log.contains(c.why)) << log.last();
    }
    EXPECT_FALSE(test::fileExists(scratch / "escape.txt"));
    EXPECT_FALSE(test::fileExists("/abs-escape.txt"));
}

TEST_F(ZipUnpackerTest, LongNamesAreReadWhole) {
    std::string name;
    for (int i = 0; i < 4; ++i) name += std::string(140, char('a' + i)) + "/";
    name += "file.txt";
    ASSERT_GT(name.size(), 512u);
    writePackage({{name, "deep"}});
    ASSERT_TRUE(unpacker.unpack(archive, target));
    EXPECT_EQ(test::readText(target + "/" + name), "deep");
}

TEST_F(ZipUnpackerTest, LinkAndEncryptedEntriesAreRefused) {
    ZipItem link{"link", outside + "/victim.txt"};
    link.link = true;
    writePackage({{"first.txt", "x"}, link});
    EXPECT_FALSE(unpackExpectingRefusal());
    EXPECT_TRUE(log.contains("links are not unpacked"));

    writePackage({{"first.txt", "x"}, {"secret.txt", "sealed"}});
    test::ZipPatcher patcher(archive);
    patcher.setFlag(1, 1);
    patcher.save();
    EXPECT_FALSE(unpackExpectingRefusal());
    EXPECT_TRUE(log.contains("encrypted"));
}

TEST_F(ZipUnpackerTest, LinksPlantedInTheTargetAreNeverFollowed) {
    ASSERT_EQ(::symlink(outside.c_str(), (target + "/planted").c_str()), 0);
    writePackage({{"planted/victim.txt", "through the link"}});
    EXPECT_FALSE(unpackExpectingRefusal());
    EXPECT_EQ(test::readText(outside + "/victim.txt"), "victim");

    // A link where a file goes is replaced by the file, its target untouched.
    ASSERT_EQ(::symlink((outside + "/victim.txt").c_str(), (target + "/file-link").c_str()), 0);
    writePackage({{"file-link", "a plain file now"}});
    ASSERT_TRUE(unpacker.unpack(archive, target));
    EXPECT_EQ(test::readTree(target)["file-link"], "a plain file now");
    EXPECT_EQ(test::readText(outside + "/victim.txt"), "victim");
}

TEST_F(ZipUnpackerTest, DamagedDataIsRefusedAndEarlierEntriesAreNotWritten) {
    const std::string payload(5000, 'q');
    const struct {
        const char* why;
        bool stored;
        std::function<void(test::ZipPatcher&)> patch;
    } cases[] = {
        {"CRC", false, [](test::ZipPatcher& p) { p.setCrc(1, p.crc(1) ^ 0x00010000u); }},
        {"CRC", true, [](test::ZipPatcher& p) { p.setCrc(1, p.crc(1) ^ 1u); }},
        {"declares", false, [](test::ZipPatcher& p) { p.setUncompressedSize(1, 6000); }},
        {"CRC", false, [](test::ZipPatcher& p) { p.setUncompressedSize(1, 4000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.why) + (c.stored ? " stored" : " deflated"));
        log.clear();
        ZipItem damaged{"damaged.bin", payload, c.stored};
        writePackage({{"first.txt", "good"}, damaged, {"last.txt", "good"}});
        test::ZipPatcher patcher(archive);
        c.patch(patcher);
        patcher.save();
        EXPECT_FALSE(unpackExpectingRefusal());
        EXPECT_TRUE(log.contains(c.why)) << log.last();
    }
}

TEST_F(ZipUnpackerTest, LaterDuplicatesWinAndFolderFileClashesAreRefused) {
    writePackage({{"dup.txt", "first"}, {"other.txt", "o"}, {"dup.txt", "second"}});
    ASSERT_TRUE(unpacker.unpack(archive, target));
    EXPECT_EQ(test::readText(target + "/dup.txt"), "second");

    const std::vector<std::vector<ZipItem>> clashes = {
        {{"same", "a file"}, {"same/inner.txt", "below a file"}},
        {{"same/inner.txt", "x"}, {"same", "a file"}},
        {{"same/", ""}, {"same", "a file"}},
        // The tree has a folder where the archive puts a file, and a file
        // where it needs a folder.
        {{"old", "a file over a folder"}},
        {{"keep.txt/inner.txt", "below a file of the tree"}},
    };
    for (const auto& items : clashes) {
        SCOPED_TRACE(items.front().name);
        writePackage(items);
        EXPECT_FALSE(unpackExpectingRefusal());
    }
}

TEST_F(ZipUnpackerTest, EveryTruncationOfAGoodPackageIsRefusedWithoutATrace) {
    writePackage({{"a/one.txt", std::string(300, 'a')}, {"two.txt", "second entry", true}, {"b/", ""}});
    const std::string whole = test::readText(archive);
    for (size_t length = 0; length < whole.size(); ++length) {
        test::writeFile(archive, whole.substr(0, length));
        const Tree before = test::readTree(root);
        ASSERT_FALSE(unpacker.unpack(archive, target)) << length;
        ASSERT_EQ(test::readTree(root), before) << length;
    }
}

TEST_F(ZipUnpackerTest, EmptyArchiveMissingTargetAndNoTargetAreRefused) {
    ASSERT_TRUE(test::runPython(scratch, "import sys, zipfile\nzipfile.ZipFile(sys.argv[1], 'w').close()\n",
                                {archive}));
    EXPECT_FALSE(unpackExpectingRefusal());

    writePackage({{"a.txt", "x"}});
    EXPECT_FALSE(unpacker.unpack(archive, target + "/missing"));
    // No target must never mean the current directory.
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(outside.c_str()), 0);
    EXPECT_FALSE(unpacker.unpack(archive, ""));
    EXPECT_TRUE(log.contains("no target folder"));
    EXPECT_EQ(::chdir(cwd), 0);
    EXPECT_FALSE(test::fileExists(outside + "/a.txt"));
}

TEST_F(ZipUnpackerTest, DeclaredSizesAreSummedAgainstTheCapBeforeWriting) {
    unpacker.setMaxTotalBytes(uint64_t(64) << 20);
    const struct { std::vector<size_t> mebibytes; } cases[] = {{{200}}, {{40, 40}}};
    for (const auto& c : cases) {
        std::vector<ZipItem> items = {{"small.txt", "fits"}};
        for (size_t i = 0; i < c.mebibytes.size(); ++i) {
            ZipItem zeros{"zeros-" + std::to_string(i) + ".bin", ""};
            zeros.zeroBytes = c.mebibytes[i] << 20;
            items.push_back(zeros);
        }
        writePackage(items);
        EXPECT_LT(test::readText(archive).size(), size_t(1) << 20);
        log.clear();
        EXPECT_FALSE(unpackExpectingRefusal());
        EXPECT_TRUE(log.contains("67108864 bytes allowed")) << log.last();
    }
    EXPECT_EQ(ZipUnpacker().getMaxTotalBytes(), uint64_t(1) << 30);
}

TEST_F(ZipUnpackerTest, PackagesInflatingBeyondWhatTheirBytesHoldAreRefusedBeforeWriting) {
    // One entry of 200 MiB of zeros in about 204 KB.
    ASSERT_TRUE(test::writeZeroBomb(scratch, archive));
    EXPECT_LT(test::readText(archive).size(), size_t(300) << 10);
    EXPECT_FALSE(unpackExpectingRefusal());
    EXPECT_TRUE(log.contains("entry \"zeros.bin\": it declares 209715200 bytes from")) << log.last();

    // Entries each within the floor, together far beyond the archive.
    std::vector<ZipItem> items;
    for (int i = 0; i < 30; ++i) {
        ZipItem zeros{"part-" + std::to_string(i) + ".bin", ""};
        zeros.zeroBytes = size_t(4) << 20;
        items.push_back(zeros);
    }
    writePackage(items);
    log.clear();
    EXPECT_FALSE(unpackExpectingRefusal());
    EXPECT_TRUE(log.contains("the entries declare 125829120 bytes from an archive of")) << log.last();
}

TEST_F(ZipUnpackerTest, AnEntryMayInflateTwoHundredTimesItsDataPastTheFloor) {
    // Stored data declaring more than it holds: within the floor or 200
    // times the data it passes the plan (and then gives less than it
    // declares), one byte more is refused before anything is inflated.
    const uint32_t floor = uint32_t(4) << 20;
    const struct {
        uint32_t packed, declared;
        const char* why;
    } cases[] = {
        {10000, floor, "bytes it declares"},
        {10000, floor + 1, "more than its data can hold"},
        {102400, 102400 * 200, "bytes it declares"},
        {102400, 102400 * 200 + 1, "more than its data can hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.declared) + " from " + std::to_string(c.packed));
        writePackage({{"data.bin", std::string(c.packed, 'd'), true}});
        test::ZipPatcher patcher(archive);
        patcher.setUncompressedSize(0, c.declared);
        patcher.save();
        log.clear();
        EXPECT_FALSE(unpackExpectingRefusal());
        EXPECT_TRUE(log.contains(c.why)) << log.last();
    }

    // Honest entries pass: zeros up to the floor, incompressible data of
    // any size.
    std::string noise(size_t(5) << 20, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    ZipItem zeros{"zeros.bin", ""};
    zeros.zeroBytes = size_t(4) << 20;
    writePackage({zeros, {"noise.bin", noise}});
    ASSERT_TRUE(unpacker.unpack(archive, target));
    EXPECT_EQ(test::readText(target + "/zeros.bin"), std::string(size_t(4) << 20, '\0'));
    EXPECT_EQ(test::readText(target + "/noise.bin"), noise);
}

}  // namespace
}  // namespace lark
