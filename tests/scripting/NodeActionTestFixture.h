// A started, installed script host over a headless director, with the stub
// classes of NodeActionClassStubs.h and the node and action bindings on
// `lk` (and the core registration's retain and release). Helpers run script, read the natives script
// variables stand for, catch the message a statement throws and step the action manager.
#pragma once

#include <js/PropertyAndElement.h>

#include <cstddef>
#include <optional>
#include <string>

#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBNodeOwners.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/NodeActionClassStubs.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

class NodeActionBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        startHeadlessDirector(Size(960, 640));
        _host = startInstalledHost(
            {registerNodeActionClassStubs, installNodeAndActionBindings, register_lark_js_core});
        ASSERT_TRUE(_host->isLive());
        _globalObject.emplace(cx(), global());
        _realm.emplace(cx(), *_globalObject);
    }

    void TearDown() override {
        _realm.reset();
        _globalObject.reset();
        ScriptHostTest::TearDown();
        shutDownDirector();
    }

    // Each statement throws exactly its message ("" for none).
    struct ErrorCase {
        const char* statement;
        const char* message;
    };
    template <std::size_t N>
    void expectErrors(const ErrorCase (&cases)[N]) {
        for (const ErrorCase& c : cases) {
            SCOPED_TRACE(c.statement);
            EXPECT_EQ(thrownBy(c.statement), c.message);
        }
    }

    // One frame of the action manager: actions take their first step with
    // dt 0, as the director's first frame does.
    void stepActions(float dt) { Director::getInstance()->getActionManager()->update(dt); }

    ScriptingCore* _host = nullptr;
    std::optional<JS::RootedObject> _globalObject;
    std::optional<JSAutoRealm> _realm;
};

}  // namespace test
}  // namespace lark
