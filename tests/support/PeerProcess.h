// A peer server of a test (Python or Node on 127.0.0.1), started by the test
// and bounded in time. The peer binds port 0 and prints its first line,
// "PORT <n>", once it listens; the test reads the port from it. The peer is
// killed when the object goes, and `timeout` ends it even if the test dies.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace lark {
namespace test {

class PeerProcess {
public:
    // argv: the program and its arguments (for example {"python3", script}).
    // lifetimeSeconds bounds the peer's whole life; startSeconds bounds the
    // wait for its "PORT" line.
    PeerProcess(const std::vector<std::string>& argv, int lifetimeSeconds = 120, int startSeconds = 30) {
        std::vector<std::string> command = {"timeout", "-s", "KILL", std::to_string(lifetimeSeconds)};
        command.insert(command.end(), argv.begin(), argv.end());
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
        std::vector<char*> args;
        for (auto& part : command) args.push_back(const_cast<char*>(part.c_str()));
        args.push_back(nullptr);
        const int spawned = posix_spawnp(&_pid, "timeout", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        _output = pipeFds[0];
        if (spawned != 0) {
            _pid = -1;
            return;
        }
        _port = readPort(startSeconds);
    }

    ~PeerProcess() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            int status = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (::waitpid(_pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(_pid, SIGKILL);
                    ::waitpid(_pid, &status, 0);
                    break;
                }
                ::usleep(10000);
            }
        }
        if (_output >= 0) ::close(_output);
    }

    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The port the peer listens on, 0 when it did not start.
    int port() const { return _port; }
    bool running() const { return _port > 0; }
    // The lines the peer printed after its "PORT" line, read so far.
    const std::string& output() const { return _text; }

    // Reads what the peer printed until a line equal to `line` arrives or
    // the time is up; true when it arrived.
    bool waitForLine(const std::string& line, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            if (hasLine(line)) return true;
            if (!readSome(deadline)) return hasLine(line);
        }
    }

private:
    bool hasLine(const std::string& line) const {
        return _text.compare(0, line.size() + 1, line + "\n") == 0 ||
               _text.find("\n" + line + "\n") != std::string::npos;
    }

    bool readSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || _output < 0) return false;
        pollfd fd{_output, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::read(_output, buffer, sizeof buffer);
        if (got <= 0) return false;
        _text.append(buffer, static_cast<size_t>(got));
        return true;
    }

    int readPort(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            const auto end = _text.find('\n');
            if (end != std::string::npos) {
                const std::string first = _text.substr(0, end);
                _text.erase(0, end + 1);
                if (first.compare(0, 5, "PORT ") == 0) return std::atoi(first.c_str() + 5);
                return 0;
            }
            if (!readSome(deadline)) return 0;
        }
    }

    pid_t _pid = -1;
    int _output = -1;
    int _port = 0;
    std::string _text;
};

}  // namespace test
}  // namespace lark
