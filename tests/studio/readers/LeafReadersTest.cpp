// The readers of the leaf widgets in the JSON and binary forms, read from
// both forms of one generated description: each reader's edge cases, the
// defaults that differ by form side by side, a widget of another class,
// and hostile values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lark/studio/readers/ButtonReader.h"
#include "lark/studio/readers/CheckBoxReader.h"
#include "lark/studio/readers/ImageViewReader.h"
#include "lark/studio/readers/LoadingBarReader.h"
#include "lark/studio/readers/SliderReader.h"
#include "lark/studio/readers/TextAtlasReader.h"
#include "lark/studio/readers/TextBMFontReader.h"
#include "lark/studio/readers/TextFieldReader.h"
#include "lark/studio/readers/TextReader.h"
#include "lark/ui/Button.h"
#include "lark/ui/CheckBox.h"
#include "lark/ui/ImageView.h"
#include "lark/ui/LoadingBar.h"
#include "lark/ui/Slider.h"
#include "lark/ui/Text.h"
#include "lark/ui/TextAtlas.h"
#include "lark/ui/TextBMFont.h"
#include "lark/ui/TextField.h"
#include "tests/studio/readers/ReaderTestSupport.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

using lark::Rect;
using lark::Size;
using lark::test::fixturePath;
using namespace lark::ui;

// Gives the tests one call for each form. Both take an optional widget, so a test can set a value
// first and see whether the reader overwrites it.
class LeafReadersTest : public LeafReaderTest {
protected:
    // The description read by the reader into `widget`, in one form.
    template <typename Kind>
    Kind* json(WidgetReaderProtocol* reader, const std::string& name, Kind* widget = nullptr) {
        // The description lives only as long as this call. The widget is checked after it is gone,
        // so whatever the widget keeps must not point into it.
        DescriptionForms forms("options", name);
        // A fresh widget shows the reader's defaults; one passed in shows what the reader leaves
        // alone.
        if (widget == nullptr) widget = Kind::create();
        reader->applyJsonProperties(widget, forms.json);
        return widget;
    }
    template <typename Kind>
    Kind* binary(WidgetReaderProtocol* reader, const std::string& name, Kind* widget = nullptr) {
        DescriptionForms forms("options", name);
        if (widget == nullptr) widget = Kind::create();
        // The binary form needs the loader and the node to start at; both belong to forms, which
        // outlives the call.
        reader->applyBinaryProperties(widget, &forms.binary, forms.root());
        return widget;
    }
};

// Reads one description in both forms and pins the defaults that differ: the JSON form fills in a
// size of 80 by 80 and insets of 1 by 1, where the binary form leaves the insets at 0.
TEST_F(LeafReadersTest, ImageViewNineSliceByForm) {
    ImageViewReader* reader = ImageViewReader::getInstance();
    ImageView* fromJson = json<ImageView>(reader, "image_nine_slice_defaults");
    EXPECT_TRUE(fromJson->isScale9Enabled());
    EXPECT_TRUE(fromJson->getContentSize().equals(Size(80, 80)));
    EXPECT_TRUE(fromJson->getCapInsets().equals(Rect(0, 0, 1, 1)));
    EXPECT_EQ(fromJson->getRenderFile().file, fixturePath("ui/controls/normal.png"));
    ImageView* fromBinary = binary<ImageView>(reader, "image_nine_slice_defaults");
    EXPECT_TRUE(fromBinary->isScale9Enabled());
    EXPECT_TRUE(fromBinary->getCapInsets().equals(Rect(0, 0, 0, 0)));
    EXPECT_EQ(fromBinary->getRenderFile().file, fixturePath("ui/controls/normal.png"));

    // Without nine-slicing neither form reads a size or cap insets.
    for (ImageView* plain : {json<ImageView>(reader, "image_plain_with_slice_keys"),
                             binary<ImageView>(reader, "image_plain_with_slice_keys")}) {
        // Both views of the loop must pass the same checks, as slicing is off in each.
        EXPECT_FALSE(plain->isScale9Enabled());
        EXPECT_TRUE(plain->getCapInsets().equals(Rect::ZERO));
    }
    // "width" comes last, from the record, whatever "scale9Width" set.
    EXPECT_EQ(binary<ImageView>(reader, "image_slice_width_then_width")->getContentSize().width, 33.0f);
    // An empty or short path loads nothing.
    EXPECT_TRUE(json<ImageView>(reader, "image_empty_path")->getRenderFile().file.empty());
    // The binary side is given the short path, the JSON side above the empty one.
    EXPECT_TRUE(binary<ImageView>(reader, "image_short_path")->getRenderFile().file.empty());
}

// Sets values before reading to tell a default that is written from a key that is skipped, then
// compares the touch size rules of the two forms.
TEST_F(LeafReadersTest, TextFieldDefaultsAndModes) {
    TextFieldReader* reader = TextFieldReader::getInstance();
    TextField* kept = TextField::create();
    // A text that is no default of the reader, so finding it again proves that the placeholder was
    // not written.
    kept->setPlaceHolder("keep");
    json<TextField>(reader, "field_defaults", kept);
    // The default text is pinned letter by letter, so any change of it in the reader shows here,
    // as does one that would alter existing layouts.
    EXPECT_EQ(kept->getString(), "Text Tield");
    EXPECT_EQ(kept->getPlaceHolder(), "keep");
    EXPECT_EQ(kept->getFontSize(), 20);
    // Here the reader puts in its own words, where field_defaults above left the placeholder as it
    // was. The two cases must not be merged into one default.
    EXPECT_EQ(json<TextField>(reader, "field_null_placeholder")->getPlaceHolder(), "input words here");

    for (TextField* field :
         {json<TextField>(reader, "field_options"), binary<TextField>(reader, "field_options")}) {
        EXPECT_EQ(field->getPlaceHolder(), "name");
        EXPECT_EQ(field->getFontSize(), 30);
        EXPECT_TRUE(field->getTouchSize().equals(Size(50, 60)));
        EXPECT_TRUE(field->isMaxLengthEnabled());
        EXPECT_EQ(field->getMaxLength(), 4);
        EXPECT_TRUE(field->isPasswordEnabled());
        EXPECT_STREQ(field->getPasswordStyleText(), "#");
    }
    // The description leaves the length and the mark to the reader, which gives 10 and a star.
    TextField* modes = json<TextField>(reader, "field_mode_defaults");
    EXPECT_EQ(modes->getMaxLength(), 10);
    EXPECT_STREQ(modes->getPasswordStyleText(), "*");

    // Touch size: JSON needs both keys; binary keeps the other dimension.
    TextField* touchJson = TextField::create();
    // Two different sides that also differ from the 50 in the description: JSON must keep 10 by
    // 20, and binary must replace only the width, giving 50 by 20.
    touchJson->setTouchSize(Size(10, 20));
    EXPECT_TRUE(
        json<TextField>(reader, "field_touch_width_only", touchJson)->getTouchSize().equals(Size(10, 20)));
    TextField* touchBinary = TextField::create();
    touchBinary->setTouchSize(Size(10, 20));
    EXPECT_TRUE(binary<TextField>(reader, "field_touch_width_only", touchBinary)
                    ->getTouchSize()
                    .equals(Size(50, 20)));

    // An empty style text leaves the one the field has.
    for (bool fromJson : {true, false}) {
        // A new field for each form, so the second pass cannot pass on what the first one left.
        TextField* field = TextField::create();
        field->setPasswordStyleText("@");
        // The conditional is used as a statement: both branches give the field back, and the
        // result is dropped because the field is already at hand.
        fromJson ? json<TextField>(reader, "field_empty_password_style", field)
                 : binary<TextField>(reader, "field_empty_password_style", field);
        EXPECT_STREQ(field->getPasswordStyleText(), "@");
    }
}

// Covers the defaults, slicing with one side given, slice keys without slicing, and a full
// description that must give the same button in both forms.
TEST_F(LeafReadersTest, ButtonNineSliceTitleAndImages) {
    ButtonReader* reader = ButtonReader::getInstance();
    for (Button* button :
         {json<Button>(reader, "button_defaults"), binary<Button>(reader, "button_defaults")}) {
        EXPECT_EQ(button->getTitleColor(), lark::Color3B::WHITE);
    }
    EXPECT_EQ(json<Button>(reader, "button_defaults")->getTitleFontSize(), 14.0f);

    // Nine-slicing with one size key: JSON sets the insets only; binary
    // sets the size too, the missing height 0.
    Button* sliceJson = json<Button>(reader, "button_slice_width_only");
    // One inset is given and the other three read as 0; the reader does set the insets although it
    // leaves the size out.
    EXPECT_TRUE(sliceJson->getCapInsetsNormalRenderer().equals(Rect(3, 0, 0, 0)));
    // What width the button has instead depends on the button itself, so the test only rules out
    // the 70 from the description.
    EXPECT_NE(sliceJson->getContentSize().width, 70.0f);
    Button* sliceBinary = binary<Button>(reader, "button_slice_width_only");
    // The missing height counts as 0 and is written, so it replaces whatever height the button
    // had.
    EXPECT_TRUE(sliceBinary->getContentSize().equals(Size(70, 0)));
    // The keys without nine-slicing set nothing.
    for (Button* button : {json<Button>(reader, "button_slice_keys_unsliced"),
                           binary<Button>(reader, "button_slice_keys_unsliced")}) {
        EXPECT_FALSE(button->isScale9Enabled());
        EXPECT_NE(button->getContentSize().width, 70.0f);
    }
    // Binary truth is the integer 1.
    EXPECT_FALSE(binary<Button>(reader, "button_slice_truth_text")->isScale9Enabled());

    // Each state has its own image file, so two states swapped by a reader would fail here.
    for (Button* button : {json<Button>(reader, "button_full"), binary<Button>(reader, "button_full")}) {
        EXPECT_EQ(button->getNormalFile().file, fixturePath("ui/controls/normal.png"));
        EXPECT_EQ(button->getPressedFile().file, fixturePath("ui/controls/pressed.png"));
        EXPECT_EQ(button->getDisabledFile().file, fixturePath("ui/controls/disabled.png"));
        EXPECT_EQ(button->getTitleText(), "Go");
        EXPECT_EQ(button->getTitleColor(), lark::Color3B(10, 20, 44));  // 300 keeps its low 8 bits
        EXPECT_EQ(button->getTitleFontSize(), 18.0f);
    }
}

// All five images are different files. A path put into the wrong slot therefore shows, which one
// shared file would hide.
TEST_F(LeafReadersTest, CheckBoxImagesInBothForms) {
    CheckBoxReader* reader = CheckBoxReader::getInstance();
    for (CheckBox* box :
         {json<CheckBox>(reader, "check_box_images"), binary<CheckBox>(reader, "check_box_images")}) {
        EXPECT_EQ(box->getBackNormalFile().file, fixturePath("ui/controls/back.png"));
        EXPECT_EQ(box->getBackPressedFile().file, fixturePath("ui/controls/back-pressed.png"));
        EXPECT_EQ(box->getCrossNormalFile().file, fixturePath("ui/controls/cross.png"));
        EXPECT_EQ(box->getBackDisabledFile().file, fixturePath("ui/controls/back-disabled.png"));
        EXPECT_EQ(box->getCrossDisabledFile().file, fixturePath("ui/controls/cross-disabled.png"));
    }
}

TEST_F(LeafReadersTest, SliderLengthAndPercentByForm) {
    SliderReader* reader = SliderReader::getInstance();
    // With slicing on and no length given, JSON falls back to 290 while binary takes 0. This is a
    // difference by form that has to stay.
    EXPECT_EQ(json<Slider>(reader, "slider_slice_no_length")->getContentSize().width, 290.0f);
    EXPECT_EQ(binary<Slider>(reader, "slider_slice_no_length")->getContentSize().width, 0.0f);
    for (Slider* slider :
         {json<Slider>(reader, "slider_unsliced_length"), binary<Slider>(reader, "slider_unsliced_length")}) {
        // The length counts only with slicing, so the 123 must not arrive; the percent in the same
        // description does.
        EXPECT_NE(slider->getContentSize().width, 123.0f);
        EXPECT_EQ(slider->getPercent(), 30);
    }
    Slider* kept = Slider::create();
    // 42 is not a value the reader would write by itself, so it shows that the binary form leaves
    // a missing percent alone.
    kept->setPercent(42);
    EXPECT_EQ(binary<Slider>(reader, "slider_no_percent", kept)->getPercent(), 42);
}

// Compares the percent and the insets that each form fills in, then a description on which both
// agree.
TEST_F(LeafReadersTest, LoadingBarPercentAndInsetsByForm) {
    LoadingBarReader* reader = LoadingBarReader::getInstance();
    LoadingBar* fromJson = json<LoadingBar>(reader, "bar_defaults");
    EXPECT_EQ(fromJson->getPercent(), 100.0f);
    EXPECT_TRUE(fromJson->getContentSize().equals(Size::ZERO));
    LoadingBar* kept = LoadingBar::create();
    // The fraction is chosen to show the cut: without a percent in the description the binary
    // reader hands the bar's own value back as a whole number, so 33.6 becomes 33 and not 34.
    kept->setPercent(33.6f);
    EXPECT_EQ(binary<LoadingBar>(reader, "bar_defaults", kept)->getPercent(), 33.0f);

    EXPECT_TRUE(json<LoadingBar>(reader, "bar_slice")->getCapInsets().equals(Rect(0, 0, 1, 1)));
    // Missing inset sizes are 0 in the binary form, against 1 by 1 in JSON on the line above.
    EXPECT_TRUE(binary<LoadingBar>(reader, "bar_slice")->getCapInsets().equals(Rect(0, 0, 0, 0)));
    for (LoadingBar* bar : {json<LoadingBar>(reader, "bar_fraction_percent"),
                            binary<LoadingBar>(reader, "bar_fraction_percent")}) {
        // Both forms must end at exactly 55, so a fraction in the description does not reach the
        // bar.
        EXPECT_EQ(bar->getPercent(), 55.0f);
        EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
    }
}

// JSON writes a default text where binary keeps the label's own, and a font given as a sprite
// frame is not loaded.
TEST_F(LeafReadersTest, BitmapFontLabelTextAndFont) {
    TextBMFontReader* reader = TextBMFontReader::getInstance();
    EXPECT_EQ(json<TextBMFont>(reader, "bmfont_defaults")->getString(), "Text Label");
    TextBMFont* kept = TextBMFont::create();
    kept->setString("keep");
    EXPECT_EQ(binary<TextBMFont>(reader, "bmfont_defaults", kept)->getString(), "keep");
    for (TextBMFont* label :
         {json<TextBMFont>(reader, "bmfont_frame_type"), binary<TextBMFont>(reader, "bmfont_frame_type")}) {
        // The font is passed over, but the text of the same description still has to arrive.
        EXPECT_TRUE(label->getRenderFile().file.empty());
        EXPECT_EQ(label->getString(), "abc");
    }
    for (TextBMFont* label :
         {json<TextBMFont>(reader, "bmfont_file"), binary<TextBMFont>(reader, "bmfont_file")}) {
        EXPECT_EQ(label->getRenderFile().file, fixturePath("bmfont/ui/a.fnt"));
        EXPECT_EQ(label->getString(), "ab");
    }
}

// The forms differ in how they treat an area with one side given; with both sides given they must
// agree.
TEST_F(LeafReadersTest, TextAreasAlignmentsAndDefaults) {
    TextReader* reader = TextReader::getInstance();
    Text* defaults = json<Text>(reader, "text_defaults");
    EXPECT_EQ(defaults->getString(), "Text Label");
    EXPECT_EQ(defaults->getFontSize(), 20.0f);

    // JSON sets the area only in pairs; binary one side at a time.
    Text* pairOnly = Text::create();
    // Neither 5 nor 6 occurs in the descriptions' areas, so a side that was kept can be told from
    // one that was read.
    pairOnly->setTextAreaSize(Size(5, 6));
    EXPECT_TRUE(json<Text>(reader, "text_area_width_only", pairOnly)->getTextAreaSize().equals(Size(5, 6)));
    Text* oneSide = Text::create();
    oneSide->setTextAreaSize(Size(5, 6));
    // The width of 100 replaces the 5, and the 6 stays because no height was given.
    EXPECT_TRUE(
        binary<Text>(reader, "text_area_width_only", oneSide)->getTextAreaSize().equals(Size(100, 6)));
    for (Text* text : {json<Text>(reader, "text_area_both"), binary<Text>(reader, "text_area_both")}) {
        EXPECT_TRUE(text->getTextAreaSize().equals(Size(100, 40)));
        EXPECT_TRUE(text->isTouchScaleChangeEnabled());
        EXPECT_EQ(text->getFontSize(), 17.0f);
        EXPECT_EQ(text->getString(), "two words");
    }
}

// Reads descriptions in which the text comes before its font size and compares them with a label
// that had its size from the start. A reader that measured the text at the old size and never
// again would end with another content size.
TEST_F(LeafReadersTest, ATextAheadOfItsFontEndsAsTheTextBuiltInCode) {
    Text* code = Text::create("sized last", "", 30.0f);
    // The alignments are set to the centre so that the label built in code matches the ones read
    // in everything that is compared.
    code->setTextHorizontalAlignment(lark::TextHAlignment::CENTER);
    code->setTextVerticalAlignment(lark::TextVAlignment::CENTER);
    TextReader* reader = TextReader::getInstance();
    for (Text* text :
         {json<Text>(reader, "text_before_its_font"), binary<Text>(reader, "text_before_its_font")}) {
        EXPECT_EQ(text->getString(), "sized last");
        EXPECT_EQ(text->getFontSize(), 30.0f);
        // Guards the comparison that follows: two labels that were both empty or far too small
        // would be equal as well.
        EXPECT_GT(text->getContentSize().width, 60.0f);
        EXPECT_TRUE(text->getContentSize().equals(code->getContentSize()));
        EXPECT_TRUE(text->getCustomSize().equals(code->getCustomSize()));
    }
}

// A font name is first tried as a file in the folder of the UI file, and kept as given when there
// is none. Needs the DejaVu font installed at this path.
TEST_F(LeafReadersTest, FontNamesBesideTheUiFile) {
    const std::string fonts = "/usr/share/fonts/truetype/dejavu/";
    // Loads an empty UI of two characters only so that the reader learns the file's path;
    // screen.json itself need not exist.
    GUIReader::getInstance()->loadJsonUiText("{}", 2, fonts + "screen.json");
    rapidjson::Document options;
    options.Parse(R"({"fontName": "DejaVuSans.ttf"})");
    Text* text = Text::create();
    TextReader::getInstance()->applyJsonProperties(text, options);
    EXPECT_EQ(text->getFontName(), fonts + "DejaVuSans.ttf");
    TextField* field = TextField::create();
    TextFieldReader::getInstance()->applyJsonProperties(field, options);
    EXPECT_EQ(field->getFontName(), fonts + "DejaVuSans.ttf");
    // Parses into the same document, which replaces the earlier options. The text still has the
    // font found before, so the new name must really be set.
    options.Parse(R"({"fontName": "Nowhere Sans"})");
    TextReader::getInstance()->applyJsonProperties(text, options);
    // No such file lies beside the UI file, so the name has no folder put before it and can still
    // mean a system font.
    EXPECT_EQ(text->getFontName(), "Nowhere Sans");
}

// Checks the defaults, frames given as maps, cells with a fraction, cells without area, and huge
// ones.
TEST_F(LeafReadersTest, CharacterMapsAndTheirCells) {
    TextAtlasReader* reader = TextAtlasReader::getInstance();
    TextAtlas* defaults = json<TextAtlas>(reader, "atlas_defaults");
    EXPECT_EQ(defaults->getString(), "12345678");
    // Eight characters in cells 24 wide and 32 high give 192 by 32, so the size proves the cell
    // width as well as the text.
    EXPECT_TRUE(defaults->getVirtualRendererSize().equals(Size(8 * 24, 32)));
    for (TextAtlas* frame :
         {json<TextAtlas>(reader, "atlas_frame_type"), binary<TextAtlas>(reader, "atlas_frame_type")}) {
        EXPECT_TRUE(frame->getString().empty());
        EXPECT_TRUE(frame->getRenderFile().file.empty());
    }
    // 23.9 gives cells 23 wide.
    for (TextAtlas* label :
         {json<TextAtlas>(reader, "atlas_fraction"), binary<TextAtlas>(reader, "atlas_fraction")}) {
        EXPECT_EQ(label->getString(), "12");
        // Two characters in cells 23 wide give 46; cells rounded up to 24 would give 48.
        EXPECT_TRUE(label->getVirtualRendererSize().equals(Size(2 * 23, 32)));
    }
    // Cells without area set nothing: the label keeps its map.
    lark::test::LogCapture logs;
    for (bool fromJson : {true, false}) {
        // A label with a working map of its own, in cells of 16 by 32. If the bad cells got
        // through, its text or its size would change.
        TextAtlas* kept = TextAtlas::create("5", fixturePath("charmap/digits.png"), 16, 32, "0");
        fromJson ? json<TextAtlas>(reader, "atlas_bad_cells", kept)
                 : binary<TextAtlas>(reader, "atlas_bad_cells", kept);
        EXPECT_EQ(kept->getString(), "5");
        EXPECT_TRUE(kept->getVirtualRendererSize().equals(Size(16, 32)));
    }
    // The capture covers both passes, so a message from either form is enough here.
    EXPECT_TRUE(logs.contains("TextAtlasReader"));
    for (TextAtlas* huge :
         {json<TextAtlas>(reader, "atlas_huge_cells"), binary<TextAtlas>(reader, "atlas_huge_cells")}) {
        // Asks for no particular size, only that the cell sizes do not turn into an infinity or a
        // NaN.
        EXPECT_TRUE(std::isfinite(huge->getContentSize().width));
    }
}

// Each leaf reader, and a widget of the matching class for it.
struct LeafCase {
    // Used in two ways: to name the case when a check fails, and as the text to look for in the
    // log. It has to match what the reader logs.
    const char* reader;
    // A function rather than the reader itself, so the singleton is fetched when a test runs and
    // not while static data is set up.
    WidgetReaderProtocol* (*instance)();
    // Gives a new widget at each call, so no form or description starts from what another one
    // left.
    Widget* (*make)();
};

// Wraps getInstance because a pointer to a function returning a derived type does not convert to
// LeafCase's pointer type. The conversion to the base class happens in the return.
template <typename Reader>
WidgetReaderProtocol* readerOf() {
    return Reader::getInstance();
}
// The counterpart for create: it turns the pointer to the concrete widget into a Widget pointer,
// so one function type serves all classes.
template <typename Kind>
Widget* widgetOf() {
    return Kind::create();
}

// Both tests below run over these rows, so a new leaf reader is covered by adding one. The reader
// and the widget of a row have to belong together, or the hostile values would only meet the path
// for another class.
const LeafCase kLeafCases[] = {
    {"ImageViewReader", &readerOf<ImageViewReader>, &widgetOf<ImageView>},
    {"TextFieldReader", &readerOf<TextFieldReader>, &widgetOf<TextField>},
    {"ButtonReader", &readerOf<ButtonReader>, &widgetOf<Button>},
    {"CheckBoxReader", &readerOf<CheckBoxReader>, &widgetOf<CheckBox>},
    {"SliderReader", &readerOf<SliderReader>, &widgetOf<Slider>},
    {"LoadingBarReader", &readerOf<LoadingBarReader>, &widgetOf<LoadingBar>},
    {"TextBMFontReader", &readerOf<TextBMFontReader>, &widgetOf<TextBMFont>},
    {"TextReader", &readerOf<TextReader>, &widgetOf<Text>},
    {"TextAtlasReader", &readerOf<TextAtlasReader>, &widgetOf<TextAtlas>},
};

// Hands each leaf reader a layout. The common properties must still be applied, and the mismatch
// must be logged under the reader's name.
TEST_F(LeafReadersTest, AWidgetOfAnotherClassGetsWhatFits) {
    for (const LeafCase& c : kLeafCases) {
        SCOPED_TRACE(c.reader);
        // A new capture in each pass, so that a line logged for an earlier reader cannot satisfy
        // the check at the end.
        lark::test::LogCapture logs;
        // A layout is none of the leaf classes.
        Widget* fromJson = json<Widget>(c.instance(), "widget_common", lark::ui::Layout::create());
        // Kind is given as Widget, so the layout converts to the base pointer. It is never null
        // here, and the helper's own create is not reached.
        Widget* fromBinary = binary<Widget>(c.instance(), "widget_common", lark::ui::Layout::create());
        for (Widget* widget : {fromJson, fromBinary}) {
            // The tag and name are read by the common part, which does not depend on the leaf
            // class.
            EXPECT_EQ(widget->getTag(), 7);
            EXPECT_EQ(widget->getName(), "common");
        }
        // One capture takes both forms, so this shows that the mismatch is reported at least once,
        // not once for each form.
        EXPECT_TRUE(logs.contains(c.reader));
    }
}

// Runs each reader over wrong types and absurd numbers in both forms. No exact result is expected:
// the test asks that reading ends and leaves finite geometry.
TEST_F(LeafReadersTest, HostileOptionsStayDefined) {
    for (const LeafCase& c : kLeafCases) {
        for (const char* name : {"leaf_wrong_types", "leaf_absurd", "huge_and_negative", "wrong_types"}) {
            // Names both the reader and the description, since the checks below are the same for
            // every pair.
            SCOPED_TRACE(std::string(c.reader) + " " + name);
            // Each form gets its own widget from make, so a value spoiled by one form is not put
            // down to the other.
            for (Widget* widget :
                 {json<Widget>(c.instance(), name, c.make()), binary<Widget>(c.instance(), name, c.make())}) {
                // Rules out infinities and NaN, which would spread from here into any layout
                // computed from the size. A large finite value is accepted.
                EXPECT_TRUE(std::isfinite(widget->getContentSize().width));
                EXPECT_TRUE(std::isfinite(widget->getContentSize().height));
                EXPECT_TRUE(std::isfinite(widget->getPosition().x));
            }
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
