// UI files older than editor version 250: the flat options of each element
// set through the older property setters, over the control pictures, the
// bitmap font and the character map of the fixture writers.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "lark/scene/Director.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/studio/readers/WidgetPropertiesReader.h"
#include "lark/text/Label.h"
#include "lark/ui/Button.h"
#include "lark/ui/CheckBox.h"
#include "lark/ui/ImageView.h"
#include "lark/ui/Layout.h"
#include "lark/ui/ListView.h"
#include "lark/ui/LoadingBar.h"
#include "lark/ui/PageView.h"
#include "lark/ui/ScrollView.h"
#include "lark/ui/Slider.h"
#include "lark/ui/Text.h"
#include "lark/ui/TextAtlas.h"
#include "lark/ui/TextBMFont.h"
#include "lark/ui/TextField.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/ControlTestSupport.h"

namespace larkstudio {
namespace test {
namespace {

using lark::Size;
using lark::Vec2;
using lark::ui::Widget;

// Most tests build options as JSON text, let element() wrap them with a class name, and let load()
// put the result inside a whole file and run it through GUIReader. loadAs() adds the cast to the
// expected widget class. Tests that call a setter directly use parse() instead and so bypass the
// file reader.
class OlderFormatSetterTest : public lark::test::ControlGLTest {
protected:
    // The content scale belongs to the process-wide Director, so a changed value would leak into
    // later tests. Resetting it here also covers a test that stops at a failed ASSERT before its
    // own reset.
    void TearDown() override {
        lark::Director::getInstance()->setContentScaleFactor(1.0f);
        ControlGLTest::TearDown();
    }

    // The root widget of an older file (version 0.2.4.9) whose tree is the
    // element; resource names are relative to the fixture directory.
    static Widget* load(const std::string& element) {
        // The element is spliced in as raw text, so it must already be a complete JSON object. The
        // listed plist is where the frame names used by the merged-texture test come from.
        const std::string text = R"({"version": "0.2.4.9", "textures": ["ui/controls/sheet.plist"], )"
                                 R"("widgetTree": )" +
                                 element + "}";
        // The JSON comes from memory. The path passed beside it supplies the directory that later
        // shows up in front of plain file names such as "/ui/controls/normal.png".
        return GUIReader::getInstance()->loadJsonUiText(text.data(), text.size(),
                                                        lark::test::fixtureDirectory() + "/older.json");
    }
    // Neither argument is escaped or checked: options must be JSON object text with its own
    // braces, and className must hold no quotes.
    static std::string element(const std::string& className, const std::string& options) {
        return R"({"classname": ")" + className + R"(", "options": )" + options + "}";
    }
    // Can return null. gtest's ASSERT macros need a function returning void, so failures here are
    // recorded with EXPECT and the caller must do its own ASSERT_NE before using the pointer. A
    // null widget passes through dynamic_cast as null, and a subclass of Kind is accepted too.
    template <typename Kind>
    static Kind* loadAs(const std::string& className, const std::string& options) {
        Widget* widget = load(element(className, options));
        EXPECT_NE(widget, nullptr) << className;
        auto* kind = dynamic_cast<Kind*>(widget);
        EXPECT_NE(kind, nullptr) << className << " made " << (widget ? widget->getDescription() : "nothing");
        return kind;
    }
    // A parse failure is recorded as a test failure but still returns the document, because ASSERT
    // cannot be used in a function with a return value.
    static rapidjson::Document parse(const std::string& text) {
        rapidjson::Document document;
        EXPECT_TRUE(parseJsonDocument(document, text.data(), text.size(), "options"));
        return document;
    }
};

TEST_F(OlderFormatSetterTest, CommonOptionsInTheirOwnForm) {
    // ignoreSize is false so that the widget takes the given 30 by 40 instead of adapting to its
    // content. scaleY, colorB, anchorPointY and flipY are left out on purpose, to show what an
    // absent partner of a given key yields.
    Widget* widget = load(
        element("ImageView", R"({"ignoreSize": false, "name": "picture", "width": 30, "height": 40, "tag": 7,
        "actiontag": 70, "touchAble": true, "x": 10, "y": 20, "scaleX": 2, "rotation": 15, "visible": false,
        "ZOrder": 3, "opacity": 300, "colorR": 10, "colorG": 266, "anchorPointX": 0.25, "flipX": true})"));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getName(), "picture");
    EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(widget->getContentSize(), Size(30, 40));
    EXPECT_EQ(widget->getTag(), 7);
    EXPECT_EQ(widget->getActionTag(), 70);
    EXPECT_TRUE(widget->isTouchEnabled());
    EXPECT_EQ(widget->getPosition(), Vec2(10, 20));
    EXPECT_EQ(widget->getScaleX(), 2.0f);
    // Scale and rotation only when present.
    EXPECT_EQ(widget->getScaleY(), 1.0f);
    EXPECT_EQ(widget->getRotation(), 15.0f);
    EXPECT_FALSE(widget->isVisible());
    // The z-order arrives under the key "ZOrder", with two capitals; JSON keys are matched by
    // exact case.
    EXPECT_EQ(widget->getLocalZOrder(), 3);
    // Colours and opacity keep their low 8 bits; an absent component is 255.
    EXPECT_EQ(widget->getOpacity(), 44);
    // Green is 266 - 256 = 10, and blue is 255 because colorB is absent. The opacity of 300 above
    // wraps the same way: 300 - 256 = 44.
    EXPECT_EQ(widget->getColor(), lark::Color3B(10, 10, 255));
    // Only the x side is in the options; the y side is expected at 0.5 rather than 0.
    EXPECT_EQ(widget->getAnchorPoint(), Vec2(0.25f, 0.5f));
    EXPECT_TRUE(widget->isFlippedX());
    EXPECT_FALSE(widget->isFlippedY());
}

TEST_F(OlderFormatSetterTest, AbsentColourFlipsAndNameGiveWhiteUnflippedAndDefault) {
    // Empty options still have to produce a widget, and its name becomes "default" rather than an
    // empty string.
    Widget* widget = load(element("ImageView", "{}"));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getName(), "default");

    // Whatever the widget had before.
    lark::ui::ImageView* image = lark::ui::ImageView::create();
    // Colour and both flips start away from the expected results, so the checks below pass only if
    // the setter really writes them when the keys are absent.
    image->setColor(lark::Color3B(1, 2, 3));
    image->setFlippedX(true);
    image->setFlippedY(true);
    WidgetPropertiesReader0250 reader;
    const rapidjson::Document empty = parse("{}");
    // The setter is called directly, since a widget made by load() would be new and could not show
    // that earlier values are overwritten. The one call covers the flips as well as the colour.
    reader.applyWidgetColorOptions(image, empty);
    EXPECT_EQ(image->getColor(), lark::Color3B(255, 255, 255));
    EXPECT_FALSE(image->isFlippedX());
    EXPECT_FALSE(image->isFlippedY());
}

TEST_F(OlderFormatSetterTest, MergedTexturesAreFramesAndOthersFilesUnderTheDirectory) {
    // With useMergedTexture the names are looked up among the sprite frames loaded by the
    // "textures" entry in load(). The name is therefore expected back bare, with no directory in
    // front, and with type 1.
    lark::ui::Button* framed = loadAs<lark::ui::Button>(
        "Button",
        R"({"useMergedTexture": true, "normal": "sheet-normal.png", "pressed": "sheet-pressed.png"})");
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->getNormalFile().type, 1);
    EXPECT_EQ(framed->getNormalFile().file, "sheet-normal.png");
    EXPECT_EQ(framed->getNormalTextureSize(), Size(32, 32));

    // Without useMergedTexture the type is 0 and the fixture directory is put in front of the
    // name. An empty name must stay empty: with the directory added it would look like a real
    // path.
    lark::ui::Button* filed =
        loadAs<lark::ui::Button>("Button", R"({"normal": "ui/controls/normal.png", "disabled": ""})");
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(filed->getNormalFile().type, 0);
    EXPECT_EQ(filed->getNormalFile().file, lark::test::fixtureDirectory() + "/ui/controls/normal.png");
    EXPECT_EQ(filed->getNormalTextureSize(), Size(40, 20));
    EXPECT_EQ(filed->getDisabledFile().file, "");
}

TEST_F(OlderFormatSetterTest, ANineSliceButtonTakesItsSizeOnlyFromBothKeys) {
    const std::string images =
        R"("scale9Enable": true, "normal": "ui/controls/normal.png", "capInsetsX": 2, )"
        R"("capInsetsY": 3, "capInsetsWidth": 4, "capInsetsHeight": 5)";
    // A width without a height is dropped altogether, so the size remains the 40 by 20 of the
    // picture and not 100 by 20. The cap insets do not depend on that pair and are still applied.
    lark::ui::Button* widthOnly =
        loadAs<lark::ui::Button>("Button", "{" + images + R"(, "scale9Width": 100})");
    ASSERT_NE(widthOnly, nullptr);
    EXPECT_EQ(widthOnly->getContentSize(), Size(40, 20));
    EXPECT_TRUE(widthOnly->getCapInsetsNormalRenderer().equals(lark::Rect(2, 3, 4, 5)));

    // "TextButton" also makes a Button, so this case covers the second class name along with the
    // complete size pair.
    lark::ui::Button* both =
        loadAs<lark::ui::Button>("TextButton", "{" + images + R"(, "scale9Width": 100, "scale9Height": 50})");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->getContentSize(), Size(100, 50));
}

TEST_F(OlderFormatSetterTest, ButtonTitles) {
    // The missing textColorG counts as 255, and the blue of 300 keeps its low 8 bits, 300 - 256 =
    // 44. fontName is a number here instead of a string; the remaining title options must come
    // through regardless.
    lark::ui::Button* button = loadAs<lark::ui::Button>(
        "TextButton",
        R"({"text": "Go", "textColorR": 10, "textColorB": 300, "fontSize": 18, "fontName": 5})");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleText(), "Go");
    EXPECT_EQ(button->getTitleColor(), lark::Color3B(10, 255, 44));
    EXPECT_EQ(button->getTitleFontSize(), 18.0f);
}

TEST_F(OlderFormatSetterTest, ScrollViewsNeverChangeClipping) {
    // Both class names must yield a ScrollView. Running clipAble as true and as false means that
    // one of the two contradicts the default, whichever value that is, so an applied option could
    // not go unnoticed.
    for (const char* kind : {"ScrollView", "DragPanel"}) {
        for (const char* clip : {"true", "false"}) {
            auto* scroll = loadAs<lark::ui::ScrollView>(kind, std::string(R"({"clipAble": )") + clip +
                                                                  R"(, "innerWidth": 300, "innerHeight": 400,
                                                                  "direction": 2.9, "bounceEnable": true})");
            ASSERT_NE(scroll, nullptr);
            // The expected value is read from a newly created ScrollView instead of being written
            // down, so the test keeps holding if the default changes.
            EXPECT_EQ(scroll->isClippingEnabled(), lark::ui::ScrollView::create()->isClippingEnabled())
                << kind << " " << clip;
            EXPECT_EQ(scroll->getInnerContainerSize(), Size(300, 400));
            // The direction 2.9 is cut down to 2, which is HORIZONTAL; rounding would give 3.
            EXPECT_EQ(scroll->getDirection(), lark::ui::ScrollView::Direction::HORIZONTAL);
            EXPECT_TRUE(scroll->isBounceEnabled());
        }
    }
    // For contrast, the same key on a Panel does take effect, in both directions.
    for (bool clip : {true, false}) {
        auto* panel = loadAs<lark::ui::Layout>(
            "Panel", std::string(R"({"clipAble": )") + (clip ? "true" : "false") + "}");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->isClippingEnabled(), clip);
    }
}

TEST_F(OlderFormatSetterTest, PanelBackgrounds) {
    // The nine colour components run from 1 to 9 without a repeat, so a swapped channel or a start
    // colour mixed up with the end colour shows in the checks. The plain colour is expected to be
    // stored even though colorType 2 selects the gradient.
    auto* panel = loadAs<lark::ui::Layout>("Panel", R"({"colorType": 2, "bgColorR": 1, "bgColorG": 2,
        "bgColorB": 3, "bgStartColorR": 4, "bgStartColorG": 5, "bgStartColorB": 6, "bgEndColorR": 7,
        "bgEndColorG": 8, "bgEndColorB": 9, "vectorX": 0.25, "vectorY": 0.75, "bgColorOpacity": 300,
        "backGroundImage": "ui/controls/back.png"})");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBackGroundColorType(), lark::ui::Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(panel->getBackGroundColor(), lark::Color3B(1, 2, 3));
    EXPECT_EQ(panel->getBackGroundStartColor(), lark::Color3B(4, 5, 6));
    EXPECT_EQ(panel->getBackGroundEndColor(), lark::Color3B(7, 8, 9));
    EXPECT_EQ(panel->getBackGroundColorVector(), Vec2(0.25f, 0.75f));
    // The background opacity wraps like the widget's own: 300 - 256 = 44.
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 44);
    EXPECT_EQ(panel->getBackGroundImageTextureSize(), Size(20, 20));
}

TEST_F(OlderFormatSetterTest, CheckBoxesImagesLoadingBarsAndSliders) {
    // All five pictures are given, and selectedState must leave the box selected once loading is
    // done. The disabled cross stands for the file names, which get the fixture directory in
    // front.
    auto* check = loadAs<lark::ui::CheckBox>("CheckBox", R"({"backGroundBox": "ui/controls/back.png",
        "backGroundBoxSelected": "ui/controls/back-pressed.png", "frontCross": "ui/controls/cross.png",
        "backGroundBoxDisabled": "ui/controls/back-disabled.png",
        "frontCrossDisabled": "ui/controls/cross-disabled.png", "selectedState": true})");
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isSelected());
    EXPECT_EQ(check->getCrossDisabledFile().file,
              lark::test::fixtureDirectory() + "/ui/controls/cross-disabled.png");

    auto* image = loadAs<lark::ui::ImageView>("ImageView", R"({"fileName": "ui/controls/normal.png",
        "scale9Enable": true, "scale9Width": 80, "scale9Height": 30, "capInsetsX": 1, "capInsetsY": 2,
        "capInsetsWidth": 3, "capInsetsHeight": 4})");
    ASSERT_NE(image, nullptr);
    // The nine-slice size sets the widget to 80 by 30, while the renderer size checked below still
    // reports the picture's own 40 by 20.
    EXPECT_EQ(image->getContentSize(), Size(80, 30));
    EXPECT_TRUE(image->getCapInsets().equals(lark::Rect(1, 2, 3, 4)));
    EXPECT_EQ(image->getVirtualRendererSize(), Size(40, 20));

    // Direction 1 maps to RIGHT. The percent is an integer in the file and is compared as a float.
    auto* bar = loadAs<lark::ui::LoadingBar>(
        "LoadingBar", R"({"texture": "ui/controls/bar.png", "direction": 1, "percent": 42})");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getDirection(), lark::ui::LoadingBar::Direction::RIGHT);
    EXPECT_EQ(bar->getPercent(), 42.0f);
    EXPECT_EQ(bar->getVirtualRendererSize(), Size(200, 10));

    // With barTextureScale9Enable on, length sets the width of the slider. The height is not
    // checked, as no option here gives it.
    auto* slider = loadAs<lark::ui::Slider>("Slider", R"({"barTextureScale9Enable": true, "length": 150,
        "barFileName": "ui/controls/bar.png", "ballNormal": "ui/controls/ball.png", "percent": 30,
        "progressBarFileName": "ui/controls/bar.png"})");
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->isScale9Enabled());
    EXPECT_EQ(slider->getContentSize().width, 150.0f);
    EXPECT_EQ(slider->getPercent(), 30);
}

TEST_F(OlderFormatSetterTest, TextsAndTextFields) {
    // Only areaWidth is given, so that the area can be seen to stay at zero. The alignments are
    // numeric: 2 is RIGHT horizontally and 1 is CENTER vertically.
    auto* text = loadAs<lark::ui::Text>("Label", R"({"touchScaleEnable": true, "text": "Hello",
        "fontSize": 22, "areaWidth": 120, "hAlignment": 2, "vAlignment": 1})");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isTouchScaleChangeEnabled());
    EXPECT_EQ(text->getString(), "Hello");
    EXPECT_EQ(text->getFontSize(), 22.0f);
    // An area needs both sides.
    EXPECT_EQ(text->getTextAreaSize(), Size(0, 0));
    EXPECT_EQ(text->getTextHorizontalAlignment(), lark::TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextVerticalAlignment(), lark::TextVAlignment::CENTER);
    // "TextArea" makes a Text as well. With both sides present the area is applied, and with no
    // text key the string is empty.
    auto* area = loadAs<lark::ui::Text>("TextArea", R"({"areaWidth": 120, "areaHeight": 40})");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getTextAreaSize(), Size(120, 40));
    EXPECT_EQ(area->getString(), "");

    // maxLength and passwordStyleText come with their enabling flags. The text "abc" is shorter
    // than the limit of 5, so it is expected back whole.
    auto* field = loadAs<lark::ui::TextField>("TextField", R"({"placeHolder": "name", "text": "abc",
        "fontSize": 18, "touchSizeWidth": 50, "touchSizeHeight": 60, "maxLengthEnable": true,
        "maxLength": 5, "passwordEnable": true, "passwordStyleText": ""})");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getPlaceHolder(), "name");
    EXPECT_EQ(field->getString(), "abc");
    EXPECT_EQ(field->getFontSize(), 18);
    EXPECT_EQ(field->getTouchSize(), Size(50, 60));
    EXPECT_TRUE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 5);
    EXPECT_TRUE(field->isPasswordEnabled());
    // An empty mask leaves the one the field has.
    EXPECT_STREQ(field->getPasswordStyleText(), lark::ui::TextField::create()->getPasswordStyleText());
    // The counterpart of the empty mask: a non-empty one replaces the default. The mask is
    // compared with EXPECT_STREQ because EXPECT_EQ on C strings would compare pointers.
    auto* masked = loadAs<lark::ui::TextField>("TextField", R"({"passwordEnable": true,
        "passwordStyleText": "#"})");
    ASSERT_NE(masked, nullptr);
    EXPECT_STREQ(masked->getPasswordStyleText(), "#");

    auto* bitmap =
        loadAs<lark::ui::TextBMFont>("LabelBMFont", R"({"fileName": "bmfont/ui/a.fnt", "text": "AB"})");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getString(), "AB");
    EXPECT_EQ(bitmap->getRenderFile().file, lark::test::fixtureDirectory() + "/bmfont/ui/a.fnt");
    // A width above zero shows that glyphs were laid out from the font, which the string and the
    // file name alone would not prove.
    EXPECT_GT(bitmap->getVirtualRendererSize().width, 0.0f);
}

// The label of a character map built in code with the given cells.
Size charMapLabelSize(int itemWidth, int itemHeight) {
    // Text, map file and start character match the JSON used in the tests below, so a difference
    // in label size can come only from the cells. Call it under the same content scale as the
    // widget it is compared with.
    lark::ui::TextAtlas* atlas = lark::ui::TextAtlas::create(
        "0123", lark::test::fixtureDirectory() + "/charmap/digits.png", itemWidth, itemHeight, "0");
    return atlas->getLabelRenderer()->getContentSize();
}

TEST_F(OlderFormatSetterTest, CharacterMapCellsFollowTheContentScale) {
    const std::string map =
        R"("stringValue": "0123", "charMapFile": "charmap/digits.png", "startCharMap": "0")";
    // Must be set before loading, because the cells are divided by the scale while the options are
    // applied.
    lark::Director::getInstance()->setContentScaleFactor(2.0f);
    auto* halved =
        loadAs<lark::ui::TextAtlas>("LabelAtlas", "{" + map + R"(, "itemWidth": 24, "itemHeight": 32})");
    ASSERT_NE(halved, nullptr);
    EXPECT_EQ(halved->getString(), "0123");
    // At scale 2 a cell of 24 by 32 becomes 24 / 2 = 12 by 32 / 2 = 16.
    EXPECT_EQ(halved->getLabelRenderer()->getContentSize(), charMapLabelSize(12, 16));
    // Guards the check above: if both cell sizes gave the same label size, that comparison would
    // pass without proving any halving.
    EXPECT_FALSE(halved->getLabelRenderer()->getContentSize().equals(charMapLabelSize(24, 32)));

    // A cell of 1 has no whole half: the first size stands.
    auto* kept =
        loadAs<lark::ui::TextAtlas>("LabelAtlas", "{" + map + R"(, "itemWidth": 1, "itemHeight": 32})");
    ASSERT_NE(kept, nullptr);
    // Half of 1 is 0.5, which is 0 as a whole number and no usable width. The fallback covers both
    // sides, so the height stays 32 and is not halved to 16.
    EXPECT_EQ(kept->getLabelRenderer()->getContentSize(), charMapLabelSize(1, 32));
    // Back to 1 before the next case, so that cutting 23.9 to 23 is tested without a division
    // mixed in.
    lark::Director::getInstance()->setContentScaleFactor(1.0f);

    // 23.9 is 23 cells wide.
    auto* truncated =
        loadAs<lark::ui::TextAtlas>("LabelAtlas", "{" + map + R"(, "itemWidth": 23.9, "itemHeight": 32})");
    ASSERT_NE(truncated, nullptr);
    EXPECT_EQ(truncated->getLabelRenderer()->getContentSize(), charMapLabelSize(23, 32));
}

TEST_F(OlderFormatSetterTest, CharacterMapsWithoutUsableCellsAreNotSet) {
    const std::string map =
        R"("stringValue": "0123", "charMapFile": "charmap/digits.png", "startCharMap": "0")";
    // Each entry spoils the cell in some way: a zero, a negative width or height, a missing
    // height, a width far beyond the range of int, or a number written as a string. The entry with
    // 1e30 has a zero height as well.
    const char* const kUnset[] = {
        R"(, "itemWidth": 0, "itemHeight": 32)",   R"(, "itemWidth": -16, "itemHeight": 32)",
        R"(, "itemWidth": 16, "itemHeight": -1)",  R"(, "itemWidth": 16)",
        R"(, "itemWidth": 1e30, "itemHeight": 0)", R"(, "itemWidth": "16", "itemHeight": 32)",
    };
    for (const char* cells : kUnset) {
        lark::test::LogCapture log;
        auto* atlas = loadAs<lark::ui::TextAtlas>("LabelAtlas", "{" + map + cells + "}");
        ASSERT_NE(atlas, nullptr) << cells;
        // The widget itself is still created; it is the string and the map file that stay empty,
        // so the character map is skipped as a whole and not half applied.
        EXPECT_EQ(atlas->getString(), "") << cells;
        EXPECT_EQ(atlas->getRenderFile().file, "") << cells;
    }
    // An empty map file names nothing.
    auto* unnamed = loadAs<lark::ui::TextAtlas>(
        "LabelAtlas", R"({"stringValue": "1", "charMapFile": "", "startCharMap": "0", "itemWidth": 16,
        "itemHeight": 32})");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->getString(), "");
}

// A setter handed a widget of another class applies the common options,
// logs, and touches nothing else.
TEST_F(OlderFormatSetterTest, SettersHandedAnotherClassApplyOnlyWhatFits) {
    using Setter = void (WidgetPropertiesReader0250::*)(Widget*, const rapidjson::Value&);
    // The setters share one signature, so a table of member pointers lets a single loop drive
    // them. A new setter of this shape needs an entry here to be covered.
    const Setter kSetters[] = {
        &WidgetPropertiesReader0250::applyButtonOptions,
        &WidgetPropertiesReader0250::applyCheckBoxOptions,
        &WidgetPropertiesReader0250::applyImageViewOptions,
        &WidgetPropertiesReader0250::applyLabelOptions,
        &WidgetPropertiesReader0250::applyLabelAtlasOptions,
        &WidgetPropertiesReader0250::applyLabelBMFontOptions,
        &WidgetPropertiesReader0250::applyLoadingBarOptions,
        &WidgetPropertiesReader0250::applySliderOptions,
        &WidgetPropertiesReader0250::applyTextFieldOptions,
        &WidgetPropertiesReader0250::applyPanelOptions,
        &WidgetPropertiesReader0250::applyScrollViewOptions,
    };
    // Keys meant for several widget classes are gathered in one object, so that many of the
    // setters find options of their own that they must not apply to a plain Widget. y is left out
    // and comes out as 0.
    const rapidjson::Document options = parse(R"({"name": "plain", "x": 4, "colorR": 9, "text": "x",
        "fileName": "ui/controls/normal.png", "normal": "ui/controls/normal.png", "stringValue": "1",
        "charMapFile": "charmap/digits.png", "itemWidth": 16, "itemHeight": 32, "startCharMap": "0",
        "innerWidth": 5, "clipAble": true})");
    WidgetPropertiesReader0250 reader;
    // Printed with each failure; it is the position of the setter in kSetters, counted from 0.
    int index = 0;
    for (Setter setter : kSetters) {
        // A new capture and a new widget in each round, so a message or a value left by one setter
        // cannot satisfy the checks of the next.
        lark::test::LogCapture log;
        Widget* plain = Widget::create();
        (reader.*setter)(plain, options);
        EXPECT_EQ(plain->getName(), "plain") << index;
        EXPECT_EQ(plain->getPosition(), Vec2(4, 0)) << index;
        EXPECT_EQ(plain->getColor(), lark::Color3B(9, 255, 255)) << index;
        EXPECT_TRUE(log.contains("is no ")) << index;
        // A setter that went on to build pictures or labels for the wrong class could leave child
        // nodes behind.
        EXPECT_EQ(plain->getChildrenCount(), 0u) << index;
        (reader.*setter)(nullptr, options);
        // The call just above passes a null widget and has no expectation of its own; getting this
        // far without a crash is the check.
        ++index;
    }
}

TEST_F(OlderFormatSetterTest, ChildrenAreAddedAsTheyAre) {
    // The holder is 100 by 30 with its anchor in the middle, so a correction for the anchor would
    // shift the child by 50 and 15. The child is expected at exactly the x and y of its options.
    Widget* root = load(R"({"classname": "ImageView", "options": {"name": "holder", "width": 100,
        "height": 30, "anchorPointX": 0.5, "anchorPointY": 0.5}, "children": [
        {"classname": "Label", "options": {"name": "child", "x": 10, "y": 20}}]})");
    ASSERT_NE(root, nullptr);
    auto* child = dynamic_cast<Widget*>(root->getChildByName("child"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getPosition(), Vec2(10, 20));
}

// Subclasses that describe themselves otherwise, as a game's own widgets do.
class NamedField : public lark::ui::TextField {
public:
    // No reader goes by this description, so a lookup that relied on it alone would miss the text
    // field's reader.
    std::string getDescription() const override { return "NamedField"; }
};
class NamedButton : public lark::ui::Button {
public:
    std::string getDescription() const override { return "NamedButton"; }
};

TEST_F(OlderFormatSetterTest, AWidgetGetsTheReaderOfItsClassOrOfTheClassItDerivesFrom) {
    // Built with new, so init() and autorelease(), normally done by create(), have to be called by
    // hand.
    auto* field = new NamedField();
    ASSERT_TRUE(field->init());
    field->autorelease();
    auto* button = new NamedButton();
    ASSERT_TRUE(button->init());
    button->autorelease();
    // Besides the two renamed subclasses, the list holds the container classes one by one, each
    // expected to get its own reader rather than a more general one. A plain Widget gets
    // WidgetReader.
    const std::pair<Widget*, const char*> cases[] = {
        {field, "TextFieldReader"},
        {lark::ui::TextField::create(), "TextFieldReader"},
        {button, "ButtonReader"},
        {lark::ui::PageView::create(), "PageViewReader"},
        {lark::ui::ListView::create(), "ListViewReader"},
        {lark::ui::ScrollView::create(), "ScrollViewReader"},
        {lark::ui::Layout::create(), "LayoutReader"},
        {Widget::create(), "WidgetReader"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.first, nullptr) << c.second;
        EXPECT_EQ(WidgetPropertiesReader::readerNameForWidget(c.first), c.second)
            << c.first->getDescription();
    }
    // Null is a permitted argument and gives an empty name.
    EXPECT_EQ(WidgetPropertiesReader::readerNameForWidget(nullptr), "");
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
