// The editor components on `lks`: scripts make them, read and set what they
// hold, and the natives they stand for are the components themselves.
#include <gtest/gtest.h>

#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_larkstudio_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/studio/ComAttribute.h"
#include "lark/studio/ComAudio.h"
#include "lark/studio/ComController.h"
#include "tests/scripting/GeneratedModuleFixture.h"

namespace lark {
namespace test {
namespace {

class StudioBindingsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        writeFile("script/jsb_prepare.js", kGeneratedModulePrepare);
        ASSERT_TRUE(startInstalledHost({register_all_lark, register_lark_js_core, register_all_larkstudio})
                        ->isLive());
    }
};

TEST_F(StudioBindingsTest, ScriptsMakeTheThreeComponentsUnderTheirNames) {
    ASSERT_TRUE(
        eval("var audio = lks.ComAudio.create();"
             "var controller = lks.ComController.create();"
             "var attribute = lks.ComAttribute.create();"));
    EXPECT_EQ(evalToString("[audio.getName(), controller.getName(), attribute.getName()].join()"),
              "LKComAudio,LKComController,LKComAttribute");
    EXPECT_NE(nativeOf<larkstudio::ComAudio>("audio"), nullptr);
    EXPECT_NE(nativeOf<larkstudio::ComController>("controller"), nullptr);
    EXPECT_NE(nativeOf<larkstudio::ComAttribute>("attribute"), nullptr);
}

TEST_F(StudioBindingsTest, ScriptsReadAndSetWhatTheComponentsHold) {
    ASSERT_TRUE(
        eval("var audio = lks.ComAudio.create();"
             "audio.setFile('sounds/click.wav'); audio.setLoop(true);"
             "var controller = lks.ComController.create();"
             "controller.setTouchPriority(4); controller.setTouchMode(1);"
             "var attribute = lks.ComAttribute.create();"
             "attribute.setInt('level', 3);"));
    EXPECT_EQ(evalToString("audio.getFile() + ' ' + audio.isLoop()"), "sounds/click.wav true");
    EXPECT_EQ(evalToString("controller.getTouchPriority() + ' ' + controller.getTouchMode() + ' ' + "
                           "controller.isTouchEnabled()"),
              "4 1 false");
    EXPECT_EQ(evalToString("attribute.getFloat('level') + ' ' + attribute.getString('level') + ' ' + "
                           "attribute.getInt('missing', 9)"),
              "3 3 9");
    EXPECT_EQ(nativeOf<larkstudio::ComController>("controller")->getTouchPriority(), 4);
}

}  // namespace
}  // namespace test
}  // namespace lark
