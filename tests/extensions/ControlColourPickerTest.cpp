// The colour picker over the generated sprite sheet: a colour set shows in
// both sub-pickers without an event, a grey has no hue, a hue drag sends
// from the hue picker and then from the picker, disabling reaches both
// sub-pickers, and a missing sheet or frame leaves no picker. The hue
// picker's dispatch calls the picker first (it registered first).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lark/extensions/ControlColourPicker.h"
#include "lark/extensions/ControlHuePicker.h"
#include "lark/extensions/ControlSaturationBrightnessPicker.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Sprite.h"
#include "tests/extensions/ExtensionTouchTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using extension::Control;
using extension::ControlColourPicker;

class PickerEvents : public Ref {
public:
    void fromPicker(Ref* sender, Control::EventFlag /*event*/) {
        heard.push_back("picker");
        colours.push_back(static_cast<Node*>(sender)->getColor());
    }
    void fromHue(Ref* /*sender*/, Control::EventFlag /*event*/) { heard.push_back("hue"); }
    std::vector<std::string> heard;
    std::vector<Color3B> colours;
};

class ControlColourPickerTest : public test::ExtensionGLTouchTest {
protected:
    // The picker centred on (480, 320): its ring's centre at (470, 320).
    ControlColourPicker* placedPicker() {
        ControlColourPicker* picker = ControlColourPicker::create();
        EXPECT_NE(picker, nullptr);
        if (picker == nullptr) {
            return nullptr;
        }
        picker->setPosition(Vec2(480.0f, 320.0f));
        picker->addTargetWithActionForControlEvents(
            &events, static_cast<Control::ActionHandler>(&PickerEvents::fromPicker), Control::VALUE_UPDATED);
        scene->addChild(picker);
        return picker;
    }

    PickerEvents events;
};

TEST_F(ControlColourPickerTest, RedShowsInBothSubPickersWithoutAnEvent) {
    ControlColourPicker* picker = placedPicker();
    ASSERT_NE(picker, nullptr);
    picker->setColor(Color3B(255, 0, 0));
    EXPECT_DOUBLE_EQ(picker->getHSV().h, 0.0);
    EXPECT_DOUBLE_EQ(picker->getHSV().s, 1.0);
    EXPECT_DOUBLE_EQ(picker->getHSV().v, 1.0);
    // The knob left of the ring's centre (-10, 0), 70 out.
    const Vec2 knob = picker->getHuePicker()->getSlider()->getPosition();
    EXPECT_NEAR(knob.x, -80.0f, 1e-3f);
    EXPECT_NEAR(knob.y, 0.0f, 1e-3f);
    // The square red, the dragger at its box's top-left corner.
    extension::ControlSaturationBrightnessPicker* square = picker->getcolourPicker();
    EXPECT_EQ(square->getBackground()->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(square->getSlider()->getPosition(), Vec2(-40.0f, 20.0f));
    EXPECT_TRUE(events.heard.empty());
}

TEST_F(ControlColourPickerTest, AGreyHasNoHueAndTintsTheSquareRed) {
    ControlColourPicker* picker = placedPicker();
    ASSERT_NE(picker, nullptr);
    picker->setColor(Color3B(128, 128, 128));
    EXPECT_TRUE(std::isnan(picker->getHSV().h));
    EXPECT_DOUBLE_EQ(picker->getHSV().s, 0.0);
    EXPECT_NEAR(picker->getHSV().v, 128.0 / 255.0, 1e-9);
    EXPECT_FLOAT_EQ(picker->getHuePicker()->getHue(), 0.0f);
    extension::ControlSaturationBrightnessPicker* square = picker->getcolourPicker();
    EXPECT_EQ(square->getBackground()->getColor(), Color3B(255, 0, 0));
    // The box's right edge, half way up.
    const Vec2 dragger = square->getSlider()->getPosition();
    EXPECT_NEAR(dragger.x, 10.0f, 1e-3f);
    EXPECT_NEAR(dragger.y, -30.0f + 50.0f * 128.0f / 255.0f, 1e-3f);
}

TEST_F(ControlColourPickerTest, AHueDragMakesThePickerSendWithinTheHuePickersDispatch) {
    ControlColourPicker* picker = placedPicker();
    ASSERT_NE(picker, nullptr);
    picker->setColor(Color3B(255, 0, 0));
    picker->getHuePicker()->addTargetWithActionForControlEvents(
        &events, static_cast<Control::ActionHandler>(&PickerEvents::fromHue), Control::VALUE_UPDATED);
    // Right of the ring's centre, 70 out: hue 180, cyan.
    began(540.0f, 320.0f);
    ended(540.0f, 320.0f);
    ASSERT_EQ(events.heard, (std::vector<std::string>{"picker", "hue"}));
    // Cyan, give or take the truncation of a hue a hair off 180.
    EXPECT_LE(events.colours[0].r, 1);
    EXPECT_EQ(events.colours[0].g, 255);
    EXPECT_GE(events.colours[0].b, 254);
    EXPECT_NEAR(picker->getHuePicker()->getHue(), 180.0f, 1e-3f);
    // Off the ring's band: nothing.
    events.heard.clear();
    began(470.0f, 320.0f + 40.0f);
    ended(470.0f, 320.0f + 40.0f);
    EXPECT_TRUE(events.heard.empty());
}

TEST_F(ControlColourPickerTest, DraggingTheSquareSetsSaturationAndBrightness) {
    ControlColourPicker* picker = placedPicker();
    ASSERT_NE(picker, nullptr);
    picker->setColor(Color3B(255, 0, 0));
    // The box's middle: (-15, -5) of the picker.
    began(480.0f - 15.0f, 320.0f - 5.0f);
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_NEAR(picker->getHSV().s, 0.5, 1e-3);
    EXPECT_NEAR(picker->getHSV().v, 0.5, 1e-3);
    // Beyond the circle the dragger stays on it; the values within 0 .. 1.
    moved(480.0f - 25.0f + 49.0f, 320.0f - 15.0f);
    ended(480.0f - 25.0f + 49.0f, 320.0f - 15.0f);
    const Vec2 dragger = picker->getcolourPicker()->getSlider()->getPosition();
    EXPECT_LE((dragger - Vec2(-25.0f, -15.0f)).length(), 50.0f + 1e-3f);
    EXPECT_GE(picker->getHSV().s, 0.0);
    EXPECT_LE(picker->getHSV().v, 1.0);
    // Placed beyond the circle, the dragger stays on it.
    picker->getcolourPicker()->moveDraggerTo(Vec2(100.0f, -15.0f));
    EXPECT_NEAR(picker->getcolourPicker()->getSlider()->getPositionX(), 25.0f, 1e-3f);
    EXPECT_FLOAT_EQ(picker->getcolourPicker()->getSaturation(), 1.0f - 49.0f / 50.0f);
}

TEST_F(ControlColourPickerTest, DisablingDimsBothSubPickers) {
    ControlColourPicker* picker = placedPicker();
    ASSERT_NE(picker, nullptr);
    picker->setEnabled(false);
    EXPECT_FALSE(picker->getHuePicker()->isEnabled());
    EXPECT_FALSE(picker->getcolourPicker()->isEnabled());
    EXPECT_EQ(picker->getHuePicker()->getSlider()->getOpacity(), 128);
    EXPECT_EQ(picker->getcolourPicker()->getSlider()->getOpacity(), 128);
    began(540.0f, 320.0f);
    ended(540.0f, 320.0f);
    EXPECT_TRUE(events.heard.empty());
}

TEST_F(ControlColourPickerTest, AMissingSheetOrFrameLeavesNoPicker) {
    test::LogCapture logs;
    FileUtils* files = FileUtils::getInstance();
    files->setSearchPaths({});
    EXPECT_EQ(ControlColourPicker::create(), nullptr);
    EXPECT_TRUE(logs.contains("is missing"));

    // A sheet with only the panel.
    test::TempDir folder;
    const std::string sheetFolder = folder.path() + "/extensions";
    std::filesystem::create_directories(sheetFolder);
    std::ofstream(sheetFolder + "/LKControlColourPickerSpriteSheet.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key><dict>"
           "<key>menuColourPanelBackground.png</key><dict><key>frame</key><string>{{0,0},{206,186}}</string>"
           "</dict></dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></"
           "plist>";
    files->setSearchPaths({folder.path()});
    EXPECT_EQ(ControlColourPicker::create(), nullptr);
    EXPECT_TRUE(logs.contains("lacks the frame"));
}

}  // namespace
}  // namespace lark
