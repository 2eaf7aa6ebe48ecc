// Controls drawn and read back on the 64 x 64 surface: a button's
// background per state, a slider's progress as wide as its value, and a
// switch's strip seen through its mask, on and off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/LabelProtocol.h"
#include "lark/extensions/ControlButton.h"
#include "lark/extensions/ControlSlider.h"
#include "lark/extensions/ControlSwitch.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/ui/LayoutTestSupport.h"

namespace lark {
namespace {

using extension::Control;
using test::kBackdrop;
using test::PixelRect;

// Each test builds one control, draws it and compares single pixels with these colours through
// EXPECT_EQ, with no tolerance, so the textures have to be flat and the sampled points have to lie
// clear of blended edges. One colour serves several tests: green is the idle button, the slider's
// progress and the switched-on strip.
constexpr Color4B kPixelGreen(0, 255, 0, 255);
constexpr Color4B kPixelRed(255, 0, 0, 255);
constexpr Color4B kPixelBlue(0, 0, 255, 255);
constexpr Color4B kPixelGrey(128, 128, 128, 255);

// A title of a fixed size that draws nothing.
class BlankTitle : public Node, public LabelProtocol {
public:
    // The size is the title's whole contribution: the button grows its background around it, so 20
    // x 10 here fixes every edge that the button test samples.
    static BlankTitle* create(const Size& size) {
        auto* title = new BlankTitle();
        title->init();
        title->setContentSize(size);
        // Hands the reference from new to the autorelease pool, so the caller owns nothing and the
        // title lives on only if something retains it.
        title->autorelease();
        return title;
    }
    void setString(const std::string& text) override { _text = text; }
    const std::string& getString() const override { return _text; }

private:
    std::string _text;
};

class ControlPixelTest : public test::LayoutGLTest {
protected:
    void SetUp() override {
        LayoutGLTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that method only, so it has to be
        // checked again here before going on.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Taken before the fixture directory is added, so that TearDown can put back the list as
        // it was.
        saved = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(test::fixtureDirectory());
    }
    void TearDown() override {
        // FileUtils is one shared instance, so a directory left in its list would also be searched
        // by later tests.
        FileUtils::getInstance()->setSearchPaths(saved);
        LayoutGLTest::TearDown();
    }

    // A stretchable background of one colour (0xRRGGBBAA).
    ui::Scale9Sprite* plainBackground(uint32_t colour) {
        // The frame covers the whole 6 x 6 texture, and as it has one colour, stretching it gives
        // that colour at any point inside the background, whichever slice the point falls in.
        Texture2D* texture = makeTexture(6, 6, colour);
        return ui::Scale9Sprite::createWithSpriteFrame(
            SpriteFrame::createWithTexture(texture, Rect(0, 0, 6, 6)));
    }

    static Color4B pixelAt(const PixelRect& pixels, int x, int y) { return pixels.at(x, y); }

    // The search paths from before this test.
    std::vector<std::string> saved;
};

// The three backgrounds differ only in colour, so one pixel at the centre tells which of them is
// showing. The edges are measured once, on the idle button.
TEST_F(ControlPixelTest, EachStateShowsItsOwnBackground) {
    Node* root = Node::create();
    extension::ControlButton* button = extension::ControlButton::create(
        BlankTitle::create(Size(20.0f, 10.0f)), plainBackground(0x00FF00FFu));
    ASSERT_NE(button, nullptr);
    button->setBackgroundSpriteForState(plainBackground(0xFF0000FFu), Control::LIT);
    button->setBackgroundSpriteForState(plainBackground(0x0000FFFFu), Control::INACTIVE);
    button->setZoomOnTouchDown(false);
    button->setPosition(Vec2(32.0f, 32.0f));
    root->addChild(button);
    // 20 + 2 x 8 by 10 + 2 x 2: 36 x 14 around (32, 32).
    PixelRect idle = drawOnSurface(root);
    EXPECT_EQ(pixelAt(idle, 32, 32), kPixelGreen);
    // The background spans x 14 .. 50 and y 25 .. 39. Column 15 is just inside and 13 just
    // outside, while row 39 is the first one past the edge, so a size wrong by a few pixels fails
    // here.
    EXPECT_EQ(pixelAt(idle, 15, 32), kPixelGreen);
    EXPECT_EQ(pixelAt(idle, 13, 32), kBackdrop);
    EXPECT_EQ(pixelAt(idle, 32, 39), kBackdrop);
    button->setHighlighted(true);
    EXPECT_EQ(pixelAt(drawOnSurface(root), 32, 32), kPixelRed);
    // The highlight is still set at this point, so blue shows that disabling replaces the
    // highlighted background without the highlight being cleared first.
    button->setEnabled(false);
    EXPECT_EQ(pixelAt(drawOnSurface(root), 32, 32), kPixelBlue);
}

// Samples a pixel on either side of the progress's expected end and one near each end of the
// track, so both a wrong width and a shifted track are caught.
TEST_F(ControlPixelTest, TheProgressIsAsWideAsTheValue) {
    Node* root = Node::create();
    extension::ControlSlider* slider = extension::ControlSlider::create(
        "controls/slider-track.png", "controls/slider-progress.png", "controls/slider-thumb.png");
    ASSERT_NE(slider, nullptr);
    // 200 x 20 at a quarter: the track spans x 7 .. 57 at y 32.
    slider->setScale(0.25f);
    slider->setPosition(Vec2(32.0f, 32.0f));
    root->addChild(slider);
    // The larger value comes first, so the second round also shows that the progress shrinks
    // again.
    for (float value : {0.5f, 0.2f}) {
        SCOPED_TRACE(value);
        slider->setValue(value);
        const PixelRect pixels = drawOnSurface(root);
        // The track is 50 pixels wide on the surface: 0.5 ends at 7 + 25 = 32 and 0.2 at 7 + 10 =
        // 17. Column end itself is not sampled, since the edge may fall within it.
        const int end = 7 + static_cast<int>(50.0f * value);
        EXPECT_EQ(pixelAt(pixels, 8, 32), kPixelGreen);
        EXPECT_EQ(pixelAt(pixels, end - 1, 32), kPixelGreen);
        EXPECT_EQ(pixelAt(pixels, end + 1, 32), kPixelGrey);
        EXPECT_EQ(pixelAt(pixels, 56, 32), kPixelGrey);
    }
}

// Reads the same row with the switch on and off: the strip's colour at x 30 changes and the thumb
// changes sides, while the border at x 4 stays clear.
TEST_F(ControlPixelTest, TheSwitchShowsOnAndOffThroughItsMask) {
    Node* root = Node::create();
    extension::ControlSwitch* control = extension::ControlSwitch::create(
        Sprite::create("controls/switch-mask.png"), Sprite::create("controls/switch-on.png"),
        Sprite::create("controls/switch-off.png"), Sprite::create("controls/switch-thumb.png"));
    ASSERT_NE(control, nullptr);
    // 60 x 30 around (32, 32): x 2 .. 62, y 17 .. 47; the mask opaque 5 in.
    control->setPosition(Vec2(32.0f, 32.0f));
    root->addChild(control);
    const PixelRect on = drawOnSurface(root);
    EXPECT_EQ(pixelAt(on, 30, 32), kPixelGreen);
    // The thumb at the on image's right end.
    EXPECT_EQ(pixelAt(on, 55, 32), kPixelBlue);
    // The mask's clear border shows nothing.
    EXPECT_EQ(pixelAt(on, 4, 32), kBackdrop);
    // Row 19 lies in the lower border, y 17 .. 22, so the mask is checked vertically as well.
    EXPECT_EQ(pixelAt(on, 30, 19), kBackdrop);

    // setOn moves the strip at once, so the next draw needs no time step in between.
    control->setOn(false);
    const PixelRect off = drawOnSurface(root);
    EXPECT_EQ(pixelAt(off, 30, 32), kPixelRed);
    // The thumb is now at the left end, where x 10 is just inside the opaque part that starts at x
    // 7.
    EXPECT_EQ(pixelAt(off, 10, 32), kPixelBlue);
    EXPECT_EQ(pixelAt(off, 4, 32), kBackdrop);
}

}  // namespace
}  // namespace lark
