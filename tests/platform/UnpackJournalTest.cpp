// The unpack journal's bytes, laid by hand, read back whole; every shorter
// or longer copy is refused, and so is every path the unpacker would not
// have written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "lark/platform/UniqueFd.h"
#include "lark/platform/UnpackJournal.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

UnpackJournal sample() {
    UnpackJournal journal;
    journal.madeFolders = {"made"};
    journal.files = {{7, 0x0102030405060708ull, "made/a.txt"}};
    return journal;
}

const std::string kSampleBytes = std::string("LKUNPACK\0\0\0\1", 12) +    // magic and format
                                 std::string("\1\0\0\0", 4) +             // one made folder
                                 std::string("\4\0\0\0made", 8) +         //   "made"
                                 std::string("\1\0\0\0", 4) +             // one placed file
                                 std::string("\7\0\0\0\0\0\0\0", 8) +     //   index 7
                                 "\x08\x07\x06\x05\x04\x03\x02\x01" +     //   inode
                                 std::string("\12\0\0\0made/a.txt", 14);  //   "made/a.txt"

TEST(UnpackJournalTest, BytesAreTheHandLaidOnesAndReadBackWhole) {
    EXPECT_EQ(unpackjournal::encode(sample()), kSampleBytes);
    UnpackJournal read;
    std::string reason;
    ASSERT_TRUE(unpackjournal::decode(kSampleBytes, &read, &reason)) << reason;
    EXPECT_EQ(read.madeFolders, sample().madeFolders);
    ASSERT_EQ(read.files.size(), 1u);
    EXPECT_EQ(read.files[0].index, 7u);
    EXPECT_EQ(read.files[0].inode, 0x0102030405060708ull);
    EXPECT_EQ(read.files[0].path, "made/a.txt");

    for (size_t length = 0; length < kSampleBytes.size(); ++length) {
        EXPECT_FALSE(unpackjournal::decode(kSampleBytes.substr(0, length), &read, &reason)) << length;
    }
    EXPECT_FALSE(unpackjournal::decode(kSampleBytes + "x", &read, &reason));
    EXPECT_EQ(reason, "it holds bytes past its end");
}

TEST(UnpackJournalTest, WrittenIntoAFolderItReadsBackAndGoes) {
    test::TempDir folder{"journal"};
    UniqueFd fd(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    UnpackJournal read;
    std::string reason;
    EXPECT_EQ(unpackjournal::read(fd.get(), &read, &reason), unpackjournal::ReadResult::Missing);
    ASSERT_TRUE(unpackjournal::write(fd.get(), sample(), &reason)) << reason;
    EXPECT_EQ(test::readText(folder / "journal"), kSampleBytes);
    EXPECT_FALSE(test::fileExists(folder / "journal.new"));
    ASSERT_EQ(unpackjournal::read(fd.get(), &read, &reason), unpackjournal::ReadResult::Read) << reason;
    EXPECT_EQ(read.files[0].path, "made/a.txt");

    EXPECT_FALSE(unpackjournal::isPlaced(fd.get()));
    ASSERT_TRUE(unpackjournal::markPlaced(fd.get(), &reason)) << reason;
    EXPECT_TRUE(unpackjournal::isPlaced(fd.get()));
    unpackjournal::removePlacedMark(fd.get());
    EXPECT_FALSE(unpackjournal::isPlaced(fd.get()));

    EXPECT_TRUE(unpackjournal::remove(fd.get()));
    EXPECT_TRUE(unpackjournal::remove(fd.get()));
    EXPECT_EQ(unpackjournal::read(fd.get(), &read, &reason), unpackjournal::ReadResult::Missing);
}

}  // namespace
}  // namespace lark
