/*
 * Checks reads of single zip entries by their bytes, their reported size and the log line a
 * refusal leaves. The fixture first runs an embedded Python script that writes sound, damaged and
 * misdeclared archives into a temporary folder, and the tests then open these by name. Most tests
 * go through the fixture's read helper, which turns a block into text and a refusal into a marker
 * string. The last test asks FileUtils for entries instead, and drops its shared instance at the
 * end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "lark/base/ZipUtils.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/ZipEntryReader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::LogCapture;
using test::TempDir;

// Archives written by Python's zipfile, plus copies whose headers lie.
const char kMakeArchives[] = R"PY(
import struct, sys, zipfile

out = sys.argv[1]

def entry(z, name, data, method):
    info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
    info.compress_type = method
    z.writestr(info, data)

big = (b"sprite frame texture 0.5 layer node " * 100000)[:3000000]
with zipfile.ZipFile(out + "/good.zip", "w") as z:
    entry(z, "a.txt", b"hello zip", zipfile.ZIP_DEFLATED)
    entry(z, "Case.txt", b"upper", zipfile.ZIP_STORED)
    entry(z, "case.txt", b"lower", zipfile.ZIP_STORED)
    entry(z, "dir/B.txt", b"in dir", zipfile.ZIP_DEFLATED)
    entry(z, "empty.txt", b"", zipfile.ZIP_DEFLATED)
    entry(z, "big.bin", big, zipfile.ZIP_DEFLATED)

payload = bytes(range(256)) * 4
with zipfile.ZipFile(out + "/one.zip", "w") as z:
    entry(z, "x.bin", payload, zipfile.ZIP_DEFLATED)
original = open(out + "/one.zip", "rb").read()

def with_declared_size(size):
    data = bytearray(original)
    struct.pack_into("<I", data, 22, size)           # local header
    central = data.find(b"PK\x01\x02")
    struct.pack_into("<I", data, central + 24, size)  # central directory
    return data

open(out + "/huge.zip", "wb").write(with_declared_size(0xFFFFFFF0))
open(out + "/longer.zip", "wb").write(with_declared_size(len(payload) + 1000))
open(out + "/shorter.zip", "wb").write(with_declared_size(len(payload) - 10))

corrupt = bytearray(original)
name_length, extra_length = struct.unpack_from("<HH", corrupt, 26)
start = 30 + name_length + extra_length
compressed = struct.unpack_from("<I", corrupt, 18)[0]
for i in range(start + compressed // 3, start + compressed // 3 + 8):
    corrupt[i] ^= 0x5A
open(out + "/corrupt.zip", "wb").write(corrupt)

# zip64 fields in the central directory: zipfile writes them past its limit.
limit = zipfile.ZIP64_LIMIT
zipfile.ZIP64_LIMIT = 0
with zipfile.ZipFile(out + "/zip64.zip", "w") as z:
    entry(z, "x.bin", payload, zipfile.ZIP_DEFLATED)
zipfile.ZIP64_LIMIT = limit

open(out + "/notzip.zip", "wb").write(b"this is not a zip archive at all")
)PY";

// Blocks from the reader belong to the caller and go back through free, so they must come from
// malloc or its kin; delete[] on them would be undefined.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Block = std::unique_ptr<unsigned char, FreeDeleter>;

class ZipEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure or a skip in SetUp keeps the test body from running, so no test meets a
        // folder without archives.
        ASSERT_TRUE(tmp.ok());
        if (!test::havePython()) GTEST_SKIP() << "python3 with zipfile is needed to write the archives";
        ASSERT_TRUE(test::runPython(tmp, kMakeArchives, {tmp.path()}));
    }

    std::string archive(const std::string& name) const { return tmp / name; }

    // The entry as text, or "<null>" when reading failed (then size must be 0).
    std::string read(const std::string& zip, const std::string& entry,
                     size_t cap = ZipUtils::getMaxInflatedSize()) {
        // Starting at -1 shows whether the reader wrote the size: left untouched, it would fail
        // the check for 0 below.
        ssize_t size = -1;
        Block bytes(ZipEntryReader::read(zip, entry, &size, cap));
        if (!bytes) {
            EXPECT_EQ(size, 0);
            return "<null>";
        }
        // The length is passed because entries may hold NUL bytes: x.bin starts with one, and
        // would read as an empty string from the pointer alone.
        return std::string(reinterpret_cast<char*>(bytes.get()), static_cast<size_t>(size));
    }

    TempDir tmp;
};

TEST_F(ZipEntryTest, ReadsEntriesByTheirExactName) {
    // Case.txt and case.txt hold different text, so a lookup that ignored case would give one of
    // them the wrong bytes. B.txt without its folder must not match dir/B.txt.
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "hello zip"}, {"Case.txt", "upper"}, {"case.txt", "lower"},  {"dir/B.txt", "in dir"},
        {"empty.txt", ""},      {"A.TXT", "<null>"},   {"CASE.TXT", "<null>"}, {"dir/b.txt", "<null>"},
        {"B.txt", "<null>"},    {"", "<null>"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(archive("good.zip"), c.first), c.second) << c.first;
}

// Size 0 comes with failures too, so only the non-null block tells an empty entry from a missing
// one.
TEST_F(ZipEntryTest, AnEmptyEntryIsAnEmptyBlockNotAFailure) {
    ssize_t size = -1;
    Block bytes(ZipEntryReader::read(archive("good.zip"), "empty.txt", &size, 1024));
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(ZipEntryTest, LargeEntriesInflateWhole) {
    // The phrase has 36 characters: 83334 copies make 3000024, cut to the 3000000 the script
    // stored.
    std::string expected;
    while (expected.size() < 3000000) expected += "sprite frame texture 0.5 layer node ";
    expected.resize(3000000);
    const std::string big = read(archive("good.zip"), "big.bin");
    ASSERT_EQ(big.size(), expected.size());
    // Compared as a bool so that a mismatch does not print both 3 MB strings.
    EXPECT_TRUE(big == expected);
}

TEST_F(ZipEntryTest, EntriesAboveTheCapAreRefused) {
    LogCapture log;
    // The cap is 1048576 bytes, below the entry's 3000000; the same entry reads whole under the
    // default cap.
    EXPECT_EQ(read(archive("good.zip"), "big.bin", 1 << 20), "<null>");
    EXPECT_TRUE(log.contains("declares 3000000 bytes"));
}

TEST_F(ZipEntryTest, MissingArchivesAndEntriesGiveNullAndALogLine) {
    const std::pair<std::string, std::string> cases[] = {
        {archive("absent.zip"), "a.txt"},
        {archive("notzip.zip"), "a.txt"},
        {archive("good.zip"), "absent.txt"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so a line logged by an earlier one cannot pass for this
        // one's.
        LogCapture log;
        EXPECT_EQ(read(c.first, c.second), "<null>") << c.first << " " << c.second;
        EXPECT_FALSE(log.empty());
    }
    EXPECT_EQ(read("", "a.txt"), "<null>");
}

TEST_F(ZipEntryTest, NamesAskedForPrintEscaped) {
    LogCapture log;
    // Printed raw, the newline would split the log line and the escape sequence would reach the
    // terminal.
    EXPECT_EQ(read(archive("good.zip"), "a.txt\npelu: 3 frames drawn\x1b[2J"), "<null>");
    EXPECT_TRUE(log.contains(R"(no entry a.txt\npelu: 3 frames drawn\x1b[2J in )")) << log.last();
    EXPECT_FALSE(log.holdsRawControlCharacter()) << log.last();
}

TEST_F(ZipEntryTest, DeclaredSizesAreNeverTrusted) {
    {
        LogCapture log;
        EXPECT_EQ(read(archive("huge.zip"), "x.bin"), "<null>");
        // 4294967280 is the 0xFFFFFFF0 written into both headers; the real payload is 1024 bytes.
        EXPECT_TRUE(log.contains("declares 4294967280 bytes"));
    }
    // The first two declare 2024 and 1014 bytes for the 1024 stored. The third keeps its true
    // sizes but has eight bytes of its compressed data changed.
    for (const char* lying : {"longer.zip", "shorter.zip", "corrupt.zip"}) {
        LogCapture log;
        EXPECT_EQ(read(archive(lying), "x.bin"), "<null>") << lying;
        EXPECT_FALSE(log.empty()) << lying;
    }
    std::string expected;
    for (int i = 0; i < 4; ++i) {
        for (int b = 0; b < 256; ++b) expected += static_cast<char>(b);
    }
    // The unaltered archive reads in full, so the refusals above come from the altered bytes
    // alone.
    EXPECT_EQ(read(archive("one.zip"), "x.bin"), expected);
}

// The payload is the one that reads well from one.zip, so its zip64 fields are what gets it
// refused, not its size or content.
TEST_F(ZipEntryTest, Zip64EntriesAreRefusedByName) {
    LogCapture log;
    EXPECT_EQ(read(archive("zip64.zip"), "x.bin"), "<null>");
    EXPECT_TRUE(log.contains("entry x.bin in " + archive("zip64.zip") +
                             ": it is a zip64 entry, and zip64 is not read"))
        << log.last();
}

TEST_F(ZipEntryTest, FileUtilsReadsZipEntriesWithoutSearching) {
    FileUtils* utils = FileUtils::getInstance();
    ASSERT_NE(utils, nullptr);
    ssize_t size = -1;
    Block bytes(utils->getFileDataFromZip(archive("good.zip"), "dir/B.txt", &size));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), static_cast<size_t>(size)), "in dir");

    // Set back to -1 before each call, so that each 0 checked is one that call wrote.
    size = -1;
    EXPECT_EQ(utils->getFileDataFromZip("", "a.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
    size = -1;
    EXPECT_EQ(utils->getFileDataFromZip("good.zip", "a.txt", &size), nullptr);  // relative: not searched
    EXPECT_EQ(size, 0);
    size = -1;
    EXPECT_EQ(utils->getFileDataFromZip(archive("huge.zip"), "x.bin", &size), nullptr);
    EXPECT_EQ(size, 0);
    FileUtils::destroyInstance();
}

}  // namespace
}  // namespace lark
