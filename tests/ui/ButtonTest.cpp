// The push button: its defaults, the pressed looks with and without a
// pressed image (at once, or zooming over 0.05 s), the gray disabled look,
// the title's font size, kind and creation, nine-slice and its insets,
// cloning, the drawn states of a touch, and what hostile input leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lark/scene/ActionManager.h"
#include "lark/text/Label.h"
#include "lark/ui/Button.h"
#include "lark/ui/Scale9Sprite.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ControlTestSupport.h"

namespace lark {
namespace {

using ui::Button;
using ui::Scale9Sprite;

// Tests that set this font need the file installed at this path on the machine that runs them.
constexpr const char* kButtonFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Buttons placed here sit in the fixture's scene, so the touches of began and ended reach them by
// scene position. Action time moves only as far as a test steps it, which lets a zoom be checked
// halfway.
class ButtonTest : public test::ControlGLTest {
protected:
    // A button of the images (names of the fixture images, "" for none),
    // its lower left corner at (100, 100) of the scene.
    Button* placedButton(const std::string& normal, const std::string& pressed = "",
                         const std::string& disabled = "") {
        // An empty pressed or disabled name is passed on as it is and asks for no image; the
        // normal name always goes through controlImage.
        Button* button =
            Button::create(test::controlImage(normal), pressed.empty() ? "" : test::controlImage(pressed),
                           disabled.empty() ? "" : test::controlImage(disabled));
        // With the anchor in the corner, the 40 by 20 normal image covers (100, 100) to (140,
        // 120). The touches at (110, 110) and the pixels read at (120, 110) rely on that.
        button->setAnchorPoint(Vec2::ZERO);
        button->setPosition(Vec2(100.0f, 100.0f));
        scene->addChild(button);
        return button;
    }

    // Advances the actions by hand, without a frame of the director, so the elapsed time is
    // exactly the sum of the steps.
    static void stepActions(float seconds) { Director::getInstance()->getActionManager()->update(seconds); }
};

// The font size and the colour have values before there is a title label: the button answers for
// them itself while getTitleLabel is still null.
TEST_F(ButtonTest, ANewButtonHasTheDocumentedDefaults) {
    Button* button = Button::create();
    EXPECT_FLOAT_EQ(button->getZoomScale(), 0.1f);
    EXPECT_FALSE(button->isPressedActionEnabled());
    EXPECT_FALSE(button->isScale9Enabled());
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 10.0f);
    EXPECT_EQ(button->getTitleLabel(), nullptr);
    EXPECT_EQ(button->getTitleColor(), Color3B::WHITE);
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_EQ(button->getDescription(), "Button");
}

// The default zoom scale of 0.1 gives 1 + 0.1 = 1.1 on both axes. No action time is stepped
// between the touch and the checks, so a zoom spread over time would still read 1.0 here.
TEST_F(ButtonTest, WithOnlyANormalImagePressingScalesImageAndTitleAtOnce) {
    Button* button = placedButton("normal");
    button->setTitleText("Go");
    began(110.0f, 110.0f);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleY(), 1.1f);
    EXPECT_FLOAT_EQ(button->getTitleLabel()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(button->getTitleLabel()->getScaleY(), 1.1f);
    ended(110.0f, 110.0f);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(button->getTitleLabel()->getScaleY(), 1.0f);
}

// Needs both a pressed image and the pressed action switched on. The zoom goes from 1.0 to 1.1 in
// 0.05 s, so 0.025 s in, the scale is 1 + 0.1 * 0.5 = 1.05.
TEST_F(ButtonTest, WithAPressedImageAndThePressedActionTheImageZoomsOverAFifthOfATenthSecond) {
    Button* button = placedButton("normal", "pressed");
    button->setPressedActionEnabled(true);
    button->setTitleText("Go");
    began(110.0f, 110.0f);
    EXPECT_TRUE(button->getRendererClicked()->isVisible());
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    // The normal image jumps; the pressed image and the title zoom.
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.1f);
    // Still 1.0: the zoom has been started, but no action time has passed yet.
    EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.0f);
    // A step of no length comes first, so that the two steps of 0.025 s after it count as the two
    // halves of the zoom.
    stepActions(0.0f);
    stepActions(0.025f);
    EXPECT_NEAR(button->getRendererClicked()->getScaleX(), 1.05f, 1e-4);
    EXPECT_NEAR(button->getTitleLabel()->getScaleY(), 1.05f, 1e-4);
    stepActions(0.025f);
    EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(button->getTitleLabel()->getScaleX(), 1.1f);
    // Releasing sets both images and the title back at once.
    ended(110.0f, 110.0f);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(button->getTitleLabel()->getScaleX(), 1.0f);
}

// Each look is read from drawn pixels, not only from the visibility flags. The point (120, 110) is
// the middle of the image, away from its edges, so the colours can be compared with a tolerance of
// 0.
TEST_F(ButtonTest, ATouchShowsTheNormalThePressedAndTheNormalImage) {
    Button* button = placedButton("normal", "pressed");
    startDrawing(256, 256);
    EXPECT_TRUE(test::sameColor(draw(button).at(120, 110), test::kNormalRed, 0));
    began(120.0f, 110.0f);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(button->getRendererClicked()->isVisible());
    EXPECT_TRUE(test::sameColor(draw(button).at(120, 110), test::kPressedGreen, 0));
    ended(120.0f, 110.0f);
    EXPECT_TRUE(test::sameColor(draw(button).at(120, 110), test::kNormalRed, 0));
}

// Equal channels show that the hue is gone. The bounds only ask for a mid-dark gray, so the test
// does not depend on the exact weight the conversion gives to red.
TEST_F(ButtonTest, DisabledWithoutADisabledImageDrawsTheNormalImageGray) {
    Button* button = placedButton("normal");
    startDrawing(256, 256);
    button->setEnabled(false);
    EXPECT_EQ(button->getRendererNormal()->getState(), Scale9Sprite::State::GRAY);
    const Color4B gray = draw(button).at(120, 110);
    EXPECT_EQ(gray.r, gray.g);
    EXPECT_EQ(gray.g, gray.b);
    EXPECT_GT(gray.r, 40);
    EXPECT_LT(gray.r, 120);
    // With a disabled image that one shows instead.
    button->loadTextureDisabled(test::controlImage("disabled"));
    // Switched on and off again, so that the disabled look is chosen anew with the image now
    // loaded.
    button->setEnabled(true);
    button->setEnabled(false);
    EXPECT_TRUE(test::sameColor(draw(button).at(120, 110), test::kDisabledBlue, 0));
}

// 12.7 becomes 12, so the fraction is cut and not rounded to 13. Setting the size already creates
// the title label, though no text was given, and the size carries over when the font changes from
// system to TTF.
TEST_F(ButtonTest, TitleFontSizeIsWholeAndTheFontKindFollowsTheName) {
    Button* button = Button::create();
    button->setTitleFontSize(12.7f);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 12.0f);
    EXPECT_FLOAT_EQ(button->getTitleLabel()->getSystemFontSize(), 12.0f);

    button->setTitleFontName(kButtonFont);
    EXPECT_EQ(button->getTitleLabel()->getTTFConfig().fontFilePath, kButtonFont);
    EXPECT_FLOAT_EQ(button->getTitleLabel()->getTTFConfig().fontSize, 12.0f);
    EXPECT_EQ(button->getTitleFontName(), kButtonFont);

    // A bitmap font named in capitals.
    test::TempDir dir("button-font");
    // The extension is in capitals too, so the font is recognised as a bitmap font whatever the
    // case of its name.
    const std::string upper = dir / "TITLE.FNT";
    test::writeFile(upper, test::readFixture("bmfont/ui/a.fnt"));
    test::writeFile(dir / "font.png", test::readFixture("bmfont/ui/font.png"));
    button->setTitleText("AB");
    button->setTitleFontName(upper);
    EXPECT_EQ(button->getTitleLabel()->getLabelType(), Label::LabelType::BMFONT);
    EXPECT_EQ(button->getTitleFontName(), upper);
    // Both sizes are taken before the change, since a title in a bitmap font ignores the new font
    // size and the button must not be resized either.
    const Size sizeBefore = button->getContentSize();
    const float bitmapSize = button->getTitleLabel()->getBMFontSize();
    button->setTitleFontSize(40.0f);
    EXPECT_FLOAT_EQ(button->getTitleLabel()->getBMFontSize(), bitmapSize);
    EXPECT_EQ(button->getContentSize(), sizeBefore);

    // Any other name is a system font.
    button->setTitleFontName("Helvetica");
    EXPECT_EQ(button->getTitleLabel()->getSystemFontName(), "Helvetica");
    EXPECT_EQ(button->getTitleFontName(), "Helvetica");
}

// getTitleText has to answer with an empty string while there is no label to ask. The label
// appears with the first text that is not empty.
TEST_F(ButtonTest, AnEmptyTitleOnAButtonWithoutOneMakesNoLabel) {
    Button* button = Button::create();
    button->setTitleText("");
    EXPECT_EQ(button->getTitleLabel(), nullptr);
    EXPECT_EQ(button->getTitleText(), "");
    button->setTitleText("Play");
    ASSERT_NE(button->getTitleLabel(), nullptr);
    EXPECT_EQ(button->getTitleText(), "Play");
    // Without an image the title gives the size.
    EXPECT_EQ(button->getContentSize(), button->getTitleLabel()->getContentSize());
}

// Each axis is clamped by itself. A width of 100 does not fit into 40, so that axis falls back to
// one unit at the middle, x = 40 / 2 = 20 and width 1; y = 2 and height 5 fit into 20 and stay.
TEST_F(ButtonTest, CapInsetsAreClampedAndSurviveAReload) {
    Button* button = placedButton("normal");
    button->setCapInsets(Rect(1.0f, 2.0f, 100.0f, 5.0f));
    EXPECT_EQ(button->getCapInsetsNormalRenderer(), Rect(20.0f, 2.0f, 1.0f, 5.0f));
    // Images of no size clamp to nothing.
    EXPECT_EQ(button->getCapInsetsPressedRenderer(), Rect(0.0f, 0.0f, 0.0f, 0.0f));

    button->setScale9Enabled(true);
    button->setCapInsetsNormalRenderer(Rect(5.0f, 5.0f, 10.0f, 10.0f));
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getInsetLeft(), 5.0f);
    // The sprite's reload would cut the new image in thirds.
    button->loadTextureNormal(test::controlImage("pressed"));
    // Thirds of a width of 40 would give a left inset of about 13.3, so 5 shows that the button
    // applied its own insets again after the load. The right inset is what remains: 40 - 5 - 10 =
    // 25.
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getInsetLeft(), 5.0f);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getInsetTop(), 5.0f);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getInsetRight(), 25.0f);
}

// While nine-slice is on, a request to ignore the size has no effect. The flag is asserted true at
// the start, as otherwise the last check could not show that it came back.
TEST_F(ButtonTest, NineSliceTurnsIgnoringTheSizeOffAndBack) {
    Button* button = placedButton("normal");
    ASSERT_TRUE(button->isIgnoreContentAdaptWithSize());
    button->setScale9Enabled(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
}

// Textures are compared by pointer because the copy shares them with the original. The title label
// has to be a different object, since a node has only one parent.
TEST_F(ButtonTest, ACloneCopiesTitleFontColourAndRenderers) {
    Button* button = placedButton("normal", "pressed");
    button->setTitleText("Copy");
    button->setTitleFontName(kButtonFont);
    button->setTitleFontSize(14.0f);
    button->setTitleColor(Color3B(10, 20, 30));
    button->setZoomScale(0.25f);
    button->setPressedActionEnabled(true);
    auto* copy = dynamic_cast<Button*>(button->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTitleText(), "Copy");
    EXPECT_EQ(copy->getTitleFontName(), kButtonFont);
    EXPECT_FLOAT_EQ(copy->getTitleFontSize(), 14.0f);
    EXPECT_EQ(copy->getTitleColor(), Color3B(10, 20, 30));
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.25f);
    EXPECT_TRUE(copy->isPressedActionEnabled());
    EXPECT_EQ(copy->getNormalFile().file, test::controlImage("normal"));
    EXPECT_EQ(copy->getNormalTextureSize(), Size(40.0f, 20.0f));
    EXPECT_EQ(copy->getRendererNormal()->getTexture(), button->getRendererNormal()->getTexture());
    EXPECT_EQ(copy->getRendererClicked()->getTexture(), button->getRendererClicked()->getTexture());
    EXPECT_NE(copy->getTitleLabel(), button->getTitleLabel());

    // The copy is in no scene and is drawn directly. It is moved close to the origin to fit the
    // smaller surface, and (20, 20) then falls inside its image.
    copy->setPosition(Vec2(10.0f, 10.0f));
    startDrawing(128, 128);
    EXPECT_TRUE(test::sameColor(draw(copy).at(20, 20), test::kNormalRed, 0));
}

TEST_F(ButtonTest, AReplacedTitleLabelLeavesTheButtonAndNullIsRefused) {
    Button* button = Button::create();
    button->setTitleText("Old");
    Label* old = button->getTitleLabel();
    // The test keeps its own reference, so the old label can still be asked for its parent after
    // the button has let go of it; the release below balances this.
    old->retain();
    Label* replacement = Label::create();
    button->setTitleLabel(replacement);
    EXPECT_EQ(button->getTitleLabel(), replacement);
    EXPECT_EQ(replacement->getParent(), button);
    EXPECT_EQ(old->getParent(), nullptr);
    old->release();

    test::LogCapture logs;
    button->setTitleLabel(nullptr);
    EXPECT_EQ(button->getTitleLabel(), replacement);
    EXPECT_TRUE(logs.contains("Button::setTitleLabel"));
    // A label drawn elsewhere cannot become the title.
    Node* elsewhere = Node::create();
    Label* taken = Label::create();
    elsewhere->addChild(taken);
    button->setTitleLabel(taken);
    EXPECT_EQ(button->getTitleLabel(), replacement);
    EXPECT_EQ(taken->getParent(), elsewhere);
}

// A failed load still gives a usable button: the renderers exist with size zero, so callers can
// reach them without a null check, and the failure is told by a log line.
TEST_F(ButtonTest, HostileImagesFontsAndNumbersLeaveEmptyRenderersAndLogLines) {
    test::LogCapture logs;
    Button* button =
        Button::create("no/such/normal.png", "no-such-frame", "", ui::Widget::TextureSource::FILE);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getRendererNormal()->getContentSize(), Size::ZERO);
    EXPECT_TRUE(logs.contains("Button::loadTextureNormal"));
    button->loadTexturePressed("no-such-frame", ui::Widget::TextureSource::SPRITE_FRAME);
    EXPECT_EQ(button->getRendererClicked()->getContentSize(), Size::ZERO);
    // A loaded image replaced by one that does not load shows nothing.
    button->loadTextureNormal(test::controlImage("normal"));
    button->loadTextureNormal("no/such/image.png");
    EXPECT_EQ(button->getRendererNormal()->getContentSize(), Size::ZERO);

    // The refused value leaves the previous one in place, here the default of 0.1.
    button->setZoomScale(std::nanf(""));
    EXPECT_FLOAT_EQ(button->getZoomScale(), 0.1f);
    button->setTitleFontSize(std::nanf(""));
    // 1e30 is finite but far beyond the int range. It is refused like the NaN before it, not held
    // at the largest int, so the size stays 10.
    button->setTitleFontSize(1e30f);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 10.0f);

    // A folder and a file that is no font.
    button->setTitleText("x");
    // Both paths exist, so a check for existence alone would let them through. The title already
    // has text, which gives the label something to lay out with whatever font it ends up with.
    button->setTitleFontName("/usr/share/fonts/truetype/dejavu");
    button->setTitleFontName(test::controlImage("normal"));
    button->setTitleFontSize(20.0f);
    startDrawing(128, 128);
    // No pixel is compared; the point is that drawing gets through after the refused fonts and the
    // size change.
    draw(button);
}

}  // namespace
}  // namespace lark
