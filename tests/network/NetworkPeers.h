// What the WebSocket and Socket.IO tests share: Node peers from
// tests/network/node (their packages installed there by tools/setup.sh),
// a director whose scheduler the test runs, and waiting for a condition
// while running it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/PeerProcess.h"

namespace lark {
namespace test {

inline std::string nodePeerPath(const std::string& script) {
    return std::string(LARK_NODE_PEERS) + "/" + script;
}

// A Node peer started from tests/network/node with its arguments.
inline std::vector<std::string> nodePeer(const std::string& script,
                                         const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {"node", nodePeerPath(script)};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Runs the director's scheduler (the main thread's queue of results, and
// timers by the real time passed) until `done` holds or the time is up;
// true when it held.
inline bool runUntil(const std::function<bool()>& done, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        scheduler->update(std::chrono::duration<float>(now - last).count());
        last = now;
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs the scheduler for a while, for checks that something does not happen.
inline void runFor(double seconds) {
    runUntil([] { return false; }, seconds);
}

}  // namespace test
}  // namespace lark
