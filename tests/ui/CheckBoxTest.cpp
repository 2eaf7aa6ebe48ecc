// The check box: pressing grows it by the zoom scale, completed taps
// toggle and report, a touch released elsewhere leaves it alone, the
// disabled look is gray, setSelected reports nothing, an image of no size
// is not stretched, and a clone shows the model's frames without its names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/ObjectFactory.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/ui/CheckBox.h"
#include "lark/ui/WidgetTypes.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/ControlTestSupport.h"

namespace lark {
namespace {

using ui::CheckBox;

// Adds one shared journal to the control fixture. The check box's own events and its generic
// widget events go into the same vector, so a test can check the order between the two kinds as
// well as their number.
class CheckBoxTest : public test::ControlGLTest {
protected:
    // A 20 x 20 box with background and check mark, its lower left corner
    // at (100, 100) of the scene, noting its events.
    CheckBox* placedBox() {
        // Only a normal background and a check mark are given, so tests of the pressed and
        // disabled looks meet the fallbacks unless they load more images themselves.
        CheckBox* box = CheckBox::create(test::controlImage("back"), test::controlImage("cross"));
        // With a zero anchor the position is the lower left corner, so the box covers 100 to 120
        // on both axes: (110, 110) is its centre and (300, 300) is well outside.
        box->setAnchorPoint(Vec2::ZERO);
        box->setPosition(Vec2(100.0f, 100.0f));
        // The event type is noted as its number: selecting gives "box 0" and unselecting gives
        // "box 1".
        box->addEventListener([this](Ref* /*sender*/, CheckBox::EventType type) {
            events.push_back("box " + std::to_string(static_cast<int>(type)));
        });
        test::noteGenericEvents(box, &events);
        scene->addChild(box);
        return box;
    }

    std::vector<std::string> events;
};

// The box is selected first so that the check mark is showing when its scale is read. The expected
// 1.1 is the normal scale 1 plus the zoom scale 0.1, which no line here changes.
TEST_F(CheckBoxTest, PressingWithoutAPressedImageEnlargesBackgroundAndCheckMark) {
    CheckBox* box = placedBox();
    box->setSelected(true);
    began(110.0f, 110.0f);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleY(), 1.1f);
    EXPECT_FLOAT_EQ(box->getRendererFrontCross()->getScaleX(), 1.1f);
    ended(110.0f, 110.0f);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(box->getRendererFrontCross()->getScaleY(), 1.0f);
}

// Two taps give four entries: each toggle notes the check box event first and the generic event
// with the same number after it. A change in that order fails the test as surely as a lost event.
TEST_F(CheckBoxTest, CompletedTapsToggleAndReportSelectedThenUnselected) {
    CheckBox* box = placedBox();
    ASSERT_FALSE(box->isSelected());
    tap(110.0f, 110.0f);
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(box->getRendererFrontCross()->isVisible());
    tap(110.0f, 110.0f);
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(events, (std::vector<std::string>{"box 0", "generic 0", "box 1", "generic 1"}));
}

// The finger goes down inside and is moved out before it lifts. The empty journal also rules out a
// generic event, since both listeners write to it.
TEST_F(CheckBoxTest, ATouchReleasedOutsideTheBoxLeavesItAlone) {
    CheckBox* box = placedBox();
    began(110.0f, 110.0f);
    moved(300.0f, 300.0f);
    ended(300.0f, 300.0f);
    EXPECT_FALSE(box->isSelected());
    EXPECT_TRUE(events.empty());
}

// The second setSelected(true) changes nothing and the last call does change the state, so both
// the repeated and the real change are shown to be silent.
TEST_F(CheckBoxTest, SetSelectedReportsNothing) {
    CheckBox* box = placedBox();
    box->setSelected(true);
    box->setSelected(true);
    box->setSelected(false);
    EXPECT_TRUE(events.empty());
}

TEST_F(CheckBoxTest, DisabledWithoutDisabledImagesDrawsBackgroundAndCheckMarkGray) {
    CheckBox* box = placedBox();
    box->setSelected(true);
    box->setEnabled(false);
    GLProgram* gray =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_UI_GRAY_SCALE)->getGLProgram();
    EXPECT_EQ(box->getRendererBackground()->getGLProgramState()->getGLProgram(), gray);
    EXPECT_EQ(box->getRendererFrontCross()->getGLProgramState()->getGLProgram(), gray);
    // The two check mark renderers trade visibility although no disabled image was loaded, while
    // the hidden ordinary one still carries the gray program.
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
    EXPECT_TRUE(box->getRendererFrontCrossDisabled()->isVisible());

    // Drawn: the yellow background in its luminance, no colour left.
    box->setSelected(false);
    startDrawing(128, 128);
    // The 20 x 20 box now covers 10 to 30 on both axes, so pixel (20, 20) is its centre. Being
    // unselected, it has no check mark over the background there.
    box->setPosition(Vec2(10.0f, 10.0f));
    const test::PixelRect pixels = draw(box);
    const Color4B centre = pixels.at(20, 20);
    // Equal channels mean gray. The backdrop (40, 80, 120) would fail here, but black would pass,
    // so the brightness is checked too.
    EXPECT_EQ(centre.r, centre.g);
    EXPECT_EQ(centre.g, centre.b);
    EXPECT_GT(centre.r, 100);

    // Enabling again has to bring back the normal program as well as the colour, or the box would
    // stay gray after its first disabling.
    box->setEnabled(true);
    GLProgram* normal =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)
            ->getGLProgram();
    EXPECT_EQ(box->getRendererBackground()->getGLProgramState()->getGLProgram(), normal);
    EXPECT_TRUE(test::sameColor(draw(box).at(20, 20), test::kBackYellow, 0));
}

TEST_F(CheckBoxTest, ABackgroundOfNoSizeKeepsScaleOneAndItsPlace) {
    CheckBox* box = CheckBox::create();
    // Turning this off makes the widget keep the custom 50 x 30 size instead of taking its size
    // from the image.
    box->ignoreContentAdaptWithSize(false);
    box->setContentSize(Size(50.0f, 30.0f));
    // (3, 4) is deliberately not the centre (25, 15), so any recentring of the empty background
    // would show. A scale computed from a zero width would have to divide by zero.
    box->getRendererBackground()->setPosition(Vec2(3.0f, 4.0f));
    box->visit();
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleY(), 1.0f);
    EXPECT_EQ(box->getRendererBackground()->getPosition(), Vec2(3.0f, 4.0f));

    // With an image it is stretched over the custom size and centred.
    box->loadTextureBackGround(test::controlImage("back"));
    box->visit();
    // The image is 20 x 20, so the scales are 50 / 20 = 2.5 and 30 / 20 = 1.5, and the centre of
    // the custom size is (25, 15).
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 2.5f);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleY(), 1.5f);
    EXPECT_EQ(box->getRendererBackground()->getPosition(), Vec2(25.0f, 15.0f));
}

TEST_F(CheckBoxTest, ACloneShowsTheSameFramesWithEmptyFileNames) {
    CheckBox* box = placedBox();
    box->loadTextureBackGroundSelected(test::controlImage("back-pressed"));
    box->setSelected(true);
    // 0.3 differs from the 0.1 a new box has, so finding it in the copy proves that it was carried
    // over.
    box->setZoomScale(0.3f);
    auto* copy = dynamic_cast<CheckBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_TRUE(copy->getRendererBackground()->getSpriteFrame()->getTexture() ==
                box->getRendererBackground()->getSpriteFrame()->getTexture());
    EXPECT_TRUE(copy->getRendererFrontCross()->getSpriteFrame()->getTexture() ==
                box->getRendererFrontCross()->getSpriteFrame()->getTexture());
    EXPECT_EQ(copy->getBackNormalFile().file, "");
    EXPECT_EQ(copy->getCrossNormalFile().file, "");
    EXPECT_EQ(box->getBackNormalFile().file, test::controlImage("back"));

    // The copy takes the callbacks too, and its pressed look uses the
    // pressed background (the loaded flag came along).
    copy->setAnchorPoint(Vec2::ZERO);
    copy->setPosition(Vec2(300.0f, 100.0f));
    scene->addChild(copy);
    began(310.0f, 110.0f);
    // With a pressed background loaded the look swaps images, whereas a box without one enlarges
    // its normal background.
    EXPECT_TRUE(copy->getRendererBackgroundSelected()->isVisible());
    EXPECT_FALSE(copy->getRendererBackground()->isVisible());
    ended(310.0f, 110.0f);
    // The copy started selected, so its first tap unselects it and reports 1. The original lies at
    // (100, 100), away from this touch, and adds nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"box 1", "generic 1"}));
}

TEST_F(CheckBoxTest, MissingImagesLeaveEmptyRenderersWithLogLines) {
    test::LogCapture logs;
    CheckBox* box = CheckBox::create("no/such/back.png", "", "no-such-cross.png", "", "",
                                     ui::Widget::TextureSource::FILE);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getRendererBackground()->getContentSize(), Size::ZERO);
    EXPECT_EQ(box->getContentSize(), Size::ZERO);
    box->loadTextureFrontCross("no-such-frame", ui::Widget::TextureSource::SPRITE_FRAME);
    EXPECT_EQ(box->getRendererFrontCross()->getContentSize(), Size::ZERO);
    EXPECT_TRUE(logs.contains("no sprite frame 'no-such-frame'"));
    // Not-a-number must not become the zoom scale, since every scale computed from it would be
    // not-a-number too. The box still has 0.1 afterwards.
    box->setZoomScale(std::nanf(""));
    EXPECT_FLOAT_EQ(box->getZoomScale(), 0.1f);
}

TEST_F(CheckBoxTest, ACallbackRemovingTheBoxEndsTheTouchSafely) {
    CheckBox* box = placedBox();
    // The scene holds the only reference.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // This takes the place of the listener set in placedBox(): the journal ends with one "box 0",
    // not two.
    box->addEventListener([this](Ref* sender, CheckBox::EventType type) {
        events.push_back("box " + std::to_string(static_cast<int>(type)));
        static_cast<Node*>(sender)->removeFromParent();
    });
    tap(110.0f, 110.0f);
    // The generic event still arrives after the first callback has removed the box, so the box
    // must stay alive until its touch handling is over.
    EXPECT_EQ(events, (std::vector<std::string>{"box 0", "generic 0"}));
}

TEST_F(CheckBoxTest, TheFactoryMakesOneByName) {
    // The types have to be registered before the factory is asked for one by name.
    ui::registerWidgetTypes();
    Ref* made = ObjectFactory::getInstance()->createObject("CheckBox");
    ASSERT_NE(dynamic_cast<CheckBox*>(made), nullptr);
    EXPECT_EQ(static_cast<CheckBox*>(made)->getDescription(), "CheckBox");
}

}  // namespace
}  // namespace lark
