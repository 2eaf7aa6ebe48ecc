// Runs lark_unpack_interrupter (tests/helpers/UnpackInterrupter.cpp): an
// unpack in a process of its own that kills or stops itself once a given
// number of entries are staged or placed. The test binary is given the
// program's path as LARK_UNPACK_INTERRUPTER.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace lark {
namespace test {

enum class UnpackSeam { Staged, Placed };

class UnpackInterrupter {
public:
    // Starts the unpack; it stops itself at the seam (see stopped()) or is
    // killed there, or runs to its end.
    UnpackInterrupter(const std::string& archive, const std::string& target, UnpackSeam seam, size_t count,
                      bool stop = false) {
        std::vector<std::string> args = {LARK_UNPACK_INTERRUPTER,
                                         archive,
                                         target,
                                         seam == UnpackSeam::Staged ? "staged" : "placed",
                                         std::to_string(count),
                                         stop ? "stop" : "kill"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) _pid = -1;
        if (_pid > 0) waitFor(WUNTRACED);
    }
    ~UnpackInterrupter() {
        if (_pid > 0 && !ended()) {
            ::kill(_pid, SIGKILL);
            waitFor(0);
        }
    }
    UnpackInterrupter(const UnpackInterrupter&) = delete;
    UnpackInterrupter& operator=(const UnpackInterrupter&) = delete;

    bool killed() const { return ended() && WIFSIGNALED(_status) && WTERMSIG(_status) == SIGKILL; }
    bool stopped() const { return _pid > 0 && WIFSTOPPED(_status); }
    bool succeeded() const { return ended() && WIFEXITED(_status) && WEXITSTATUS(_status) == 0; }
    // Continues a stopped unpack and waits for its end.
    void resume() {
        if (!stopped()) return;
        ::kill(_pid, SIGCONT);
        waitFor(0);
    }

private:
    bool ended() const { return _pid > 0 && _waited && !WIFSTOPPED(_status); }
    void waitFor(int options) {
        while (::waitpid(_pid, &_status, options) < 0) {
            if (errno != EINTR) return;
        }
        _waited = true;
    }

    pid_t _pid = -1;
    int _status = 0;
    bool _waited = false;
};

}  // namespace test
}  // namespace lark
