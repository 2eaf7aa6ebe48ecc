// The builder bindings on the generated engine module and a headless GL
// director: builder documents resolve against the generated builder
// fixtures, and the director's actions are stepped by hand.
#pragma once

#include "lark/builder/LKBReader.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/auto/jsb_larkbuilder_auto.hpp"
#include "lark/scripting/js-bindings/manual/builder/JSBBuilder.h"
#include "tests/scripting/GLGeneratedModuleFixture.h"
#include "tests/support/GeneratedFixtures.h"

namespace lark {
namespace test {

class BuilderBindingTest : public GLGeneratedModuleTest {
protected:
    std::vector<JSRegistrationFunction> moreRegistrations() override {
        return {register_all_larkbuilder, register_lark_js_builder};
    }

    void prepareEngine() override {
        GLGeneratedModuleTest::prepareEngine();
        FileUtils::getInstance()->setSearchPaths({_dir.path(), fixtureDirectory()});
    }

    void TearDown() override {
        larkbuilder::LKBReader::setResolutionScale(1.0f);
        GLGeneratedModuleTest::TearDown();
    }

    // Steps the director's actions by `seconds` in `steps` equal frames.
    static void advance(float seconds, int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            Director::getInstance()->getActionManager()->update(seconds / float(steps));
        }
    }
};

}  // namespace test
}  // namespace lark
