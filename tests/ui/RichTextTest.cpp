// Rich text: rows by words and by characters with exact widths (every
// character of DejaVu Sans Mono has one advance), row placement, links,
// colours, and runs that could never be placed under the plain rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lark/base/Log.h"
#include "lark/platform/standin/AppServices.h"
#include "lark/scene/Sprite.h"
#include "lark/text/Label.h"
#include "lark/ui/RichText.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/ui/TextEntryTestSupport.h"

namespace lark {
namespace test {
namespace {

// Measures the test font once per test, so that rows can be stated in characters instead of
// pixels. run() must keep the same font and size as SetUp; otherwise advance and lineHeight no
// longer describe the labels being laid out and the exact widths below fail.
class RichTextTest : public TextEntryGLTest {
protected:
    // The advance and line height of one character at size 20.
    void SetUp() override {
        TextEntryGLTest::SetUp();
        // A skip or a fatal failure in the base class returns only from the base's own SetUp, so
        // it has to be asked for here before labels are made.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        Label* one = Label::createWithTTF("a", kTextEntryMonoFont, 20.0f);
        ASSERT_NE(one, nullptr);
        advance = one->getContentSize().width;
        lineHeight = one->getContentSize().height;
        Label* two = Label::createWithTTF("ab", kTextEntryMonoFont, 20.0f);
        // Two characters must be exactly twice as wide as one. All widths given as a multiple of
        // advance rest on this, so a font with kerning or uneven advances is caught here first.
        ASSERT_FLOAT_EQ(two->getContentSize().width, 2.0f * advance);
    }

    // Wrap mode 0 splits by words and 1 by characters. The width may be zero, negative or NaN and
    // is passed on as it is. The height of 100 is only a starting value: formatText replaces it
    // with the height of the rows.
    ui::RichText* wrapped(float widthInCharacters, int wrapMode) {
        ui::RichText* rich = ui::RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(widthInCharacters * advance, 100.0f));
        rich->setWrapMode(static_cast<ui::RichText::WrapMode>(wrapMode));
        return rich;
    }

    static ui::RichElementText* run(const std::string& text, uint32_t flags = 0,
                                    const std::string& url = "") {
        return ui::RichElementText::create(0, Color3B(255, 255, 255), 255, text, kTextEntryMonoFont, 20.0f,
                                           flags, url);
    }

    // The strings of the formatted labels, one text per row ("|" between
    // labels of one row), top row first. Every row starts at x 0.
    static std::vector<std::string> rowsOf(ui::RichText* rich) {
        std::vector<std::string> rows;
        for (Node* renderer : rich->getRenderers()) {
            auto* label = dynamic_cast<Label*>(renderer);
            const std::string text = label != nullptr ? label->getString() : std::string("<node>");
            // A new row is recognised only by a renderer at x 0, so two renderers at x 0 count as
            // two rows even if they share one, as would happen behind an empty label. Keep this in
            // mind when adding cases with empty pieces.
            if (rows.empty() || renderer->getPosition().x == 0.0f) {
                rows.push_back(text);
            } else {
                rows.back() += "|" + text;
            }
        }
        return rows;
    }

    float advance = 0.0f;
    float lineHeight = 0.0f;
};

struct RowCase {
    const char* name;
    const char* text;
    float widthInCharacters;
    int wrapMode;
    std::vector<std::string> rows;
};

TEST_F(RichTextTest, RowsSplitByWordsAndCharactersAtExactWidths) {
    // At width 5, "abc defg" loses its space at the split, while the "-" of "abc-defgh" is kept
    // and starts a row. Twelve characters in character mode give 5, 5 and 2. A piece forced onto a
    // row too narrow for it leaves an empty remainder, which is the "" at the end of those cases.
    const std::vector<RowCase> cases = {
        {"run filling the row stays", "abcde", 5.0f, 0, {"abcde"}},
        {"two words split at the dropped space", "abc defg", 5.0f, 0, {"abc", "defg"}},
        {"word wider than an empty row placed whole", "abcdefgh", 5.0f, 0, {"abcdefgh", ""}},
        {"character mode cuts at the last fitting one", "abcdefgh", 5.0f, 1, {"abcde", "fgh"}},
        {"character mode, three rows", "abcdefghijkl", 5.0f, 1, {"abcde", "fghij", "kl"}},
        {"break character other than space starts the next row", "abc-defgh", 5.0f, 0, {"abc", "-", "defgh"}},
        // Runs no row could take under the plain rules.
        {"character wider than the row", "abc", 0.5f, 1, {"a", "b", "c", ""}},
        {"zero-wide row, run starting with a break", "-ab", 0.0f, 0, {"-", "ab", ""}},
        {"zero-wide row, character mode", "xy", 0.0f, 1, {"x", "y", ""}},
        // Widths no row has: laid out as a zero-wide row.
        {"negative row width, character mode", "xy", -1.0f, 1, {"x", "y", ""}},
        {"negative row width, run starting with a break", "-ab", -1.0f, 0, {"-", "ab", ""}},
        {"NaN row width", "xy", std::nanf(""), 1, {"x", "y", ""}},
    };
    for (const RowCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The width is multiplied by the advance, which keeps -1 negative and NaN a NaN, so both
        // reach the layout as such.
        ui::RichText* rich = wrapped(row.widthInCharacters, row.wrapMode);
        rich->pushBackElement(run(row.text));
        rich->formatText();
        EXPECT_EQ(rowsOf(rich), row.rows);
    }
}

TEST_F(RichTextTest, WordOnRowWithOtherContentMovesWhole) {
    ui::RichText* rich = wrapped(5.0f, 0);
    rich->pushBackElement(run("ab"));
    // "ab" leaves room for 3 of 5 characters. The six of "cdefgh" have no place to break, so they
    // move to the next row and stay whole there, although that row is too narrow as well.
    rich->pushBackElement(run("cdefgh"));
    rich->formatText();
    EXPECT_EQ(rowsOf(rich), (std::vector<std::string>{"ab", "cdefgh", ""}));
}

TEST_F(RichTextTest, LongRunInNarrowBoxLaysOutWithoutRecursion) {
    // Each row takes exactly one character, so the run is cut 10000 times; a layout that called
    // itself for each remainder would go as deep. As every character fits its row, there is no
    // empty row at the end, unlike at width 0.5.
    ui::RichText* rich = wrapped(1.0f, 1);
    rich->pushBackElement(run(std::string(10000, 'x')));
    rich->formatText();
    EXPECT_EQ(rich->getRenderers().size(), 10000u);
    EXPECT_FLOAT_EQ(rich->getContentSize().height, 10000.0f * lineHeight);
}

TEST_F(RichTextTest, RowsAreBottomAlignedWithExtraHeightAndVerticalSpaceCounted) {
    ui::RichText* rich = wrapped(5.0f, 0);
    rich->setZRLineHeight(6);
    rich->setVerticalSpace(4.0f);
    rich->pushBackElement(run("abc defg"));
    rich->formatText();
    // The distance between rows: the text plus both gaps. With a line height of 24 it would be 34,
    // making the widget 68 high, with the upper row at 34 and the lower one at 0.
    const float rowPitch = lineHeight + 6.0f + 4.0f;
    ASSERT_EQ(rich->getRenderers().size(), 2u);
    EXPECT_FLOAT_EQ(rich->getContentSize().height, 2.0f * rowPitch);
    EXPECT_FLOAT_EQ(rich->getRenderers().at(0)->getPosition().y, rowPitch);
    EXPECT_FLOAT_EQ(rich->getRenderers().at(1)->getPosition().y, 0.0f);
}

TEST_F(RichTextTest, EmptyTextAndTrailingNewLineRowsAreTheExtraHeight) {
    ui::RichText* empty = wrapped(5.0f, 0);
    empty->setZRLineHeight(7);
    empty->formatText();
    EXPECT_FLOAT_EQ(empty->getContentSize().width, 5.0f * advance);
    // With no elements at all, the height is the extra line height alone.
    EXPECT_FLOAT_EQ(empty->getContentSize().height, 7.0f);

    ui::RichText* rich = wrapped(5.0f, 0);
    rich->setZRLineHeight(7);
    rich->pushBackElement(run("ab"));
    rich->pushBackElement(ui::RichElementNewLine::create(0, Color3B(255, 255, 255), 255));
    rich->formatText();
    // The first row is the text plus 7. The new line opens a second row with nothing on it, which
    // adds only the other 7.
    EXPECT_FLOAT_EQ(rich->getContentSize().height, lineHeight + 7.0f + 7.0f);
}

TEST_F(RichTextTest, CustomWidthIsTheUsedWidthUntilAnyWrap) {
    ui::RichText* rich = wrapped(10.0f, 0);
    rich->pushBackElement(run("abc"));
    rich->formatText();
    EXPECT_FLOAT_EQ(rich->getCustomWidth(), 3.0f * advance);
    // 3 and 11 characters make 14, more than the 10 of a row, so this run forces a wrap and the
    // full width is reported.
    rich->pushBackElement(run("defghijklmn"));
    rich->formatText();
    EXPECT_FLOAT_EQ(rich->getCustomWidth(), 10.0f * advance);
    rich->removeElement(1);
    rich->formatText();
    // Only "abc" is left and would fit again, but a wrap once seen is remembered: the width does
    // not go back to 3 characters.
    EXPECT_FLOAT_EQ(rich->getCustomWidth(), 10.0f * advance);
}

TEST_F(RichTextTest, IndicesOutsideTheListAreRefused) {
    ui::RichText* rich = wrapped(10.0f, 0);
    rich->pushBackElement(run("a"));
    rich->insertElement(run("b"), 5);
    rich->insertElement(run("c"), -1);
    rich->removeElement(3);
    rich->removeElement(-2);
    EXPECT_EQ(rich->getElements().size(), 1u);
    // An index equal to the size is still valid and appends. With index 0 after it, the order
    // becomes y, a, z.
    rich->insertElement(run("z"), 1);
    rich->insertElement(run("y"), 0);
    ASSERT_EQ(rich->getElements().size(), 3u);
    EXPECT_EQ(static_cast<ui::RichElementText*>(rich->getElements().at(0))->getText(), "y");
}

TEST_F(RichTextTest, CustomNodeWithAParentIsSkipped) {
    Node* adopted = Node::create();
    adopted->setContentSize(Size(10.0f, 10.0f));
    // The parent has to be set before formatText runs. A node can have only one parent, so the
    // widget must leave this one in the scene and lay out just the free one.
    scene->addChild(adopted);
    Node* free = Node::create();
    free->setContentSize(Size(10.0f, 10.0f));
    ui::RichText* rich = wrapped(10.0f, 0);
    rich->pushBackElement(ui::RichElementCustomNode::create(0, Color3B(255, 255, 255), 255, adopted));
    rich->pushBackElement(ui::RichElementCustomNode::create(0, Color3B(255, 255, 255), 255, free));
    rich->formatText();
    ASSERT_EQ(rich->getRenderers().size(), 1u);
    EXPECT_EQ(rich->getRenderers().at(0), free);
    EXPECT_EQ(adopted->getParent(), scene);
}

TEST_F(RichTextTest, FormattingTwiceWithoutAChangeWorksOnce) {
    ui::RichText* rich = wrapped(10.0f, 0);
    rich->pushBackElement(run("abc"));
    rich->formatText();
    Node* first = rich->getRenderers().at(0);
    rich->formatText();
    // Comparing the node itself, not its text, shows that the second call kept the label instead
    // of building an equal one.
    EXPECT_EQ(rich->getRenderers().at(0), first);
}

TEST_F(RichTextTest, ColourStrings) {
    struct ColourCase {
        const char* text;
        Color3B expected;
    };
    // Three digits are doubled: "#f0a" is ff, 00, aa, so 255, 0, 170. Of eight digits the last
    // two, the alpha, are dropped. A missing "#" or a wrong length gives white, while digits that
    // are not hexadecimal read as 0 and give black here.
    const std::vector<ColourCase> cases = {
        {"#f0a", Color3B(255, 0, 170)},    {"#ff000080", Color3B(255, 0, 0)}, {"red", Color3B(255, 255, 255)},
        {"#00ff7f", Color3B(0, 255, 127)}, {"#zz00gg", Color3B(0, 0, 0)},     {"#z0g", Color3B(0, 0, 0)},
        {"", Color3B(255, 255, 255)},      {"#1", Color3B(255, 255, 255)},
    };
    for (const ColourCase& colour : cases) {
        SCOPED_TRACE(colour.text);
        EXPECT_EQ(ui::RichText::color3BWithString(colour.text), colour.expected);
    }
    EXPECT_EQ(ui::RichText::stringWithColor3B(Color3B(255, 0, 170)), "#ff00aa");
    // Each channel is padded to two lower-case digits, so 4 becomes "04".
    EXPECT_EQ(ui::RichText::stringWithColor4B(Color4B(1, 2, 3, 4)), "#01020304");
}

TEST_F(RichTextTest, UnderlineOffLeavesStrikeThrough) {
    ui::RichText* rich = ui::RichText::create();
    rich->setAnchorTextDel(true);
    // Strike-through is on before underline goes off, so clearing more than the underline would
    // show.
    rich->setAnchorTextUnderline(false);
    EXPECT_TRUE(rich->isAnchorTextDelEnabled());
    EXPECT_FALSE(rich->isAnchorTextUnderlineEnabled());
}

TEST_F(RichTextTest, LinkCallsTheHandlerOncePerEndedTouchElseThePlatform) {
    ui::RichText* rich = wrapped(10.0f, 0);
    // With the anchor at its lower left corner, the widget starts exactly at (100, 100), and a
    // touch at x 102 falls on the first letter of the link.
    rich->setAnchorPoint(Vec2::ZERO);
    rich->setPosition(Vec2(100.0f, 100.0f));
    std::vector<std::string> opened;
    rich->setOpenUrlHandler([&opened](const std::string& url) { opened.push_back(url); });
    rich->pushBackElement(run("link", ui::RichElementText::URL_FLAG, "https://example.org/a"));
    scene->addChild(rich);
    // There is no explicit formatText here: the step has to lay the text out before touches can
    // find the link.
    step();
    ASSERT_EQ(rich->getRenderers().size(), 1u);
    const float y = 100.0f + rich->getContentSize().height * 0.5f;
    began(102.0f, y);
    ended(102.0f, y);
    // A touch well away from the link must not reach the handler, so one address is expected after
    // two touches.
    began(500.0f, 500.0f);
    ended(500.0f, 500.0f);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a"}));

    auto* services = standin::AppServices::getInstance();
    // The service object is shared, so it is cleared before use and again at the end to keep
    // addresses from leaking between tests.
    services->clearOpenedURLs();
    rich->setOpenUrlHandler(nullptr);
    began(102.0f, y);
    ended(102.0f, y);
    EXPECT_EQ(services->getOpenedURLs(), (std::vector<std::string>{"https://example.org/a"}));
    services->clearOpenedURLs();
}

TEST_F(RichTextTest, ImageWidthScalesTheSpriteAndMissingPicturesTakeNoSpace) {
    ui::RichText* rich = wrapped(40.0f, 0);
    auto* image =
        ui::RichElementImage::create(0, Color3B(255, 255, 255), 255, fixturePath("ui/nine-cells.png"));
    image->setWidth(60);
    // The missing picture comes first on purpose: if it took any width, the sprite after it would
    // not start at x 0.
    rich->pushBackElement(ui::RichElementImage::create(0, Color3B(255, 255, 255), 255, "images/missing.png"));
    rich->pushBackElement(image);
    rich->formatText();
    ASSERT_EQ(rich->getRenderers().size(), 1u);
    Node* sprite = rich->getRenderers().at(0);
    // Only the width is set, so only that axis is scaled: the picture is 30 wide, and 60 / 30
    // gives 2.
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 60.0f);
    EXPECT_FLOAT_EQ(sprite->getPosition().x, 0.0f);
}

TEST_F(RichTextTest, UnwrappedRowsSumTheirWidths) {
    ui::RichText* rich = ui::RichText::create();
    rich->pushBackElement(run("abc"));
    rich->pushBackElement(ui::RichElementNewLine::create(0, Color3B(255, 255, 255), 255));
    rich->pushBackElement(run("de"));
    rich->formatText();
    EXPECT_EQ(rowsOf(rich), (std::vector<std::string>{"abc", "de"}));
    // Without wrapping, the width is the sum of all rows, 3 + 2 characters, not that of the widest
    // row.
    EXPECT_FLOAT_EQ(rich->getContentSize().width, 5.0f * advance);
    EXPECT_FLOAT_EQ(rich->getContentSize().height, 2.0f * lineHeight);
}

// A line feed in a run breaks the row: the text after it, and the next
// element, go on from the left edge of the next row, wrapped or not.
TEST_F(RichTextTest, ALineFeedInARunStartsTheNextRowAtTheLeftEdge) {
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "wrapped" : "unwrapped");
        ui::RichText* rich = wrap ? wrapped(10.0f, 0) : ui::RichText::create();
        rich->pushBackElement(run("abcd\nef"));
        rich->pushBackElement(run("gh"));
        rich->pushBackElement(run("i\n\nj"));
        rich->formatText();
        // "gh" and "i" go on behind "ef" at 2 and 4 characters. The two line feeds after "i" leave
        // an empty row before "j".
        EXPECT_EQ(rowsOf(rich), (std::vector<std::string>{"abcd", "ef|gh|i", "", "j"}));
        const Vector<Node*>& renderers = rich->getRenderers();
        // In order: abcd, ef, gh, i, the empty label, j. The indices below depend on the empty row
        // having a renderer too.
        ASSERT_EQ(renderers.size(), 6u);
        EXPECT_FLOAT_EQ(renderers.at(2)->getPosition().x, 2.0f * advance);
        EXPECT_FLOAT_EQ(renderers.at(3)->getPosition().x, 4.0f * advance);
        EXPECT_LT(renderers.at(5)->getPosition().y, renderers.at(3)->getPosition().y);
    }
}

}  // namespace
}  // namespace test
}  // namespace lark
