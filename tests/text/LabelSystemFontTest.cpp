// System-font labels on the headless GL context: the size a label gives
// before it is drawn is its size once drawn, and its texture holds what it
// draws of it; a label changed many times, its size asked after each change
// as a widget does, draws its text once, at its first visit, and again only
// after the next change; it shows what a label made with its final settings
// shows, the device's bitmap as it is; a text in a box larger than its
// letters keeps a texture of the letters and shows exactly what the box's
// whole bitmap shows; its faces are opened once for many labels and go
// with the director's purge and the font atlases'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lark/platform/ios/Device.h"
#include "lark/platform/ios/DeviceTextRenderer.h"
#include "lark/platform/ios/SystemFontFaceCache.h"
#include "lark/renderer/Texture2D.h"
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
        EXPECT_TRUE(label->getContentSize().equals(measured));
        // The texture holds the part of the label's box the text is drawn
        // in: the whole box where the text has none.
        const Rect drawn(sprite->getPosition(), sprite->getContentSize());
        EXPECT_GE(drawn.getMinX(), 0.0f);
        EXPECT_GE(drawn.getMinY(), 0.0f);
        EXPECT_LE(drawn.getMaxX(), measured.width);
        EXPECT_LE(drawn.getMaxY(), measured.height);
        if (c.dimensions.equals(Size::ZERO)) {
            EXPECT_TRUE(drawn.size.equals(measured));
        }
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

TEST_F(LabelSystemFontTest, ATextInALargerBoxKeepsATextureOfItsLettersAndShowsTheBoxsWholeBitmap) {
    // What the label showed when its texture was the box's whole bitmap: a
    // sprite of that bitmap where the label is, under one of the shadow's
    // colours and offset.
    const auto wholeBitmap = [](Label* label, const Size& shadowOffset, const Color4B* shadow) {
        Node* shown = Node::create();
        shown->setPosition(label->getPosition());
        shown->setScale(label->getScaleX());
        const FontDefinition definition = label->getFontDefinition();
        const std::string text = label->getString();
        const auto spriteOf = [&](const FontDefinition& drawn, const Vec2& at) {
            auto* texture = new Texture2D();
            EXPECT_TRUE(texture->initWithString(text.c_str(), drawn));
            Sprite* sprite = Sprite::createWithTexture(texture);
            texture->release();
            sprite->setAnchorPoint(Vec2::ZERO);
            sprite->setPosition(at);
            shown->addChild(sprite);
        };
        if (shadow != nullptr) {
            FontDefinition shadowed = definition;
            shadowed._fontFillColor = Color3B(shadow->r, shadow->g, shadow->b);
            shadowed._fontAlpha = shadow->a;
            shadowed._strokeColor = shadowed._fontFillColor;
            shadowed._strokeAlpha = shadow->a;
            spriteOf(shadowed, Vec2(shadowOffset.width, shadowOffset.height));
        }
        spriteOf(definition, Vec2::ZERO);
        return shown;
    };
    struct BoxCase {
        const char* name;
        const char* text;
        TextHAlignment horizontal;
        TextVAlignment vertical;
        int outline;
        bool shadow;
        float scale;
    };
    const BoxCase cases[] = {
        {"centred", "g", TextHAlignment::CENTER, TextVAlignment::CENTER, 0, false, 1.0f},
        {"top left", "g", TextHAlignment::LEFT, TextVAlignment::TOP, 0, false, 1.0f},
        {"bottom right", "Wj", TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 0, false, 1.0f},
        {"top right", "Wj", TextHAlignment::RIGHT, TextVAlignment::TOP, 0, false, 1.0f},
        {"bottom left", "Wj", TextHAlignment::LEFT, TextVAlignment::BOTTOM, 0, false, 1.0f},
        {"centred across", "Qy", TextHAlignment::CENTER, TextVAlignment::TOP, 0, false, 1.0f},
        {"outlined", "Hi", TextHAlignment::CENTER, TextVAlignment::CENTER, 2, false, 1.0f},
        {"shadowed", "Hi", TextHAlignment::LEFT, TextVAlignment::CENTER, 0, true, 1.0f},
        {"two lines", "Hi\nyo", TextHAlignment::RIGHT, TextVAlignment::CENTER, 0, false, 1.0f},
        {"scaled", "Wj", TextHAlignment::CENTER, TextVAlignment::BOTTOM, 1, true, 0.77f},
    };
    const Size box(57.0f, 53.0f);
    const Size shadowOffset(2.0f, -3.0f);
    const Color4B shadowColour(0, 0, 255, 200);
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label =
            placed(Label::createWithSystemFont(c.text, "DejaVu Sans", 14, box, c.horizontal, c.vertical));
        label->setTextColor(Color4B(255, 160, 20, 255));
        label->setScale(c.scale);
        if (c.outline > 0) {
            label->enableOutline(Color4B(0, 255, 0, 255), c.outline);
        }
        if (c.shadow) {
            label->enableShadow(shadowColour, shadowOffset, 0);
        }
        const test::PixelRect shown = draw(label);
        EXPECT_TRUE(label->getContentSize().equals(box));
        Sprite* sprite = label->getTextSprite();
        ASSERT_NE(sprite, nullptr);
        // A texture of the letters and a pixel of border around them.
        EXPECT_LT(sprite->getTexture()->getPixelsWide(), 40);
        EXPECT_LT(sprite->getTexture()->getPixelsHigh(), 40);

        const test::PixelRect expected =
            draw(wholeBitmap(label, shadowOffset, c.shadow ? &shadowColour : nullptr));
        int inked = 0;
        int largestDifference = 0;
        for (int y = 0; y < kSurfaceSize; ++y) {
            for (int x = 0; x < kSurfaceSize; ++x) {
                const Color4B a = shown.at(x, y);
                const Color4B b = expected.at(x, y);
                inked += a.r + a.g + a.b > 0 ? 1 : 0;
                for (const int difference : {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}) {
                    largestDifference = std::max(largestDifference, std::abs(difference));
                }
            }
        }
        EXPECT_GT(inked, 10);
        // The same texels where the drawing is not scaled; scaled, the
        // filter reads the same texels at coordinates computed from other
        // corners.
        EXPECT_LE(largestDifference, c.scale == 1.0f ? 0 : 1);
    }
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
