// A started host with the engine class stubs and the core registration, on
// a headless director, for tests of the hand-written core bindings.
#pragma once

#include <string>

#include "lark/core/Director.h"
#include "lark/core/Scheduler.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "tests/scripting/CoreClassStubs.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

class CoreBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        startHeadlessDirector(Size(960, 640));
        // The director's start resets the search paths.
        FileUtils::getInstance()->setSearchPaths({_dir.path()});
        _host = startInstalledHost({registerCoreClassStubs, register_lark_js_core});
        ASSERT_TRUE(_host->isLive());
    }

    void TearDown() override {
        // Schedules made by scripts die with the engine's tables; the
        // scheduler must not keep calling them.
        Director::getInstance()->getScheduler()->unscheduleAll();
        ScriptHostTest::TearDown();
        shutDownDirector();
    }

    // One scheduler frame (a timer's first frame only starts its clock).
    void frame(float dt) { Director::getInstance()->getScheduler()->update(dt); }

    ScriptingCore* _host = nullptr;
};

}  // namespace test
}  // namespace lark
