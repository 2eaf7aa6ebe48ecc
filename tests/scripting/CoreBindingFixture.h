// A started host with the engine class stubs and the core registration, on
// a headless director, for tests of the hand-written core bindings.
#pragma once

#include <string>
#include <vector>

#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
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
        std::vector<JSRegistrationFunction> registrations{registerCoreClassStubs};
        if (JSRegistrationFunction more = moreClassStubs()) {
            registrations.push_back(more);
        }
        registrations.push_back(register_lark_js_core);
        _host = startInstalledHost(registrations);
        ASSERT_TRUE(_host->isLive());
    }

    void TearDown() override {
        // Schedules made by scripts die with the engine's tables; the
        // scheduler must not keep calling them.
        Director::getInstance()->getScheduler()->unscheduleAll();
        ScriptHostTest::TearDown();
        shutDownDirector();
    }

    // Stub classes a test needs beyond the core ones, registered between
    // them and the core set (null: none).
    virtual JSRegistrationFunction moreClassStubs() { return nullptr; }

    // One scheduler frame (a timer's first frame only starts its clock).
    void frame(float dt) { Director::getInstance()->getScheduler()->update(dt); }

    ScriptingCore* _host = nullptr;
};

}  // namespace test
}  // namespace lark
