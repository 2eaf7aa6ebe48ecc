// The text widgets: Text's defaults, font kinds, glow, fitting and the
// pressed growth; the character map's start character (0 for an empty
// text, read unsigned); the bitmap-font text stretched to its size and
// showing nothing after resetRender; clones; hostile fonts; a system-font
// text drawn once for the changes before it is shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/platform/ios/DeviceTextRenderer.h"
#include "lark/scene/Sprite.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/Label.h"
#include "lark/ui/Text.h"
#include "lark/ui/TextAtlas.h"
#include "lark/ui/TextBMFont.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/ControlTestSupport.h"

namespace lark {
namespace {

using ui::Text;
using ui::TextAtlas;
using ui::TextBMFont;

constexpr const char* kTextFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextWidgetsTest : public test::ControlGLTest {
protected:
    // The digits map: 16 x 32 cells, ten a row.
    TextAtlas* digits(const std::string& text, const std::string& start) {
        return TextAtlas::create(text, test::fixturePath("charmap/digits.png"), 16, 32, start);
    }
};

TEST_F(TextWidgetsTest, ANewTextHasTheDocumentedDefaults) {
    Text* text = Text::create();
    EXPECT_EQ(text->getFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(text->getFontSize(), 10.0f);
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM_FONT);
    EXPECT_EQ(text->getString(), "");
    EXPECT_EQ(text->getDescription(), "Label");
}

TEST_F(TextWidgetsTest, AnExistingFileSelectsTrueTypeAndAnotherNameTheSystemFont) {
    Text* text = Text::create("Hello", kTextFont, 20.0f);
    EXPECT_EQ(text->getType(), Text::Type::TTF_FILE);
    EXPECT_EQ(text->getLabelRenderer()->getTTFConfig().fontFilePath, kTextFont);
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getTTFConfig().fontSize, 20.0f);
    EXPECT_EQ(text->getContentSize(), text->getLabelRenderer()->getContentSize());
    EXPECT_GT(text->getContentSize().width, 20.0f);

    // Glow needs TrueType.
    text->enableGlow(Color4B(255, 0, 0, 255));
    EXPECT_EQ(text->getLabelEffectType(), LabelEffect::GLOW);
    Text* system = Text::create("Hello", "Helvetica", 20.0f);
    EXPECT_EQ(system->getType(), Text::Type::SYSTEM_FONT);
    system->enableGlow(Color4B(255, 0, 0, 255));
    EXPECT_EQ(system->getLabelEffectType(), LabelEffect::NORMAL);

    text->setFontName("Helvetica");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM_FONT);
    EXPECT_EQ(text->getLabelRenderer()->getSystemFontName(), "Helvetica");
}

// The size a file font was given stays the text's size on a system font:
// the label draws at what getFontSize reports, as tall as a text made with
// that system font and size.
TEST_F(TextWidgetsTest, ASystemFontGivenAfterAFileFontKeepsTheTextsSize) {
    Text* text = Text::create("Hello", kTextFont, 48.0f);
    text->setFontName("DejaVu Sans");
    EXPECT_FLOAT_EQ(text->getFontSize(), 48.0f);
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getSystemFontSize(), 48.0f);
    Text* made = Text::create("Hello", "DejaVu Sans", 48.0f);
    EXPECT_FLOAT_EQ(text->getContentSize().height, made->getContentSize().height);
    EXPECT_GT(text->getContentSize().height, 40.0f);
}

// A text whose label's normal scales a test sets.
class ScaledText : public Text {
public:
    static ScaledText* create() { return createAutoreleased<ScaledText>(); }
    void setNormalScales(float x, float y) {
        _normalScaleValueX = x;
        _normalScaleValueY = y;
        _labelRenderer->setScaleX(x);
        _labelRenderer->setScaleY(y);
    }
};

TEST_F(TextWidgetsTest, PressedScalesTwoAndOneBecomeTwoAndAHalfAndOneAndAHalf) {
    ScaledText* text = ScaledText::create();
    text->setFontName(kTextFont);
    text->setFontSize(20.0f);
    text->setString("Hi");
    text->visit();
    text->setNormalScales(2.0f, 1.0f);
    text->setTouchScaleChangeEnabled(true);
    text->setTouchEnabled(true);
    text->setAnchorPoint(Vec2::ZERO);
    text->setPosition(Vec2(100.0f, 100.0f));
    scene->addChild(text);
    began(102.0f, 102.0f);
    EXPECT_NEAR(text->getLabelRenderer()->getScaleX(), 2.5f, 1e-4);
    EXPECT_NEAR(text->getLabelRenderer()->getScaleY(), 1.5f, 1e-4);
    ended(102.0f, 102.0f);
    EXPECT_NEAR(text->getLabelRenderer()->getScaleX(), 2.0f, 1e-4);
}

TEST_F(TextWidgetsTest, AnEmptyTextKeepingItsSizeLeavesTheLabelAlone) {
    Text* text = Text::create();
    text->ignoreContentAdaptWithSize(false);
    text->getLabelRenderer()->setPosition(Vec2(7.0f, 8.0f));
    text->setContentSize(Size(50.0f, 20.0f));
    text->visit();
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), 1.0f);
    EXPECT_EQ(text->getLabelRenderer()->getPosition(), Vec2(7.0f, 8.0f));
}

TEST_F(TextWidgetsTest, ATextKeepingItsSizeDrawsItsLettersOnlyOnceFitted) {
    // Letters at size 0 cannot be drawn, and the label says so when it
    // draws them: a text that follows its label draws at each setter, one
    // that keeps its own size leaves the label alone until it is fitted.
    test::LogCapture log;
    Text* following = Text::create();
    following->setFontSize(0.0f);
    following->setString("abc");
    EXPECT_TRUE(log.contains("cannot be rendered"));

    test::LogCapture keptLog;
    Text* kept = Text::create();
    kept->ignoreContentAdaptWithSize(false);
    kept->setContentSize(Size(40.0f, 20.0f));
    kept->setFontSize(0.0f);
    kept->setString("abc");
    kept->setFontName("Nowhere Sans");
    EXPECT_FALSE(keptLog.contains("cannot be rendered"));
    EXPECT_TRUE(kept->getContentSize().equals(Size(40.0f, 20.0f)));
    kept->ignoreContentAdaptWithSize(true);
    EXPECT_TRUE(keptLog.contains("cannot be rendered"));
    EXPECT_TRUE(kept->getContentSize().equals(Size::ZERO));
}

TEST_F(TextWidgetsTest, ASystemFontTextGivenItsFontSizeAndAreaDrawsOnceWhenShown) {
    const uint64_t before = DeviceTextRenderer::renderCount();
    Text* text = Text::create("Hello", "Thonburi", 12.0f);
    text->setFontName("DejaVu Sans");
    text->setFontSize(18.0f);
    text->setString("Hello again");
    text->enableOutline(Color4B(0, 0, 255, 255), 1);
    const Size size = text->getContentSize();
    EXPECT_EQ(DeviceTextRenderer::renderCount(), before);
    EXPECT_GT(size.width, 0.0f);

    text->visit();
    EXPECT_EQ(DeviceTextRenderer::renderCount(), before + 1);
    Sprite* sprite = text->getLabelRenderer()->getTextSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(size));
    text->visit();
    EXPECT_EQ(DeviceTextRenderer::renderCount(), before + 1);
}

TEST_F(TextWidgetsTest, ATextCloneHasTheModelsFontTextAndEffects) {
    Text* text = Text::create("Copy", kTextFont, 18.0f);
    text->setTextColor(Color4B(10, 20, 30, 255));
    text->enableOutline(Color4B(0, 0, 255, 255), 2);
    text->enableShadow(Color4B(0, 0, 0, 255), Size(3.0f, -3.0f), 0);
    auto* copy = dynamic_cast<Text*>(text->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "Copy");
    EXPECT_EQ(copy->getType(), Text::Type::TTF_FILE);
    EXPECT_FLOAT_EQ(copy->getFontSize(), 18.0f);
    EXPECT_EQ(copy->getTextColor(), Color4B(10, 20, 30, 255));
    EXPECT_EQ(copy->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(copy->getOutlineSize(), 2);
    EXPECT_EQ(copy->getEffectColor(), Color4B(0, 0, 255, 255));
    EXPECT_TRUE(copy->isShadowEnabled());
    EXPECT_EQ(copy->getShadowOffset(), Size(3.0f, -3.0f));
}

// The glyph atlases a script call left waiting for the frame's drain: each
// one built and dropped on the way.
size_t atlasesLetGo() {
    size_t count = 0;
    for (Ref* object : PoolManager::getInstance()->getFramePool()->getObjects()) {
        count += dynamic_cast<FontAtlas*>(object) != nullptr ? 1 : 0;
    }
    return count;
}

// A TrueType text builds its glyph atlas once, at the size it is made with
// (or cloned at), never first at the default size on the way.
TEST_F(TextWidgetsTest, ATrueTypeTextBuildsOneAtlasAtItsOwnSize) {
    const struct {
        const char* name;
        Text* (*make)();
    } cases[] = {
        {"create", [] { return Text::create("Buy", kTextFont, 24.0f); }},
        {"clone", [] { return dynamic_cast<Text*>(Text::create("Sell", kTextFont, 30.0f)->clone()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PoolManager::getInstance()->drain();
        Ref::holdDeletions();
        Text* text = c.make();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(atlasesLetGo(), 0u);
        EXPECT_GE(text->getLabelRenderer()->getTTFConfig().fontSize, 24.0f);
        Ref::endDeletionHold();
        PoolManager::getInstance()->drain();
    }
}

TEST_F(TextWidgetsTest, TheCharacterMapStartsAtTheStartCharactersUnsignedCode) {
    // "0" starts the map at 48: the text "0" is the first cell.
    TextAtlas* fromZero = digits("0", "0");
    EXPECT_EQ(fromZero->getContentSize(), Size(16.0f, 32.0f));
    // No start character: code 0, so "0" (48) lies beyond the 20 cells.
    TextAtlas* fromNothing = digits("0", "");
    EXPECT_FLOAT_EQ(fromNothing->getContentSize().width, 0.0f);
    fromNothing->setString("\x01\x02");
    EXPECT_EQ(fromNothing->getContentSize(), Size(32.0f, 32.0f));
    // A start character above 127: "Ã" begins with the byte 0xC3 (195),
    // and the text U+00C3 is its first cell.
    TextAtlas* high = digits("\xC3\x83", "\xC3\x83");
    EXPECT_EQ(high->getContentSize(), Size(16.0f, 32.0f));
    EXPECT_EQ(high->getRenderFile().file, test::fixturePath("charmap/digits.png"));
    EXPECT_EQ(high->getStringLength(), 1);

    auto* copy = dynamic_cast<TextAtlas*>(fromZero->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "0");
    EXPECT_EQ(copy->getContentSize(), Size(16.0f, 32.0f));
}

TEST_F(TextWidgetsTest, ABitmapFontTextStretchesToItsSizeAndShowsNothingAfterAReset) {
    TextBMFont* text = TextBMFont::create("AB", test::fixturePath("bmfont/ui/a.fnt"));
    const Size natural = text->getContentSize();
    ASSERT_GT(natural.width, 0.0f);
    text->visit();
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), 1.0f);
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(natural.width * 3.0f, natural.height * 2.0f));
    text->visit();
    EXPECT_NEAR(text->getLabelRenderer()->getScaleX(), 3.0f, 1e-4);
    EXPECT_NEAR(text->getLabelRenderer()->getScaleY(), 2.0f, 1e-4);

    text->setAnchorPoint(Vec2::ZERO);
    text->setPosition(Vec2(4.0f, 4.0f));
    startDrawing(128, 128);
    EXPECT_GT(test::countPixels(draw(text), [](const Color4B& c) { return !(c == test::kControlBackdrop); }),
              0);
    text->resetRender();
    EXPECT_EQ(text->getLabelRenderer()->getString(), "");
    EXPECT_EQ(test::countPixels(draw(text), [](const Color4B& c) { return !(c == test::kControlBackdrop); }),
              0);
    // The same text again is ignored by the label's test, not the stored one.
    EXPECT_EQ(text->getString(), "AB");

    TextBMFont* model = TextBMFont::create("BA", test::fixturePath("bmfont/ui/a.fnt"));
    auto* copy = dynamic_cast<TextBMFont*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "BA");
    EXPECT_EQ(copy->getRenderFile().file, test::fixturePath("bmfont/ui/a.fnt"));
    EXPECT_EQ(copy->getContentSize(), model->getContentSize());
}

TEST_F(TextWidgetsTest, HostileFontsAndSizesLeaveEmptyLabelsAndLogLines) {
    test::LogCapture logs;
    Text* text = Text::create("x", "/usr/share/fonts/truetype/dejavu", 12.0f);
    ASSERT_NE(text, nullptr);
    text->setFontName(test::controlImage("normal"));
    text->setFontSize(std::nanf(""));
    EXPECT_FLOAT_EQ(text->getFontSize(), 12.0f);
    // Fonts that do not load leave the labels as the label's failure
    // leaves them, and the file is named (once a process: forgotten here).
    UnloadableFiles::forgetReported();
    TextBMFont* bitmap = TextBMFont::create("x", test::controlImage("normal"));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(logs.contains("cannot read \"" + test::controlImage("normal") + "\""));
    TextAtlas* atlas = TextAtlas::create("12", "no/such/map.png", 0, -3, "0");
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(logs.contains("Label::setCharMap"));
    TextAtlas* cells = digits("12", "0");
    cells->setProperty("12", test::fixturePath("charmap/digits.png"), 0, 32, "0");
    EXPECT_FALSE(logs.lines().empty());
    startDrawing(64, 64);
    draw(text);
    draw(bitmap);
    draw(atlas);
}

}  // namespace
}  // namespace lark
