// A started script host with the connection's script classes (jsb.*) on a
// headless director, for tests that drive the classes from scripts.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "app/net/AssetsUpdateMgrScript.h"
#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_zarel_auto.hpp"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

class NetScriptTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        startHeadlessDirector(Size(960, 640));
        FileUtils::getInstance()->setSearchPaths({_dir.path()});
        // What the classes' extend hooks need of the boot scripts.
        writeFile("script/jsb_prepare.js",
                  "var lk = lk || {}; lk.Class = function () {};"
                  " lk.Class.extend = function () {};");
        _host = startInstalledHost({register_all_lark_zarel, register_lark_zarel_manual});
        ASSERT_TRUE(_host->isLive());
    }

    void TearDown() override {
        Director::getInstance()->getScheduler()->unscheduleAll();
        ScriptHostTest::TearDown();
        shutDownDirector();
    }

    // Engine frames (scheduler update, then the frame's autorelease pool)
    // until the script expression is true or the time runs out.
    bool runFramesUntil(const std::string& condition, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            Director::getInstance()->getScheduler()->update(1.0f / 60);
            drainPool();
            if (evalToString(condition) == "true") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    ScriptingCore* _host = nullptr;
};

}  // namespace test
}  // namespace lark
