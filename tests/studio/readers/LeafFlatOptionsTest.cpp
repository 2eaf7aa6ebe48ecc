// The leaf widgets' option tables built from editor XML and applied: the
// XML defaults, the guarded image loads with and without the sprite-frame
// fallback, localized texts through a loaded language table, the text's
// colour, and tables that lack fields.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

#include "lark/scene/SpriteFrameCache.h"
#include "lark/studio/LocalizationManager.h"
#include "lark/studio/readers/ButtonReader.h"
#include "lark/studio/readers/CheckBoxReader.h"
#include "lark/studio/readers/FlatOptionsBuilder.h"
#include "lark/studio/readers/ImageViewReader.h"
#include "lark/studio/readers/LoadingBarReader.h"
#include "lark/studio/readers/NodeReaderRegistry.h"
#include "lark/studio/readers/ReaderOptions_generated.h"
#include "lark/studio/readers/SliderReader.h"
#include "lark/studio/readers/TextAtlasReader.h"
#include "lark/studio/readers/TextBMFontReader.h"
#include "lark/studio/readers/TextFieldReader.h"
#include "lark/studio/readers/TextReader.h"
#include "lark/text/Label.h"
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

namespace larkstudio {
namespace test {
namespace {

using lark::Size;
using lark::test::fixturePath;
using namespace lark::ui;

// A table holding only what `fill` adds (a builder of the table type).
template <typename TableBuilder, typename Fill>
const flatbuffers::Table* handTable(FlatOptionsBuilder& builder, Fill&& fill) {
    // The table is open from here until its Finish. FlatBuffers does not allow a string or another
    // table to be started inside an open one, so fill may add scalars, or offsets made on the
    // builder beforehand.
    TableBuilder table(builder);
    fill(table);
    // The inner Finish closes the table and gives its offset; the outer one makes that offset the
    // root of the buffer. A field that fill left out is not stored, and reading it gives the
    // schema's default, or null for a string or a nested table.
    builder.Finish(table.Finish());
    // The result points into the builder's own buffer, so the builder has to outlive each use of
    // the table. That is why the caller passes it in.
    return flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
}

// Adds a loaded sprite sheet to the leaf reader fixture, so that a path missing on disk can still
// be found as a cached frame.
class LeafFlatOptionsTest : public LeafReaderTest {
protected:
    void SetUp() override {
        LeafReaderTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only. Without
        // this check the code below would go on to load the sheet in a test that is already given
        // up.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Frames "sheet-normal.png" and "sheet-pressed.png".
        lark::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            fixturePath("ui/controls/sheet.plist"));
    }
    // Takes the bare name: "normal" becomes the fixture path of ui/controls/normal.png.
    static std::string image(const std::string& name) { return fixturePath("ui/controls/" + name + ".png"); }
    // A file-data child naming a missing local file that a cached frame is
    // named after.
    static std::string frameNamedLocally(const char* child) {
        // The path has no directory and the type is Normal, so only the fallback by name can lead
        // to the frame. The child's name is a parameter because each widget has its own names for
        // its image elements.
        return std::string("<") + child + " Type=\"Normal\" Path=\"sheet-normal.png\"/>";
    }
};

// Follows the size on its two ways into the view, by the widget part when unsliced and along with
// the slicing when sliced, and then the two outcomes of a missing image: a cached frame of that
// name, or no change.
TEST_F(LeafFlatOptionsTest, ImageViewSizeAndFrameFallback) {
    XmlTable unsliced(ImageViewReader::getInstance(), "<I Scale9Enable=\"False\"><Size X=\"30\" Y=\"40\"/>" +
                                                          frameNamedLocally("FileData") + "</I>");
    // With slicing off the nine-slice size stays 0 although the XML says 30 by 40. The size the
    // view ends with below therefore cannot have come from this field.
    EXPECT_EQ(unsliced.as<flat::ImageViewOptionTable>()->nineSliceSize()->width(), 0.0f);
    ImageView* view = unsliced.node<ImageView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getRenderFile().type, 1);  // the cached frame
    EXPECT_EQ(view->getRenderFile().file, "sheet-normal.png");
    EXPECT_TRUE(view->getContentSize().equals(Size(30, 40)));  // from the widget part

    XmlTable sliced(ImageViewReader::getInstance(),
                    "<I Scale9Enable=\"True\" Scale9OriginX=\"1\" Scale9Width=\"2\"><Size X=\"30\" Y=\"40\"/>"
                    "<FileData Type=\"Normal\" Path=\"" +
                        image("normal") + "\"/></I>");
    ImageView* slicedView = sliced.node<ImageView>();
    ASSERT_NE(slicedView, nullptr);
    EXPECT_TRUE(slicedView->isScale9Enabled());
    EXPECT_TRUE(slicedView->getContentSize().equals(Size(30, 40)));
    // Only the origin's X and the width are in the XML; the two left out read as 0, which gives
    // the insets (1, 0, 2, 0).
    EXPECT_TRUE(slicedView->getCapInsets().equals(lark::Rect(1, 0, 2, 0)));

    // A missing image leaves the one the view had.
    ImageView* kept = ImageView::create(image("pressed"));
    // The XmlTable is a temporary that lives to the end of this full expression, so the table it
    // hands out stays valid during the call. Keeping the pointer for a later statement would leave
    // it dangling.
    ImageViewReader::getInstance()->applyFlatOptions(
        kept, XmlTable(ImageViewReader::getInstance(), "<I><FileData Path=\"no/such.png\"/></I>").table());
    EXPECT_EQ(kept->getRenderFile().file, image("pressed"));
}

TEST_F(LeafFlatOptionsTest, TextFieldXmlDefaultsAndLocalizedFirstLine) {
    // Gives the label text alone, so the values expected below for placeholder, size, length and
    // style text are the ones the XML form fills in by itself.
    XmlTable plain(TextFieldReader::getInstance(), "<T LabelText=\"abc\"/>");
    const auto* options = plain.as<flat::TextFieldOptionTable>();
    EXPECT_EQ(options->placeholderText()->str(), "Text Field");
    EXPECT_EQ(options->fontSize(), 20);
    EXPECT_EQ(options->maxLength(), 10);
    EXPECT_EQ(options->passwordStyleText()->str(), "*");
    TextField* field = plain.node<TextField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getString(), "abc");
    EXPECT_EQ(field->getPlaceHolder(), "Text Field");

    // Fatal on failure, since the localized texts below are looked up in this table and would only
    // fail with a less telling message.
    ASSERT_TRUE(
        BinLocalizationManager::getInstance()->loadLanguageFile(fixturePath("studio/language/captions.bin")));
    // With IsLocalized the label text is a key: Greeting is looked up and the field shows Bonjour.
    // The table is gone after this statement, so the field must not depend on it for its text.
    TextField* greeting =
        XmlTable(TextFieldReader::getInstance(), "<T LabelText=\"Greeting\" IsLocalized=\"True\"/>")
            .node<TextField>();
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->getString(), "Bonjour");
    TextField* start =
        XmlTable(TextFieldReader::getInstance(), "<T LabelText=\"Start\" IsLocalized=\"True\"/>")
            .node<TextField>();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->getString(), "Commencer");

    // An empty style text keeps the field's own.
    TextField* styled = TextField::create();
    // A mark other than the default star, so that both an overwrite with the empty text and a
    // reset to the default would show.
    styled->setPasswordStyleText("@");
    TextFieldReader::getInstance()->applyFlatOptions(
        styled,
        XmlTable(TextFieldReader::getInstance(), "<T PasswordEnable=\"True\" PasswordStyleText=\"\"/>")
            .table());
    // Shows that the options were applied at all; without it the unchanged style text could also
    // mean that nothing was read.
    EXPECT_TRUE(styled->isPasswordEnabled());
    // The getter gives a C string, so the characters have to be compared with STREQ; EXPECT_EQ
    // would compare the addresses.
    EXPECT_STREQ(styled->getPasswordStyleText(), "@");
}

// Takes the button through its XML defaults, the disabled state, image fallback, localized
// caption, outline, and last a table that has hardly any fields.
TEST_F(LeafFlatOptionsTest, ButtonStatesCaptionAndImages) {
    XmlTable defaults(ButtonReader::getInstance(),
                      "<B><Size X=\"50\" Y=\"20\"/><TextColor A=\"7\" R=\"1\" G=\"2\" B=\"3\"/></B>");
    const auto* options = defaults.as<flat::ButtonOptionTable>();
    EXPECT_TRUE(options->enabledState());
    EXPECT_EQ(options->nineSliceSize()->width(), 0.0f);
    // The alpha of 7 in the XML is not carried over: the caption colour is stored opaque, and the
    // button takes only red, green and blue from it.
    EXPECT_EQ(options->captionColor()->a(), 255);
    EXPECT_EQ(options->captionFontSize(), 14);
    Button* button = defaults.node<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleColor(), lark::Color3B(1, 2, 3));
    EXPECT_TRUE(button->getContentSize().equals(Size(50, 20)));  // unsliced: the widget part's size

    // The lower-case spelling does not count as true, so an attribute that reads like "shown"
    // turns the button off.
    XmlTable dark(ButtonReader::getInstance(), "<B DisplayState=\"true\"/>");
    EXPECT_FALSE(dark.as<flat::ButtonOptionTable>()->enabledState());
    Button* disabled = dark.node<Button>();
    ASSERT_NE(disabled, nullptr);
    // The one attribute drives two flags, enabled and bright, and both have to follow it.
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_FALSE(disabled->isBright());

    // The normal image falls back to a cached frame; the pressed one does not.
    XmlTable frames(ButtonReader::getInstance(),
                    "<B>" + frameNamedLocally("NormalFileData") + frameNamedLocally("PressedFileData") +
                        "<FontResource Path=\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\"/></B>");
    Button* framed = frames.node<Button>();
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->getNormalFile().type, 1);
    EXPECT_EQ(framed->getNormalFile().file, "sheet-normal.png");
    // Nothing was found for the pressed image and no frame was looked up for it, so the button has
    // no pressed file although the sheet holds frames. The normal image above, given in the same
    // way, did get its frame.
    EXPECT_TRUE(framed->getPressedFile().file.empty());
    EXPECT_EQ(framed->getTitleFontName(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

    ASSERT_TRUE(
        BinLocalizationManager::getInstance()->loadLanguageFile(fixturePath("studio/language/captions.bin")));
    Button* start = XmlTable(ButtonReader::getInstance(), "<B ButtonText=\"Start\" IsLocalized=\"True\"/>")
                        .node<Button>();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->getTitleText(), "Commencer");

    // Turns the outline on without giving its width. The table then holds 1, and the label drawing
    // the title is expected to have an outline of that size.
    XmlTable outlined(ButtonReader::getInstance(), "<B ButtonText=\"Go\" OutlineEnabled=\"True\"/>");
    EXPECT_EQ(outlined.as<flat::ButtonOptionTable>()->outlineWidth(), 1);
    Button* outline = outlined.node<Button>();
    ASSERT_NE(outline, nullptr);
    // The renderer is a pointer used on the next line, so a missing one must end the test here.
    ASSERT_NE(outline->getTitleRenderer(), nullptr);
    EXPECT_EQ(outline->getTitleRenderer()->getOutlineSize(), 1.0f);

    // A table without images, colour, insets or widget part.
    FlatOptionsBuilder builder;
    // The lambda sets one scalar; the nested tables and strings are absent and read as null.
    // Applying such a table must get past each of them without a dereference.
    const flatbuffers::Table* bare = handTable<flat::ButtonOptionTableBuilder>(
        builder, [](flat::ButtonOptionTableBuilder& t) { t.add_nineSliceOn(true); });
    Button* plain = Button::create();
    ButtonReader::getInstance()->applyFlatOptions(plain, bare);
    // The flag still arrives, so absent fields do not make the reader drop the ones that are
    // there.
    EXPECT_TRUE(plain->isScale9Enabled());
}

// Sets the two defaults of the tick against each other: XML without the attribute stores false,
// while a table that lacks the field ends in a selected box.
TEST_F(LeafFlatOptionsTest, CheckBoxTickedAndEnabled) {
    XmlTable plain(CheckBoxReader::getInstance(), "<C>" + frameNamedLocally("NormalBackFileData") + "</C>");
    EXPECT_FALSE(plain.as<flat::CheckBoxOptionTable>()->ticked());
    CheckBox* box = plain.node<CheckBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isSelected());
    EXPECT_TRUE(box->getBackNormalFile().file.empty());  // no fallback for check boxes

    FlatOptionsBuilder builder;
    // Nothing is filled in, so the tick comes from the schema's default rather than from the XML
    // code.
    const flatbuffers::Table* bare = handTable<flat::CheckBoxOptionTableBuilder>(builder, [](auto&) {});
    CheckBox* selected = CheckBox::create();
    CheckBoxReader::getInstance()->applyFlatOptions(selected, bare);
    EXPECT_TRUE(selected->isSelected());

    // The tick and the enabled state are independent: this box is selected and disabled at once.
    CheckBox* dark =
        XmlTable(CheckBoxReader::getInstance(), "<C CheckedState=\"True\" DisplayState=\"False\"/>")
            .node<CheckBox>();
    ASSERT_NE(dark, nullptr);
    EXPECT_TRUE(dark->isSelected());
    EXPECT_FALSE(dark->isEnabled());
    EXPECT_FALSE(dark->isBright());
}

// The percent left out of the XML differs by widget, 0 for the slider and 80 for the loading bar.
// Both widgets take the cached frame when the file is missing.
TEST_F(LeafFlatOptionsTest, SliderAndBarPercentsAndFallback) {
    XmlTable slider(SliderReader::getInstance(), "<S>" + frameNamedLocally("BackGroundData") + "</S>");
    EXPECT_EQ(slider.as<flat::SliderOptionTable>()->percentValue(), 0);
    Slider* built = slider.node<Slider>();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->getPercent(), 0);
    EXPECT_EQ(built->getBackFile().file, "sheet-normal.png");

    // The direction is spelled in lower case here, and the bar is expected to end with RIGHT.
    XmlTable bar(LoadingBarReader::getInstance(),
                 "<L ProgressType=\"left_to_right\">" + frameNamedLocally("ImageFileData") + "</L>");
    EXPECT_EQ(bar.as<flat::LoadingBarOptionTable>()->percentValue(), 80);
    LoadingBar* loading = bar.node<LoadingBar>();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getPercent(), 80.0f);
    EXPECT_EQ(loading->getDirection(), LoadingBar::Direction::RIGHT);
    EXPECT_EQ(loading->getRenderFile().file, "sheet-normal.png");
}

// Covers the default text, the font given as a file, and a localized key with no entry.
TEST_F(LeafFlatOptionsTest, BitmapFontLabel) {
    XmlTable label(TextBMFontReader::getInstance(),
                   "<F><LabelBMFontFile_CNB Type=\"MarkedSubImage\" Path=\"" +
                       fixturePath("bmfont/ui/a.fnt") + "\"/><Size X=\"300\" Y=\"300\"/></F>");
    EXPECT_EQ(label.as<flat::TextBMFontOptionTable>()->displayText()->str(), "Fnt Text Label");
    // MarkedSubImage is stored as type 0, and the font is then loaded by its path like a plain
    // file.
    EXPECT_EQ(label.as<flat::TextBMFontOptionTable>()->bitmapFontFile()->resourceType(), 0);
    TextBMFont* font = label.node<TextBMFont>();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getRenderFile().file, fixturePath("bmfont/ui/a.fnt"));
    // The 300 by 300 from the XML does not fix the size: the label goes on following its text.
    EXPECT_TRUE(font->isIgnoreContentAdaptWithSize());
    // A key the language table lacks shows as it is.
    TextBMFont* key =
        XmlTable(TextBMFontReader::getInstance(), "<F LabelText=\"no-such-key\" IsLocalized=\"True\"/>")
            .node<TextBMFont>();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->getString(), "no-such-key");
}

// Checks where the colour goes, when the size from the XML counts, and how a table without fields
// differs from XML without attributes.
TEST_F(LeafFlatOptionsTest, TextColourSizeAndEffects) {
    // An opaque channel order cannot pass by chance here: alpha is 128, red 255 and the others 0,
    // so a mix-up of alpha and red would show in the text colour.
    XmlTable red(TextReader::getInstance(),
                 "<T LabelText=\"hi\" OutlineEnabled=\"True\"><CColor A=\"128\" R=\"255\" G=\"0\" B=\"0\"/>"
                 "<Size X=\"300\" Y=\"200\"/></T>");
    const auto* options = red.as<flat::TextOptionTable>();
    // No font size is given, so this 20 is the XML default. The table built by hand further down
    // has none of these defaults and ends with size 0.
    EXPECT_EQ(options->labelFontSize(), 20);
    EXPECT_EQ(options->outlineWidth(), 1);
    Text* text = red.node<Text>();
    ASSERT_NE(text, nullptr);
    // The colour goes into the text colour, alpha included, while the widget's own colour stays
    // white.
    EXPECT_EQ(text->getColor(), lark::Color3B::WHITE);
    EXPECT_EQ(text->getTextColor(), lark::Color4B(255, 0, 0, 128));
    EXPECT_EQ(text->getOutlineSize(), 1);
    // Custom size off: the label follows its text.
    EXPECT_TRUE(text->isIgnoreContentAdaptWithSize());
    EXPECT_FALSE(text->getContentSize().equals(Size(300, 200)));
    // The same 300 by 200 as above; only IsCustomSize makes the label take it.
    Text* custom =
        XmlTable(TextReader::getInstance(), "<T IsCustomSize=\"True\"><Size X=\"300\" Y=\"200\"/></T>")
            .node<Text>();
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->getContentSize().equals(Size(300, 200)));

    // A table with area 0 by 0 and size 0 by hand: the area stays, size 0.
    FlatOptionsBuilder builder;
    const flatbuffers::Table* bare = handTable<flat::TextOptionTableBuilder>(builder, [](auto&) {});
    Text* kept = Text::create();
    // An area that differs from 0 by 0, so that an absent area written over it would show.
    kept->setTextAreaSize(Size(5, 6));
    TextReader::getInstance()->applyFlatOptions(kept, bare);
    EXPECT_TRUE(kept->getTextAreaSize().equals(Size(5, 6)));
    EXPECT_EQ(kept->getFontSize(), 0.0f);
}

// Goes through a map that loads, one whose image is missing, cells without size, and a table
// without fields.
TEST_F(LeafFlatOptionsTest, CharacterMapLabel) {
    XmlTable atlas(TextAtlasReader::getInstance(),
                   "<A CharWidth=\"16\" CharHeight=\"32\" StartChar=\"0\"><LabelAtlasFileImage_CNB Path=\"" +
                       fixturePath("charmap/digits.png") + "\"/></A>");
    TextAtlas* label = atlas.node<TextAtlas>();
    ASSERT_NE(label, nullptr);
    // The XML has no label text, so these ten digits are the default the label is built with once
    // its map loads.
    EXPECT_EQ(label->getString(), "0123456789");
    EXPECT_TRUE(label->isIgnoreContentAdaptWithSize());

    XmlTable missing(
        TextAtlasReader::getInstance(),
        "<A Tag=\"9\" CharWidth=\"16\" CharHeight=\"32\"><LabelAtlasFileImage_CNB Path=\"no.png\"/></A>");
    TextAtlas* unchanged = missing.node<TextAtlas>();
    ASSERT_NE(unchanged, nullptr);
    // Without its image the map is not set up, and the default text is not set either; the tag
    // from the widget part still arrives, so only the atlas part is passed over.
    EXPECT_TRUE(unchanged->getString().empty());
    EXPECT_EQ(unchanged->getTag(), 9);
    EXPECT_TRUE(unchanged->isIgnoreContentAdaptWithSize());

    // Zero cells set nothing; a table without fields changes nothing.
    TextAtlas* zero =
        XmlTable(TextAtlasReader::getInstance(),
                 "<A><LabelAtlasFileImage_CNB Path=\"" + fixturePath("charmap/digits.png") + "\"/></A>")
            .node<TextAtlas>();
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(zero->getString().empty());
    FlatOptionsBuilder builder;
    TextAtlas* bare = TextAtlas::create();
    // The builder is declared before the call and lives to the end of the test, so the table
    // inside its buffer is valid while it is applied.
    TextAtlasReader::getInstance()->applyFlatOptions(
        bare, handTable<flat::TextAtlasOptionTableBuilder>(builder, [](auto&) {}));
    EXPECT_TRUE(bare->getString().empty());
}

TEST_F(LeafFlatOptionsTest, SpriteSheetsOfFrameImagesAreNoted) {
    // The registry is a singleton that may already hold sheets, so the test counts from what is
    // there instead of expecting a fixed number.
    const size_t before = NodeReaderRegistry::getInstance()->getSpriteSheetOffsets().size();
    // The object is made and dropped at once: building the table is what notes the sheet, and
    // nothing has to be applied to a widget.
    XmlTable(CheckBoxReader::getInstance(),
             "<C><NormalBackFileData Type=\"PlistSubImage\" Path=\"a\" Plist=\"s.plist\"/>"
             "<NodeNormalFileData Type=\"Default\" Path=\"b\"/></C>");
    XmlTable(TextBMFontReader::getInstance(),
             "<F><LabelBMFontFile_CNB Type=\"PlistSubImage\" Plist=\"s.plist\"/></F>");
    // Two of the three children name s.plist, yet one entry is added in all. The count rests on
    // that sheet not having been noted before this test.
    EXPECT_EQ(NodeReaderRegistry::getInstance()->getSpriteSheetOffsets().size(), before + 1);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
