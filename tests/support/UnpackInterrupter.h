// Runs lark_unpack_interrupter (tests/helpers/UnpackInterrupter.cpp): an
// unpack in a process of its own that kills or stops itself once a given
// number of entries are staged or placed, or a recovery; either also under
// strace, which traces its calls, kills it at one or fails one
// (runUnderStrace). The test binary is given the program's path as
// LARK_UNPACK_INTERRUPTER.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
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

// How a run under strace ended.
struct StracedRun {
    bool killed = false;  // by SIGKILL (an injected one)
    int exitCode = -1;    // when it exited
};

// Runs the program with the arguments under strace with the options (which
// calls to trace, what to inject; "-o <file>" keeps the trace, "-c -o
// <file>" a count of the calls). What the program writes to its output (the
// engine log) goes to `output`. The leak checker cannot run under ptrace: it
// is off in the run.
inline StracedRun runProgramUnderStrace(const std::string& program, const std::vector<std::string>& options,
                                        const std::vector<std::string>& arguments,
                                        const std::string& output = "/dev/null") {
    std::vector<std::string> args = {"strace", "-f", "-qq"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(program);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("ASAN_OPTIONS=", 0) != 0) environment.push_back(*entry);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    StracedRun run;
    if (::posix_spawnp(&pid, "strace", &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Runs lark_unpack_interrupter so.
inline StracedRun runUnderStrace(const std::vector<std::string>& options,
                                 const std::vector<std::string>& arguments,
                                 const std::string& output = "/dev/null") {
    return runProgramUnderStrace(LARK_UNPACK_INTERRUPTER, options, arguments, output);
}

// The calls of each kind a run made, from strace's count ("-c -o <file>"):
// the table's rows by the call's name, "total" for all.
inline std::map<std::string, long> countedCalls(const std::string& countFile) {
    std::map<std::string, long> counts;
    std::ifstream in(countFile);
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        std::vector<std::string> fields;
        for (std::string field; row >> field;) fields.push_back(field);
        // % time, seconds, usecs/call, calls, [errors,] name
        if (fields.size() < 5 || fields[0].find_first_not_of("0123456789.") != std::string::npos) continue;
        counts[fields.back()] = std::stol(fields[3]);
    }
    return counts;
}

}  // namespace test
}  // namespace lark
