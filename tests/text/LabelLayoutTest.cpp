// Label layout with a monospaced TrueType font (every letter advances the
// same): lines, word and letter wrapping, the pen-holding '\b', clamping,
// shrinking and the height that follows the text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/Label.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

constexpr float kSize = 16.0f;

// The tests share one pattern: mono() builds a label and records the letter advance, setters
// change it, and linesOf() or quadsOf() brings the layout up to date before reading it back.
// Expected widths are written as multiples of the advance, so they hold whatever the font's real
// metrics are.
class LabelLayoutTest : public test::TextGLTest {
protected:
    // Sets the fixture's advance as a side effect, so it has to run before a test uses that field.
    // The glyphs are prepared first because the definition of 'a' is then read from the atlas.
    Label* mono(const std::string& text) {
        Label* label = Label::createWithTTF(text, test::kDejaVuSansMono, kSize);
        EXPECT_NE(label, nullptr);
        // The advance and placement every letter of this font shares.
        label->getFontAtlas()->prepareLetterDefinitions(u"abcdefgh");
        FontLetterDefinition definition;
        label->getFontAtlas()->getLetterDefinitionForChar(u'a', definition);
        advance = static_cast<float>(definition.xAdvance);
        return label;
    }

    // Asking for the content size first makes the label carry out a pending layout; without it the
    // records could belong to the previous text. The loop is bounded by the string length, not by
    // the size of the record vector, which can be longer than the current text.
    static std::vector<int> linesOf(Label* label) {
        label->getContentSize();
        std::vector<int> lines;
        for (int i = 0; i < label->getStringLength(); ++i) {
            lines.push_back(label->getLettersInfo().at(static_cast<size_t>(i)).lineIndex);
        }
        return lines;
    }

    // Runs any pending layout before counting, so a test that wants the count as it stood before
    // the layout has to read the atlas directly. Only the first batch node is counted.
    static int64_t quadsOf(Label* label) {
        label->getContentSize();
        return label->getBatchNodes().at(0)->getTextureAtlas()->getTotalQuads();
    }

    // Horizontal pen step of one letter at kSize; zero until mono() has run.
    float advance = 0.0f;
};

TEST_F(LabelLayoutTest, ALineBreakStartsALineAndATrailingOneAnEmptyLine) {
    Label* label = mono("ab\ncd");
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->getLinesWidth(), (std::vector<float>{2 * advance, 2 * advance}));
    // The break at index 2 has a record of its own. It counts as part of the line it ends, but is
    // not valid because nothing is drawn for it.
    EXPECT_EQ(linesOf(label), (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_FALSE(label->getLettersInfo()[2].valid);

    // The empty third line has no width, yet it adds a full line height; the label's width stays
    // that of the widest line, two advances.
    label->setString("ab\ncd\n");
    EXPECT_EQ(label->getStringNumLines(), 3);
    EXPECT_EQ(label->getLinesWidth().back(), 0.0f);
    EXPECT_NEAR(label->getContentSize().height, 3 * label->getLineHeight(), 1e-3);
    EXPECT_EQ(label->getContentSize().width, 2 * advance);
}

TEST_F(LabelLayoutTest, AWordThatDoesNotFitMovesWholeAndTheSpaceStaysBehind) {
    Label* label = mono("abc def");
    // "abc d" would just fill five advances, but the whole word "def" would end at seven, so it
    // moves down. The first line keeps its space and measures four advances, not three.
    label->setMaxLineWidth(5 * advance);
    EXPECT_EQ(linesOf(label), (std::vector<int>{0, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(label->getLinesWidth(), (std::vector<float>{4 * advance, 3 * advance}));
    FontLetterDefinition d;
    label->getFontAtlas()->getLetterDefinitionForChar(u'd', d);
    // Letter 4 is the 'd' that opens the second line. Its pen is back at zero, so only the glyph's
    // own offset remains.
    EXPECT_EQ(label->getLettersInfo()[4].positionX, d.offsetX);
}

TEST_F(LabelLayoutTest, AWordWiderThanTheLineIsSplit) {
    Label* label = mono("abcdefgh");
    FontLetterDefinition e;
    label->getFontAtlas()->getLetterDefinitionForChar(u'e', e);
    // The fifth letter is the first whose image passes 3.5 advances when
    // pens are counted from the second letter.
    ASSERT_GT(e.offsetX + e.width, 0.5f * advance);
    label->setMaxLineWidth(3.5f * advance);
    const std::vector<int> lines = linesOf(label);
    // Three letters take 3 of the 3.5 advances and the fourth opens the next line. Where the rest
    // of the word breaks is deliberately not compared.
    EXPECT_EQ(std::vector<int>(lines.begin(), lines.begin() + 4), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(label->getLinesWidth().at(0), 3 * advance);
}

TEST_F(LabelLayoutTest, LetterWrappingBreaksAtTheLineWidth) {
    Label* label = mono("abcdef");
    label->setMaxLineWidth(2.5f * advance);
    // Lines may now break between any two letters: two take 2 advances, a third would need 3 and
    // exceed 2.5, so six letters give three pairs.
    label->setLineBreakWithoutSpace(true);
    EXPECT_EQ(linesOf(label), (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(label->getStringNumLines(), 3);
}

TEST_F(LabelLayoutTest, ABackspaceHoldsThePenForOneLetter) {
    // The letter after the '\b' takes no room: the next one lands on it.
    Label* label = mono("a\baa");
    label->getContentSize();
    const auto& letters = label->getLettersInfo();
    EXPECT_FALSE(letters[1].valid);
    // The pen goes 0, then one advance for letter 2, and stays there for letter 3. Three drawn
    // letters therefore measure two advances.
    EXPECT_EQ(letters[2].positionX - letters[0].positionX, advance);
    EXPECT_EQ(letters[3].positionX, letters[2].positionX);
    EXPECT_EQ(label->getLinesWidth().at(0), 2 * advance);
}

TEST_F(LabelLayoutTest, ClampHidesLettersWhoseCentreIsOutside) {
    Label* label = mono("abcd");
    label->setOverflow(Label::Overflow::CLAMP);
    label->enableWrap(false);
    // The letter cells are centred near 0.5, 1.5, 2.5 and 3.5 advances, so only the first two fall
    // inside. The height of three font sizes leaves the vertical direction out of it.
    label->setDimensions(2 * advance + 1, 3 * kSize);
    EXPECT_EQ(quadsOf(label), 2);
    // With wrapping the lines fit the width, so nothing is clamped.
    label->enableWrap(true);
    EXPECT_EQ(quadsOf(label), 4);
    EXPECT_GT(label->getStringNumLines(), 1);
}

TEST_F(LabelLayoutTest, ShrinkLowersTheSizeOnePointAtATimeUntilTheTextFits) {
    Label* label = mono("a\nb\nc\nd");
    label->getContentSize();
    // Read before shrinking is switched on, since the label's line height changes with its font
    // size.
    const float lineHeight = label->getLineHeight();
    // Four lines have to fit in the room of 2.5, so the size must fall to about 16 * 2.5 / 4 = 10.
    // The box is ten advances wide, so width is not what forces the shrinking.
    const float height = 2.5f * lineHeight;
    label->setOverflow(Label::Overflow::SHRINK);
    label->setDimensions(10 * advance, height);
    label->getContentSize();
    // A whole size at which the four lines fit, one below a size at which
    // they do not.
    const float found = label->getTTFConfig().fontSize;
    EXPECT_EQ(found, std::floor(found));
    EXPECT_LT(found, kSize);
    EXPECT_LE(label->getTextDesiredHeight(), height);
    // A label one point larger shows that the search stopped at the first size that fits: four of
    // its lines would exceed the box.
    Label* larger = Label::createWithTTF("a", test::kDejaVuSansMono, found + 1);
    EXPECT_GT(4 * larger->getLineHeight(), height);
    // A larger box brings the requested size back.
    label->setDimensions(10 * advance, 10 * lineHeight);
    // The size is searched again during layout, so the layout has to run before the configuration
    // is read.
    label->getContentSize();
    EXPECT_EQ(label->getTTFConfig().fontSize, kSize);
}

TEST_F(LabelLayoutTest, ResizeHeightFollowsTheText) {
    Label* label = mono("abc def ghi");
    label->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    label->setDimensions(200, 50);
    // The height passed to setDimensions() is not kept in this mode: 50 was given and 0 is read
    // back.
    EXPECT_EQ(label->getHeight(), 0.0f);
    EXPECT_EQ(label->getWidth(), 200.0f);
    // Five advances hold "abc " but not "abc def", so each of the three words gets its own line.
    label->setDimensions(5 * advance, 50);
    EXPECT_EQ(label->getStringNumLines(), 3);
    EXPECT_NEAR(label->getContentSize().height, 3 * label->getLineHeight(), 1e-3);
    // The width stays the one that was set, not the four advances of the widest line.
    EXPECT_EQ(label->getContentSize().width, 5 * advance);
}

TEST_F(LabelLayoutTest, AlignmentOffsetsTheLines) {
    Label* label = mono("ab\nabcd");
    label->setHorizontalAlignment(TextHAlignment::RIGHT);
    label->getContentSize();
    // With no dimensions set, the widest line is the reference: "ab" is 4 - 2 = 2 advances short
    // of "abcd". Right alignment shifts it by all of that, centring by half.
    EXPECT_EQ(label->getLinesOffsetX(), (std::vector<float>{2 * advance, 0.0f}));
    label->setHorizontalAlignment(TextHAlignment::CENTER);
    label->getContentSize();
    EXPECT_EQ(label->getLinesOffsetX(), (std::vector<float>{advance, 0.0f}));
}

struct MeasureCase {
    const char* name;
    const char* font;
    const char* text;
    // A plain function pointer, so a case's lambda cannot capture; colours and sizes are written
    // inside it.
    void (*style)(Label*);
};

// The letter layout alone gives the size the full layout gives, for every
// font and effect a caller can choose; the quads wait for the full layout.
TEST_F(LabelLayoutTest, MeasuringGivesTheFullLayoutsSizeWithoutBuildingQuads) {
    const MeasureCase cases[] = {
        {"plain", test::kDejaVuSans, "AV To kerned, text", [](Label*) {}},
        {"mono", test::kDejaVuSansMono, "abc def", [](Label*) {}},
        {"lines", test::kDejaVuSans, "first\nthe longer second\n", [](Label*) {}},
        {"bold", test::kDejaVuSans, "bold words", [](Label* l) { l->enableBold(); }},
        {"italics", test::kDejaVuSans, "slanted", [](Label* l) { l->enableItalics(); }},
        {"outline", test::kDejaVuSans, "outlined",
         [](Label* l) { l->enableOutline(Color4B(255, 0, 0, 255), 2); }},
        {"shadow", test::kDejaVuSans, "shadowed", [](Label* l) { l->enableShadow(); }},
        {"glow", test::kDejaVuSans, "glowing", [](Label* l) { l->enableGlow(Color4B(0, 255, 0, 255)); }},
        {"underline", test::kDejaVuSans, "under", [](Label* l) { l->enableUnderline(); }},
        {"empty", test::kDejaVuSans, "", [](Label*) {}},
        {"system font", "Verdana", "drawn by the system", [](Label*) {}},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Tells font files from system font names by this one name; a case with another system
        // font has to be added to the condition too.
        const bool ttf = std::string(c.font) != "Verdana";
        Label* measured =
            ttf ? Label::createWithTTF("x", c.font, kSize) : Label::createWithSystemFont("x", c.font, kSize);
        Label* full =
            ttf ? Label::createWithTTF("x", c.font, kSize) : Label::createWithSystemFont("x", c.font, kSize);
        ASSERT_NE(measured, nullptr);
        ASSERT_NE(full, nullptr);
        c.style(measured);
        c.style(full);
        // Only this label is laid out with "x" first, so the measurement also has to replace the
        // results of an earlier layout.
        measured->getContentSize();
        measured->setString(c.text);
        full->setString(c.text);
        const Size size = measured->measureContentSize();
        EXPECT_EQ(size.width, full->getContentSize().width);
        EXPECT_EQ(size.height, full->getContentSize().height);
        // Asks the measured label again, now through the full layout, which must not change the
        // width.
        EXPECT_EQ(measured->getContentSize().width, full->getContentSize().width);
    }
}

TEST_F(LabelLayoutTest, MeasuringLeavesTheQuadsToTheFullLayout) {
    Label* label = mono("ab");
    EXPECT_EQ(quadsOf(label), 2);
    label->setString("abcdef");
    EXPECT_EQ(label->measureContentSize().width, 6.0f * advance);
    // Read straight from the atlas, because quadsOf() would run the full layout. The two quads of
    // "ab" are still there although the measured width is already that of six letters.
    EXPECT_EQ(label->getBatchNodes().at(0)->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(quadsOf(label), 6);
}

struct ChangeAfterMeasuring {
    const char* name;
    // Applied alike to the measured label and to the fresh one.
    void (*change)(Label*);
};

// The full layout after a measurement lays the letters out as a label never
// measured does, whatever changed in between.
TEST_F(LabelLayoutTest, TheFullLayoutAfterMeasuringMatchesOneNeverMeasured) {
    const ChangeAfterMeasuring cases[] = {
        {"nothing", [](Label*) {}},
        {"colour", [](Label* l) { l->setColor(Color3B(255, 0, 0)); }},
        {"text", [](Label* l) { l->setString("zy xw vu ts rq po"); }},
        {"dimensions", [](Label* l) { l->setDimensions(50.0f, 0.0f); }},
        {"line spacing", [](Label* l) { l->setLineSpacing(7.0f); }},
        {"kerning", [](Label* l) { l->setAdditionalKerning(3.0f); }},
        {"alignment", [](Label* l) { l->setAlignment(TextHAlignment::RIGHT); }},
        {"content size", [](Label* l) { l->setContentSize(Size(1.0f, 2.0f)); }},
    };
    for (const ChangeAfterMeasuring& c : cases) {
        SCOPED_TRACE(c.name);
        Label* measured = mono("x");
        Label* fresh = mono("x");
        for (Label* label : {measured, fresh}) {
            label->setDimensions(90.0f, 0.0f);
            // Both labels finish a layout of "x" before the text changes, so the measurement below
            // is the only difference between them.
            label->getContentSize();
            label->setString("ab cdef gh\nijk lmnop");
        }
        measured->measureContentSize();
        c.change(measured);
        c.change(fresh);
        // Comes first because it runs the pending full layout on both labels; the line and letter
        // records compared afterwards depend on it.
        EXPECT_EQ(quadsOf(measured), quadsOf(fresh));
        EXPECT_EQ(measured->getContentSize().width, fresh->getContentSize().width);
        EXPECT_EQ(measured->getContentSize().height, fresh->getContentSize().height);
        EXPECT_EQ(measured->getLinesWidth(), fresh->getLinesWidth());
        EXPECT_EQ(measured->getLinesOffsetX(), fresh->getLinesOffsetX());
        // The letter records are kept grown between texts: only the text's own are compared.
        ASSERT_EQ(measured->getStringLength(), fresh->getStringLength());
        for (size_t i = 0; i < static_cast<size_t>(fresh->getStringLength()); ++i) {
            const Label::LetterInfo& got = measured->getLettersInfo()[i];
            const Label::LetterInfo& want = fresh->getLettersInfo()[i];
            EXPECT_EQ(got.valid, want.valid) << i;
            EXPECT_EQ(got.positionX, want.positionX) << i;
            EXPECT_EQ(got.positionY, want.positionY) << i;
            EXPECT_EQ(got.lineIndex, want.lineIndex) << i;
        }
    }
}

}  // namespace
}  // namespace lark
