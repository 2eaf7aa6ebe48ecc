// A small file system of its own for a test (a tmpfs of a given size), to
// meet a full disk without filling a real one.
//
// As root the test mounts it (mount(2)) on a fresh folder and unmounts it at
// the end. Otherwise the test binary runs the test again in a user and mount
// namespace of its own (`unshare -rm`), where the mount is allowed; the run
// in there finds the file system through LARK_SMALL_FILE_SYSTEM and the
// outer test takes its result. Where neither works, the test is skipped
// with a line saying why.
//
//   TEST(X, Y) {
//       test::SmallFileSystem disk(256 << 10);
//       if (disk.skipped()) GTEST_SKIP() << disk.why();
//       if (disk.ranElsewhere()) return;  // its result is the inner run's
//       ... disk.path() ...
//   }
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

extern char** environ;

namespace lark {
namespace test {

class SmallFileSystem {
public:
    explicit SmallFileSystem(size_t bytes) {
        if (const char* inner = std::getenv(kVariable)) {
            _path = inner;
            return;
        }
        _folder = std::make_unique<TempDir>("small-disk");
        const std::string options = "size=" + std::to_string(bytes);
        if (::geteuid() == 0) {
            if (::mount("tmpfs", _folder->path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
                _path = _folder->path();
                _mounted = true;
                return;
            }
            _why = std::string("mount(2) of a tmpfs failed: ") + std::strerror(errno);
        }
        runInNamespace(options);
    }
    ~SmallFileSystem() {
        if (_mounted) ::umount2(_folder->path().c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool skipped() const { return _path.empty() && !_ranElsewhere; }
    const std::string& why() const { return _why; }
    // The test ran in a namespace of its own; its failures are this one's.
    bool ranElsewhere() const { return _ranElsewhere; }
    const std::string& path() const { return _path; }

    // Fills the file system to its last byte.
    void fill() const {
        const std::string filler = _path + "/filler";
        FILE* file = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
        }
        std::fclose(file);
        // What is left of a block.
        FILE* tail = std::fopen(filler.c_str(), "ab");
        while (tail != nullptr && std::fputc('f', tail) != EOF && std::fflush(tail) == 0) {
        }
        if (tail != nullptr) std::fclose(tail);
    }

private:
    static constexpr const char* kVariable = "LARK_SMALL_FILE_SYSTEM";

    // Runs `sh -c script folder args...` under unshare -rm; its exit status
    // (-1 when it could not be run).
    int runUnshared(const std::string& script, const std::vector<std::string>& rest) const {
        std::vector<std::string> args = {"unshare", "-r", "-m", "sh", "-c", script, _folder->path()};
        args.insert(args.end(), rest.begin(), rest.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The inner run is one test: not one shard of several.
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("GTEST_", 0) != 0) environment.push_back(text);
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, "unshare", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string selfPath() {
        char path[4096];
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
        return length > 0 ? std::string(path, size_t(length)) : std::string();
    }

    void runInNamespace(const std::string& options) {
        const std::string mount = "mount -t tmpfs -o " + options + " tmpfs \"$0\"";
        if (runUnshared(mount, {}) != 0) {
            _why += (_why.empty() ? "" : "; ") +
                    std::string("no tmpfs can be mounted in a user namespace either (unshare -rm)");
            return;
        }
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter =
            std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        _ranElsewhere = true;
        EXPECT_EQ(runUnshared(mount + " && " + kVariable + "=\"$0\" exec \"$@\"", {selfPath(), filter}), 0)
            << "the test in a namespace of its own failed (its output is above)";
    }

    std::unique_ptr<TempDir> _folder;
    std::string _path;
    std::string _why;
    bool _mounted = false;
    bool _ranElsewhere = false;
};

}  // namespace test
}  // namespace lark
