// The web bindings' tests (XMLHttpRequest, WebSocket, Socket.IO): a host
// installed as the engine's script engine on a headless director running a
// scene, whose scheduler carries the network clients' results to the main
// thread; the network tests' peers on 127.0.0.1; running frames until a
// script condition holds (each frame ends by draining the autorelease
// pool).
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "tests/network/NetworkPeerDir.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/PeerProcess.h"

namespace lark {
namespace test {

// A Python peer of tests/network/peers.
inline std::vector<std::string> pythonPeer(const std::string& script) {
    return {"python3", "-B", networkPeerDir() + "/" + script};
}

// A Node peer of tests/network/node (packages from tools/setup.sh).
inline std::vector<std::string> nodeScriptPeer(const std::string& script,
                                               const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {"node", std::string(LARK_NODE_PEERS) + "/" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

class WebBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // A running scene: the close of a WebSocket reaches scripts only
        // while one runs.
        startHeadlessDirectorWithScene(Size(960, 640));
        _host = startInstalledHost(registrations());
        ASSERT_TRUE(_host->isLive());
    }

    void TearDown() override {
        Director::getInstance()->getScheduler()->unscheduleAll();
        ScriptHostTest::TearDown();
        // What the engine's release let go of at its end.
        drainPool();
        shutDownDirector();
    }

    virtual std::vector<JSRegistrationFunction> registrations() = 0;

    // One frame: the scheduler with the real time passed, then the pool.
    void frame() {
        const auto now = std::chrono::steady_clock::now();
        const float dt = _lastFrame.time_since_epoch().count() == 0
                             ? 0.0f
                             : std::chrono::duration<float>(now - _lastFrame).count();
        _lastFrame = now;
        Director::getInstance()->getScheduler()->update(dt);
        drainPool();
    }

    // Runs frames until the script expression is true or the time is up.
    bool runUntil(const std::string& condition, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        _lastFrame = {};
        for (;;) {
            frame();
            if (evalToString("!!(" + condition + ")") == "true") {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Runs frames for a while, for what must not happen.
    void runFor(double seconds) { runUntil("false", seconds); }

    ScriptingCore* _host = nullptr;
    std::chrono::steady_clock::time_point _lastFrame{};
};

}  // namespace test
}  // namespace lark
