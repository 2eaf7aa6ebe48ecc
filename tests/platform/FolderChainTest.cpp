// The folder chain opens the folder each path names, never through a link,
// whatever path it opened before, and holds few descriptors however deep
// the paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lark/platform/FolderWalk.h"
#include "lark/platform/UniqueFd.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

size_t openDescriptors() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        count += entry.exists() ? 1 : 0;
    return count;
}

// The inode of the folder the descriptor holds, against the path's own.
bool holds(int fd, const std::string& path) {
    struct stat held, named;
    return fd >= 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_ino == named.st_ino;
}

TEST(FolderChainTest, EachPathOpensItsOwnFolderWhateverCameBefore) {
    test::TempDir root("chain");
    for (const char* folder : {"a/b/c", "a/b/d", "a/bc", "e"})
        std::filesystem::create_directories(root / folder);
    std::filesystem::create_directory_symlink(root / "e", root / "a/link");
    UniqueFd rootFd(::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    folderwalk::FolderChain chain(rootFd.get());
    const struct {
        const char* path;
        bool opens;
    } steps[] = {
        {"a/b/c", true}, {"a/b/d", true}, {"a/bc", true},    {"a/b", true},       {"a/b/c", true},
        {"", true},      {"e", true},     {"a/link", false}, {"a/link/x", false}, {"a/missing", false},
        {"a/b/d", true}, {"a/b", true},   {"a", true},
    };
    for (const auto& step : steps) {
        const int fd = chain.open(step.path);
        EXPECT_EQ(fd >= 0, step.opens) << step.path;
        if (step.opens) {
            EXPECT_TRUE(holds(fd, root / step.path)) << step.path;
        }
    }
    EXPECT_TRUE(holds(chain.open("a/made/deeper", true), root / "a/made/deeper"));
}

TEST(FolderChainTest, ADeepPathHoldsOnlyEveryStridesFolder) {
    test::TempDir root("chain");
    std::string path = "d";
    for (int i = 1; i < 1000; ++i) path += "/d";
    UniqueFd rootFd(::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const size_t before = openDescriptors();
    {
        folderwalk::FolderChain chain(rootFd.get());
        EXPECT_TRUE(holds(chain.open(path, true), root / path));
        // A sibling deep down costs the folders below the last kept one.
        EXPECT_TRUE(holds(chain.open(path.substr(0, path.size() - 2) + "/x", true),
                          root / (path.substr(0, path.size() - 2) + "/x")));
        EXPECT_LE(openDescriptors(), before + 1000 / 32 + 2);
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace lark
