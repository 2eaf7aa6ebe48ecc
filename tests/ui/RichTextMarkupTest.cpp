// Rich-text markup: the opening tag, styles, links, images, breaks and
// effects read from corpora written by Python's XML helpers, broken markup,
// and markup from other players (deep nesting, many elements, odd values).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/ui/RichText.h"
#include "lark/ui/RichTextMarkup.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/ui/TextEntryTestSupport.h"

namespace lark {
namespace test {
namespace {

using RichTextMarkupTest = TextEntryGLTest;

// Copies the fixture by its byte range rather than as a C string, so a zero byte would not cut the
// text short. The name is a path below ui/markup without its extension: "bad/unclosed" reads
// "ui/markup/bad/unclosed.xml".
std::string markupFixture(const std::string& name) {
    const Bytes bytes = readFixture("ui/markup/" + name + ".xml");
    return std::string(bytes.begin(), bytes.end());
}

// Reads only from the good/ folder; the broken files go through markupFixture directly. The result
// can be null when the parser refuses the text, which the nested_deep check relies on, so other
// callers assert on it first.
ui::RichText* fromMarkup(const std::string& name, const ValueMap& defaults = ValueMap()) {
    return ui::RichText::createWithXML(markupFixture("good/" + name), defaults);
}

// Gives null in two ways. A null widget or an index past the end also records a failure, while an
// element that is not text gives null silently through the cast, so the caller's own null check is
// what reports that case. ADD_FAILURE is used because the ASSERT macros return without a value and
// cannot stand in a function that returns a pointer.
const ui::RichElementText* textAt(ui::RichText* rich, size_t index) {
    if (rich == nullptr || index >= rich->getElements().size()) {
        ADD_FAILURE() << "no element " << index;
        return nullptr;
    }
    return dynamic_cast<const ui::RichElementText*>(rich->getElements().at(index));
}

TEST_F(RichTextMarkupTest, OpeningTagCarriesTheDefaultsEscaped) {
    // A whole size is written without a fraction, 12.0f as "12", while 12.5f below keeps its
    // "12.5".
    EXPECT_EQ(ui::MyXMLVisitor::openingFontTag("Verdana", 12.0f, "#ffffff"),
              "<font face=\"Verdana\" size=\"12\" color=\"#ffffff\">");
    // Covers the five characters XML reserves: ampersand, double quote, both angle brackets and
    // the apostrophe, in the face as well as in the colour.
    EXPECT_EQ(ui::MyXMLVisitor::openingFontTag("A&B \"Sans\" <x>", 12.5f, "#f'0"),
              "<font face=\"A&amp;B &quot;Sans&quot; &lt;x&gt;\" size=\"12.5\" color=\"#f&apos;0\">");

    ValueMap defaults;
    // The face holds characters that would end or break an attribute if they were written raw. It
    // comes back equal only if it is escaped once on the way in and unescaped once on the way out.
    defaults[ui::RichText::KEY_FONT_FACE] = Value("Odd \"Face\" & <Co>");
    ui::RichText* rich = ui::RichText::createWithXML("x", defaults);
    ASSERT_NE(rich, nullptr);
    const ui::RichElementText* run = textAt(rich, 0);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->getFontName(), "Odd \"Face\" & <Co>");
}

TEST_F(RichTextMarkupTest, PlainTextIsOneWhiteRunOfTwelveInTheDefaultFace) {
    ui::RichText* rich = fromMarkup("plain");
    ASSERT_NE(rich, nullptr);
    ASSERT_EQ(rich->getElements().size(), 1u);
    const ui::RichElementText* run = textAt(rich, 0);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->getText(), "Fish & chips <now>");
    EXPECT_EQ(run->getColor(), Color3B(255, 255, 255));
    EXPECT_FLOAT_EQ(run->getFontSize(), 12.0f);
    EXPECT_EQ(run->getFontName(), "Verdana");
    EXPECT_EQ(run->getFlags(), 0u);
    // The fixed size gives formatText a row width of 200 to wrap at; the single renderer below
    // shows that the run fits and is not cut into pieces.
    rich->ignoreContentAdaptWithSize(false);
    rich->setContentSize(Size(200.0f, 10.0f));
    rich->formatText();
    EXPECT_EQ(rich->getRenderers().size(), 1u);
}

// One expected text run. The index counts elements of the whole widget, and the flags are compared
// as a complete set, so a style that leaks in from a neighbour fails as surely as a missing one.
struct RunCase {
    const char* file;
    size_t index;
    const char* text;
    uint32_t flags;
    float size;
    Color3B colour;
};

TEST_F(RichTextMarkupTest, StylesOfRuns) {
    using T = ui::RichElementText;
    const Color3B white(255, 255, 255);
    // Flags add up with nesting: the second run of bold_italic carries both bits, while its first
    // has bold alone. The size cases expect flags of 0, since a change of size sets no style bit.
    const std::vector<RunCase> cases = {
        {"bold_italic", 0, "bold", T::BOLD_FLAG, 12.0f, white},
        {"bold_italic", 1, "both", T::BOLD_FLAG | T::ITALICS_FLAG, 12.0f, white},
        {"small_big", 0, "s", 0, 16.0f, white},
        {"small_big", 1, "b", 0, 25.0f, white},
        {"link", 0, "go", T::URL_FLAG, 12.0f, Color3B(0, 0, 255)},
        {"outline", 0, "o", T::OUTLINE_FLAG, 12.0f, white},
        {"shadow", 0, "s", T::SHADOW_FLAG, 12.0f, white},
        {"glow", 0, "g", T::GLOW_FLAG, 12.0f, white},
        {"unknown_tag", 0, "x", T::BOLD_FLAG, 12.0f, white},
        // Elements that push no style leave the enclosing one in force.
        {"unbalanced", 0, "in", 0, 12.0f, Color3B(255, 0, 0)},
        {"unbalanced", 1, "after", 0, 12.0f, Color3B(255, 0, 0)},
        {"unbalanced", 2, "in2", 0, 12.0f, Color3B(255, 0, 0)},
        {"unbalanced", 3, "after2", 0, 12.0f, Color3B(255, 0, 0)},
    };
    for (const RunCase& expected : cases) {
        // Several cases share a file, so the trace needs the index as well to tell them apart. A
        // null result ends the whole test through ASSERT, while a wrong value lets the remaining
        // cases run.
        SCOPED_TRACE(std::string(expected.file) + " #" + std::to_string(expected.index));
        ui::RichText* rich = fromMarkup(expected.file);
        ASSERT_NE(rich, nullptr);
        const ui::RichElementText* run = textAt(rich, expected.index);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->getText(), expected.text);
        EXPECT_EQ(run->getFlags(), expected.flags);
        EXPECT_FLOAT_EQ(run->getFontSize(), expected.size);
        EXPECT_EQ(run->getColor(), expected.colour);
    }
}

// Attribute values as they stand: empty texts still set their key, numbers
// read from their leading digits, sizes past the int range clamp.
TEST_F(RichTextMarkupTest, AttributeValuesAsTheyStand) {
    // Each case is one inline document whose first element is compared in full, so fields the
    // markup does not mention must show their defaults: no flags, size 12, white and Verdana.
    const struct Case {
        const char* markup;
        const char* text;
        uint32_t flags;
        float size;
        Color3B colour;
        const char* face;
    } cases[] = {
        {"<a href=\"\">x</a>", "x", 0, 12.0f, Color3B(0, 0, 255), "Verdana"},
        {"<font face=\"\">x</font>", "x", 0, 12.0f, Color3B(255, 255, 255), "Verdana"},
        {"<font size=\"20px\" color=\"#00ff00\" face=\"Mono\">x</font>", "x", 0, 20.0f, Color3B(0, 255, 0),
         "Mono"},
        {"<font nothing=\"1\"><b>x</b></font>", "x", ui::RichElementText::BOLD_FLAG, 12.0f,
         Color3B(255, 255, 255), "Verdana"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        // No defaults are passed here. An empty face therefore ends up as Verdana, "20px" gives
        // 20, and an empty href leaves the run blue but without URL_FLAG: the colour comes with
        // the tag, the flag only with a non-empty address.
        ui::RichText* rich = ui::RichText::createWithXML(c.markup);
        ASSERT_NE(rich, nullptr);
        const ui::RichElementText* run = textAt(rich, 0);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->getText(), c.text);
        EXPECT_EQ(run->getFlags(), c.flags);
        EXPECT_FLOAT_EQ(run->getFontSize(), c.size);
        EXPECT_EQ(run->getColor(), c.colour);
        EXPECT_EQ(run->getFontName(), c.face);
    }
    // 99999999999 does not fit a 32-bit int and must stop at its largest value, 2147483647,
    // instead of wrapping to some other number.
    ui::RichText* outline = ui::RichText::createWithXML("<outline size=\"99999999999\">o</outline>");
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(textAt(outline, 0)->getOutlineSize(), 2147483647);
    ui::RichText* shadow = ui::RichText::createWithXML(
        "<shadow color=\"#0000ff\" offsetWidth=\"3\" offsetHeight=\"-4.5\" blurRadius=\"5\">s</shadow>");
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(textAt(shadow, 0)->getShadowColor(), Color3B(0, 0, 255));
    // Offsets are read as floats, with sign and fraction kept: "-4.5" stays -4.5.
    EXPECT_FLOAT_EQ(textAt(shadow, 0)->getShadowOffset().width, 3.0f);
    EXPECT_FLOAT_EQ(textAt(shadow, 0)->getShadowOffset().height, -4.5f);
    EXPECT_EQ(textAt(shadow, 0)->getShadowBlurRadius(), 5);
    // A name twice in one element is no XML.
    EXPECT_EQ(ui::RichText::createWithXML("<font size=\"1\" size=\"2\">x</font>"), nullptr);
}

// StylesOfRuns checks only the flags of these three files; the values that go with each flag are
// checked here.
TEST_F(RichTextMarkupTest, EffectParameters) {
    ui::RichText* outline = fromMarkup("outline");
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(textAt(outline, 0)->getOutlineColor(), Color3B(255, 0, 0));
    EXPECT_EQ(textAt(outline, 0)->getOutlineSize(), 2);

    ui::RichText* shadow = fromMarkup("shadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(textAt(shadow, 0)->getShadowColor(), Color3B(0, 0, 0));
    EXPECT_FLOAT_EQ(textAt(shadow, 0)->getShadowOffset().width, 0.0f);
    EXPECT_FLOAT_EQ(textAt(shadow, 0)->getShadowOffset().height, 0.0f);

    ui::RichText* glow = fromMarkup("glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(textAt(glow, 0)->getGlowColor(), Color3B(0, 255, 0));
}

TEST_F(RichTextMarkupTest, LinkKeepsItsTextAndReachesOnlyTheHandler) {
    ui::RichText* rich = fromMarkup("link");
    ASSERT_NE(rich, nullptr);
    // The address must arrive with its ampersand and quotes decoded, not as the entities that XML
    // needs for them.
    EXPECT_EQ(textAt(rich, 0)->getUrl(), "https://example.org/?a=1&b=\"2\"");
    ui::RichText* strange = fromMarkup("strange_link");
    ASSERT_NE(strange, nullptr);
    std::vector<std::string> opened;
    // The handler has to be set before openUrl, because without one the address goes to the
    // platform. It captures the local vector by reference, which therefore has to outlive the
    // calls.
    strange->setOpenUrlHandler([&opened](const std::string& url) { opened.push_back(url); });
    strange->openUrl(textAt(strange, 0)->getUrl());
    // Comparing the whole vector also catches a second call. The string arrives exactly as the
    // markup gave it, whatever its scheme.
    EXPECT_EQ(opened, (std::vector<std::string>{"javascript:alert(1); rm -rf /"}));
}

TEST_F(RichTextMarkupTest, ImagesAndBreaks) {
    ui::RichText* image = fromMarkup("image");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getElements().size(), 1u);
    auto* picture = dynamic_cast<ui::RichElementImage*>(image->getElements().at(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getFilePath(), "pictures/face.png");
    EXPECT_EQ(picture->getWidth(), 40);
    // -1 stands for a side without a size of its own. The negative fixture below must end in the
    // same value for both sides.
    EXPECT_EQ(picture->getHeight(), -1);

    ui::RichText* negative = fromMarkup("image_negative");
    ASSERT_NE(negative, nullptr);
    auto* natural = dynamic_cast<ui::RichElementImage*>(negative->getElements().at(0));
    ASSERT_NE(natural, nullptr);
    EXPECT_EQ(natural->getWidth(), -1);
    EXPECT_EQ(natural->getHeight(), -1);

    ui::RichText* noSource = fromMarkup("image_no_src");
    ASSERT_NE(noSource, nullptr);
    // An image without a source is dropped, but the document around it is still accepted: the
    // widget is there and its list is empty.
    EXPECT_TRUE(noSource->getElements().empty());

    ui::RichText* lineBreak = fromMarkup("line_break");
    ASSERT_NE(lineBreak, nullptr);
    // The break counts as an element but draws nothing, so three elements give only two renderers
    // after formatText.
    ASSERT_EQ(lineBreak->getElements().size(), 3u);
    EXPECT_TRUE(lineBreak->getElements().at(1)->equalType(ui::RichElement::Type::NEWLINE));
    lineBreak->ignoreContentAdaptWithSize(false);
    lineBreak->setContentSize(Size(300.0f, 10.0f));
    lineBreak->formatText();
    ASSERT_EQ(lineBreak->getRenderers().size(), 2u);
    // y grows upwards, so the first row must have the larger value.
    EXPECT_GT(lineBreak->getRenderers().at(0)->getPosition().y,
              lineBreak->getRenderers().at(1)->getPosition().y);
}

TEST_F(RichTextMarkupTest, MalformedMarkupGivesNull) {
    // Each file is refused as a whole: the result is null, not a widget holding whatever came
    // before the error.
    for (const char* name :
         {"unclosed", "crossed", "attribute_without_value", "open_attribute", "stray_close"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ui::RichText::createWithXML(markupFixture(std::string("bad/") + name)), nullptr);
    }
}

TEST_F(RichTextMarkupTest, MarkupFromOtherPlayers) {
    // Nesting deeper than the parser takes is refused as a whole.
    EXPECT_EQ(fromMarkup("nested_deep"), nullptr);

    ui::RichText* many = fromMarkup("many");
    ASSERT_NE(many, nullptr);
    // No element may be dropped or merged, however many there are. Only parsing is tried here; the
    // layout of long content is covered by the tests of rows.
    EXPECT_EQ(many->getElements().size(), 100000u);

    ui::RichText* huge = fromMarkup("huge_size");
    ASSERT_NE(huge, nullptr);
    huge->ignoreContentAdaptWithSize(false);
    huge->setContentSize(Size(300.0f, 10.0f));
    // Only the outcome matters here: the layout must come to an end with an extreme font size and
    // still produce something.
    huge->formatText();
    EXPECT_FALSE(huge->getRenderers().empty());
}

}  // namespace
}  // namespace test
}  // namespace lark
