// The builder bindings on the generated engine module and a headless GL
// director: builder documents resolve against the generated builder
// fixtures, and the director's actions are stepped by hand.
#pragma once

#include <string>
#include <vector>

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
        if (_playing != nullptr) {
            if (_playing->isRunning()) {
                _playing->onExit();
            }
            eval("root.release();");
        }
        larkbuilder::LKBReader::setResolutionScale(1.0f);
        GLGeneratedModuleTest::TearDown();
    }

    // Reads `document` from script into `root` (kept until the test ends)
    // with its manager as `mgr`, runs `more` and enters the root, so its
    // actions run; null when that fails.
    Node* playDocument(const std::string& document, const std::string& more) {
        if (!eval("var reader = lk._Reader.create(); var root = reader.load('" + document +
                  "'); root.retain(); var mgr = root.getUserObject();" + more)) {
            return nullptr;
        }
        _playing = nativeOf<Node>("root");
        if (_playing != nullptr) {
            _playing->onEnter();
        }
        return _playing;
    }

    // Steps the director's actions by `seconds` in `steps` equal frames.
    static void advance(float seconds, int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            Director::getInstance()->getActionManager()->update(seconds / float(steps));
        }
    }

    Node* _playing = nullptr;
};

}  // namespace test
}  // namespace lark
