// System-font labels on the headless GL context: the size a label gives
// before it is drawn is the size of the texture drawn later; a label
// changed many times, its size asked after each change as a widget does,
// draws its text once, at its first visit, and again only after the next
// change; it shows what a label made with its final settings shows, the
// device's bitmap as it is; its faces are opened once for many labels and
// go with the director's purge and the font atlases'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lark/platform/ios/Device.h"
#include "lark/platform/ios/DeviceTextRenderer.h"
#include "lark/platform/ios/SystemFontFaceCache.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/Sprite.h"
#include "lark/text/FontAtlasCache.h"
#include "lark/text/Label.h"
#include "tests/scene/AtlasGLTest.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::kSurfaceSize;

uint64_t renders() {
    return DeviceTextRenderer::renderCount();
}

class LabelSystemFontTest : public test::AtlasGLTest {
protected:
    test::PixelRect draw(Node* node) {
        startDrawing();
        render(node);
        return test::PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);
    }

    static Label* placed(Label* label) {
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(2.0f, 2.0f));
        return label;
    }
};

TEST_F(LabelSystemFontTest, ALabelChangedManyTimesDrawsItsTextOnceAtItsFirstVisit) {
    Label* label = placed(Label::createWithSystemFont("first", "DejaVu Sans", 12));
    const uint64_t before = renders();
    // What a widget whose size follows its label does: a change, its size.
    label->getContentSize();
    label->setString("second");
    label->getContentSize();
    label->setSystemFontSize(16);
    label->getContentSize();
    label->setSystemFontName("DejaVu Serif");
    label->getContentSize();
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->enableShadow(Color4B(0, 0, 255, 255), Size(1.0f, -1.0f), 0);
    label->setDimensions(60.0f, 24.0f);
    EXPECT_TRUE(label->getContentSize().equals(Size(60.0f, 24.0f)));
    EXPECT_EQ(renders(), before);

    draw(label);
    // The text and, in its own colour, the shadow.
    EXPECT_EQ(renders(), before + 2);
    EXPECT_NE(label->getShadowSprite(), nullptr);
    draw(label);
    EXPECT_EQ(renders(), before + 2);

    label->disableEffect(LabelEffect::SHADOW);
    label->setString("third");
    label->getContentSize();
    EXPECT_EQ(renders(), before + 2);
    draw(label);
    EXPECT_EQ(renders(), before + 3);
    EXPECT_EQ(label->getShadowSprite(), nullptr);
}

TEST_F(LabelSystemFontTest, TheSizeGivenBeforeDrawingIsTheDrawnTexturesSize) {
    struct SizeCase {
        const char* name;
        const char* text;
        float fontSize;
        Size dimensions;
        Label::Overflow overflow;
        bool wrap;
        int outline;
    };
    const SizeCase cases[] = {
        {"one word", "Hello", 20.0f, Size::ZERO, Label::Overflow::NONE, true, 0},
        {"two lines", "Hello\nfaces", 13.0f, Size::ZERO, Label::Overflow::NONE, true, 0},
        {"box", "wrapped words in a box", 14.0f, Size(50.0f, 40.0f), Label::Overflow::NONE, true, 0},
        {"shrunk", "shrinks to fit", 30.0f, Size(40.0f, 14.0f), Label::Overflow::SHRINK, true, 0},
        {"clamped on one line", "clamped on one line", 14.0f, Size(30.0f, 10.0f), Label::Overflow::CLAMP,
         false, 0},
        {"outlined", "Outline", 18.0f, Size::ZERO, Label::Overflow::NONE, true, 2},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = Label::createWithSystemFont(c.text, "DejaVu Sans", c.fontSize, c.dimensions);
        label->setOverflow(c.overflow);
        label->enableWrap(c.wrap);
        if (c.outline > 0) {
            label->enableOutline(Color4B(0, 0, 255, 255), c.outline);
        }
        const uint64_t before = renders();
        const Size measured = label->getContentSize();
        EXPECT_EQ(renders(), before);
        ASSERT_GT(measured.width, 0.0f);
        Sprite* sprite = label->getTextSprite();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(renders(), before + 1);
        EXPECT_TRUE(sprite->getContentSize().equals(measured));
        EXPECT_TRUE(label->getContentSize().equals(measured));
    }
}

TEST_F(LabelSystemFontTest, AChangedLabelShowsTheDevicesBitmapOfItsFinalSettings) {
    Label* changed = placed(Label::createWithSystemFont("xx", "Nowhere Sans", 10));
    changed->getContentSize();
    changed->setString("Hi!");
    changed->getContentSize();
    changed->setSystemFontSize(22);
    changed->setSystemFontName("DejaVu Sans");
    changed->setTextColor(Color4B(255, 128, 0, 255));
    changed->getContentSize();
    const test::PixelRect shown = draw(changed);

    Label* direct = placed(Label::createWithSystemFont("Hi!", "DejaVu Sans", 22));
    direct->setTextColor(Color4B(255, 128, 0, 255));
    EXPECT_EQ(draw(direct).bytes(), shown.bytes());

    // The device's own bitmap, its first row at the top, drawn over black
    // (premultiplied) at (2, 2).
    FontDefinition definition = changed->getFontDefinition();
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    const Data bitmap = Device::getTextureDataForText("Hi!", definition, Device::TextAlign::TOP_LEFT, width,
                                                      height, premultiplied);
    ASSERT_FALSE(bitmap.isNull());
    ASSERT_LE(height + 2, kSurfaceSize);
    ASSERT_LE(width + 2, kSurfaceSize);
    int inked = 0;
    int largestDifference = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* source = bitmap.getBytes() + (y * width + x) * 4;
            const Color4B drawn = shown.at(x + 2, 2 + height - 1 - y);
            inked += source[3] > 0 ? 1 : 0;
            for (int channel = 0; channel < 3; ++channel) {
                const int value = channel == 0 ? drawn.r : channel == 1 ? drawn.g : drawn.b;
                largestDifference = std::max(largestDifference, std::abs(value - source[channel]));
            }
        }
    }
    EXPECT_GT(inked, 20);
    EXPECT_LE(largestDifference, 1);
}

TEST_F(LabelSystemFontTest, ManyLabelsOfOneFontOpenItsFaceOnceAndThePurgesLetItGo) {
    SystemFontFaceCache::purge();
    const SystemFontFaceCache::Counts before = SystemFontFaceCache::counts();
    Node* screen = Node::create();
    for (int i = 0; i < 40; ++i) {
        screen->addChild(Label::createWithSystemFont("label " + std::to_string(i), "DejaVu Sans",
                                                     static_cast<float>(8 + i % 9)));
    }
    const uint64_t drawn = renders();
    draw(screen);
    EXPECT_EQ(renders() - drawn, 40u);
    EXPECT_EQ(SystemFontFaceCache::counts().faceOpens - before.faceOpens, 1u);
    EXPECT_EQ(SystemFontFaceCache::counts().libraryStarts - before.libraryStarts, 1u);
    EXPECT_EQ(SystemFontFaceCache::counts().facesKept, 1u);

    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(SystemFontFaceCache::counts().facesKept, 0u);

    Label* another = Label::createWithSystemFont("another", "DejaVu Sans", 12);
    draw(another);
    EXPECT_EQ(SystemFontFaceCache::counts().faceOpens - before.faceOpens, 2u);
    EXPECT_EQ(SystemFontFaceCache::counts().facesKept, 1u);
    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(SystemFontFaceCache::counts().facesKept, 0u);
}

}  // namespace
}  // namespace lark
