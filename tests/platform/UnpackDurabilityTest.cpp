// What an unpack asks of the disk, read from the system calls it makes
// (strace): the journal is written only once the staged files it names are
// on disk, and the mark that the placement stands only once every move is.
// A power cut can then never leave a journal without its staged files, nor
// a mark that keeps new files whose bytes or moves were lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/FileHelpers.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace {

// The lines of the calls that order the unpack's writes, in the order made.
std::vector<std::string> tracedUnpack(const test::TempDir& scratch, const std::string& archive,
                                      const std::string& target) {
    const std::string trace = scratch / "trace.txt";
    // Placed entries never reach the count: the unpack runs to its end. The
    // leak checker cannot run under ptrace.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o " + trace +
                                " -e trace=openat,renameat,renameat2,sync_file_range,syncfs " +
                                LARK_UNPACK_INTERRUPTER + " " + archive + " " + target +
                                " placed 1000000 kill >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    std::vector<std::string> lines;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The index of the last line before `end` that matches, or -1.
int lastBefore(const std::vector<std::string>& lines, const std::regex& pattern, size_t end) {
    for (size_t i = std::min(end, lines.size()); i-- > 0;) {
        if (std::regex_search(lines[i], pattern)) return int(i);
    }
    return -1;
}

int firstMatch(const std::vector<std::string>& lines, const std::regex& pattern) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (std::regex_search(lines[i], pattern)) return int(i);
    }
    return -1;
}

TEST(UnpackDurabilityTest, TheJournalFollowsTheStagedFilesOnDiskAndTheMarkFollowsEveryMove) {
    test::TempDir scratch("durability");
    const std::string target = scratch / "target";
    // Files that replace old ones and files that are new, in a new folder.
    test::writeFile(target + "/a.txt", "old a");
    test::writeFile(target + "/sub/b.txt", "old b");
    const std::string archive = scratch / "package.zip";
    ASSERT_TRUE(test::writeZipWithPython(scratch, archive,
                                         {{"a.txt", std::string(200000, 'a')},
                                          {"sub/b.txt", "new b"},
                                          {"made/c.txt", std::string(70000, 'c')},
                                          {"d.txt", ""}}));
    const std::vector<std::string> calls = tracedUnpack(scratch, archive, target);
    ASSERT_FALSE(calls.empty()) << "the traced unpack failed";
    EXPECT_EQ(test::readText(target + "/sub/b.txt"), "new b");

    const std::regex staged(R"(openat\(\d+, "\d+", O_WRONLY\|O_CREAT\|O_EXCL)");
    const std::regex writeback(R"(sync_file_range\(\d+, 0, 0, SYNC_FILE_RANGE_WRITE\) = 0)");
    const std::regex syncfs(R"(syncfs\(\d+\) += 0)");
    const std::regex journal(R"(openat\(\d+, "journal.new", O_WRONLY\|O_CREAT)");
    const std::regex moved(R"(renameat2\()");
    const std::regex mark(R"(openat\(\d+, "placed", O_WRONLY\|O_CREAT)");

    int stagedFiles = 0, writebacks = 0;
    for (const std::string& call : calls) {
        stagedFiles += std::regex_search(call, staged);
        writebacks += std::regex_search(call, writeback);
    }
    // Each staged file starts for the disk as soon as it is written.
    EXPECT_EQ(stagedFiles, 4);
    EXPECT_EQ(writebacks, stagedFiles);

    const int journalAt = firstMatch(calls, journal);
    const int markAt = firstMatch(calls, mark);
    ASSERT_GE(journalAt, 0);
    ASSERT_GT(markAt, journalAt);
    // A sync after the last staged file, before the journal.
    EXPECT_GT(lastBefore(calls, syncfs, size_t(journalAt)), lastBefore(calls, staged, size_t(journalAt)));
    // A sync after the last move, before the mark.
    const int lastMove = lastBefore(calls, moved, size_t(markAt));
    ASSERT_GT(lastMove, journalAt);
    EXPECT_GT(lastBefore(calls, syncfs, size_t(markAt)), lastMove);
}

}  // namespace
}  // namespace lark
