// The panel, scroll, list and page view readers in the JSON and binary
// forms: defaults by kind, form-specific defaults, and a widget of another
// class that gets only what fits it.
#include <gtest/gtest.h>

#include <string>

#include "lark/scene/Director.h"
#include "lark/studio/readers/LayoutReader.h"
#include "lark/studio/readers/ListViewReader.h"
#include "lark/studio/readers/PageViewReader.h"
#include "lark/studio/readers/ScrollViewReader.h"
#include "lark/ui/Layout.h"
#include "lark/ui/LayoutParameter.h"
#include "lark/ui/ListView.h"
#include "lark/ui/PageView.h"
#include "lark/ui/ScrollView.h"
#include "tests/studio/readers/ReaderTestSupport.h"

namespace larkstudio {
namespace test {
namespace {

using lark::Color3B;
using lark::ui::Layout;
using lark::ui::ListView;
using lark::ui::PageView;
using lark::ui::ScrollView;

// The helpers make a new widget per call, but the readers are shared singletons, and a binary
// reader carries size state from one node to the next. A test that depends on size must therefore
// control what the same reader read before.
class ContainerReadersTest : public ReaderTest {
protected:
    // The widget class is chosen by the caller, separately from the reader, so a reader can be
    // given a widget of another kind. The forms are destroyed on return, so everything checked
    // later must have been applied during this call.
    template <typename Widget>
    Widget* json(WidgetReaderProtocol* reader, const std::string& name) {
        DescriptionForms forms("options", name);
        Widget* widget = Widget::create();
        reader->applyJsonProperties(widget, forms.json);
        return widget;
    }
    template <typename Widget>
    Widget* binary(WidgetReaderProtocol* reader, const std::string& name) {
        // The binary form needs both the document and its root node, which is why the reader takes
        // two arguments where the JSON form takes one.
        DescriptionForms forms("options", name);
        Widget* widget = Widget::create();
        reader->applyBinaryProperties(widget, &forms.binary, forms.root());
        return widget;
    }
};

TEST_F(ContainerReadersTest, JsonDefaultColoursByKind) {
    // Holding the widgets as Layout lets one set of checks serve all four kinds, since the
    // background properties belong to that base class.
    struct Case {
        Layout* layout;
        Color3B single;
        Color3B end;
    };
    // Only the page view has a single colour that differs from its gradient end colour. The start
    // colour, colour type, opacity and vector checked below are the same for the four kinds.
    const Case cases[] = {
        {json<Layout>(LayoutReader::getInstance(), "panel_empty"), Color3B(150, 200, 255),
         Color3B(150, 200, 255)},
        {json<ScrollView>(ScrollViewReader::getInstance(), "panel_empty"), Color3B(255, 150, 100),
         Color3B(255, 150, 100)},
        {json<ListView>(ListViewReader::getInstance(), "panel_empty"), Color3B(150, 150, 255),
         Color3B(150, 150, 255)},
        {json<PageView>(PageViewReader::getInstance(), "panel_empty"), Color3B(150, 150, 100),
         Color3B(255, 150, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout->getDescription());
        EXPECT_EQ(c.layout->getBackGroundColor(), c.single);
        EXPECT_EQ(c.layout->getBackGroundStartColor(), Color3B::WHITE);
        EXPECT_EQ(c.layout->getBackGroundEndColor(), c.end);
        EXPECT_EQ(c.layout->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
        EXPECT_EQ(c.layout->getBackGroundColorOpacity(), 100);
        EXPECT_EQ(c.layout->getBackGroundColorVector(), lark::Vec2(0.0f, -0.5f));
    }
}

TEST_F(ContainerReadersTest, PanelColoursInBothForms) {
    // Both forms come from the same named description, so one set of expectations shows that they
    // agree.
    for (Layout* layout : {json<Layout>(LayoutReader::getInstance(), "panel_colours"),
                           binary<Layout>(LayoutReader::getInstance(), "panel_colours")}) {
        EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
        EXPECT_EQ(layout->getBackGroundColor(), Color3B(1, 2, 3));
        EXPECT_EQ(layout->getBackGroundStartColor(), Color3B(4, 5, 6));
        EXPECT_EQ(layout->getBackGroundEndColor(), Color3B(7, 8, 9));
        EXPECT_EQ(layout->getBackGroundColorVector(), lark::Vec2(0.25f, 0.75f));
        EXPECT_EQ(layout->getBackGroundColorOpacity(), 44);
        EXPECT_TRUE(layout->isClippingEnabled());
        EXPECT_EQ(layout->getLayoutType(), Layout::Type::VERTICAL);
        EXPECT_TRUE(layout->getContentSize().equals(lark::Size(64, 48)));
    }
}

TEST_F(ContainerReadersTest, FormSpecificDefaults) {
    // A binary panel without colour keys keeps the widget's colour type and
    // opacity, and without "layoutType" sets type 0.
    Layout* binaryPanel = Layout::create();
    // These values are set by hand and differ from what the JSON reader applies for the same
    // description (solid, opacity 100), so finding them afterwards proves the binary reader left
    // them alone.
    binaryPanel->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    binaryPanel->setBackGroundColorOpacity(77);
    binaryPanel->setLayoutType(Layout::Type::HORIZONTAL);
    DescriptionForms forms("options", "panel_empty");
    LayoutReader::getInstance()->applyBinaryProperties(binaryPanel, &forms.binary, forms.root());
    EXPECT_EQ(binaryPanel->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(binaryPanel->getBackGroundColorOpacity(), 77);
    EXPECT_EQ(binaryPanel->getLayoutType(), Layout::Type::ABSOLUTE);
    // JSON without "layoutType" keeps the widget's.
    Layout* jsonPanel = Layout::create();
    // The same preset as for the binary panel, with the opposite outcome: there HORIZONTAL is
    // replaced by ABSOLUTE, here it survives.
    jsonPanel->setLayoutType(Layout::Type::HORIZONTAL);
    LayoutReader::getInstance()->applyJsonProperties(jsonPanel, forms.json);
    EXPECT_EQ(jsonPanel->getLayoutType(), Layout::Type::HORIZONTAL);
    // JSON cap insets only with nine-slicing, defaulting to (0, 0, 1, 1).
    Layout* sliced = json<Layout>(LayoutReader::getInstance(), "panel_scale9");
    EXPECT_TRUE(sliced->isBackGroundImageScale9Enabled());
    // The origin (2, 3) comes from the description and the 1 x 1 size from the defaults, so a
    // partly given rectangle is filled in member by member.
    EXPECT_TRUE(sliced->getBackGroundImageCapInsets().equals(lark::Rect(2, 3, 1, 1)));
}

TEST_F(ContainerReadersTest, ScrollViewDirectionAndInnerSize) {
    // With no keys to go by, a scroll view is vertical and its inner container 200 x 200.
    ScrollView* plain = json<ScrollView>(ScrollViewReader::getInstance(), "scroll_default");
    EXPECT_EQ(plain->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_TRUE(plain->getInnerContainerSize().equals(lark::Size(200, 200)));
    // The fraction is cut off rather than rounded; rounding 2.9 would give 3, a different
    // direction.
    ScrollView* fraction = json<ScrollView>(ScrollViewReader::getInstance(), "scroll_direction_fraction");
    EXPECT_EQ(fraction->getDirection(), ScrollView::Direction::HORIZONTAL);  // 2.9 gives 2
    EXPECT_TRUE(fraction->isBounceEnabled());
    ScrollView* binaryView = binary<ScrollView>(ScrollViewReader::getInstance(), "scroll_direction_fraction");
    EXPECT_TRUE(binaryView->getInnerContainerSize().equals(lark::Size(300, 500)));
    // A binary view without an inner height keeps its own.
    ScrollView* widthOnly = ScrollView::create();
    widthOnly->setContentSize(lark::Size(100, 100));
    // 250 is neither the JSON default of 200 nor the content height of 100, so finding it
    // afterwards means the widget's own height was kept. The width, given as 321, is replaced
    // independently.
    widthOnly->setInnerContainerSize(lark::Size(150, 250));
    DescriptionForms forms("options", "scroll_inner_width_only");
    ScrollViewReader::getInstance()->applyBinaryProperties(widthOnly, &forms.binary, forms.root());
    EXPECT_EQ(widthOnly->getInnerContainerSize().width, 321.0f);
    EXPECT_EQ(widthOnly->getInnerContainerSize().height, 250.0f);
}

TEST_F(ContainerReadersTest, ListViewDirectionAndMargin) {
    // A list falls back to horizontal, unlike the scroll view, although both report direction
    // through the same enum.
    ListView* plain = json<ListView>(ListViewReader::getInstance(), "list_default");
    EXPECT_EQ(plain->getDirection(), ScrollView::Direction::HORIZONTAL);
    for (ListView* list : {json<ListView>(ListViewReader::getInstance(), "list_options"),
                           binary<ListView>(ListViewReader::getInstance(), "list_options")}) {
        EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
        EXPECT_FLOAT_EQ(list->getItemsMargin(), 6.5f);
    }
}

// The size a binary panel reader records carries to the next node it reads;
// after a node that adapted to the screen, the next one's own width and
// height still count, whatever its adapt flag says.
TEST_F(ContainerReadersTest, BinarySizeAndAdaptFlagCarryToTheNextPanel) {
    const lark::Size window = lark::Director::getInstance()->getWinSize();
    // If the window were 30 x 40, a node using its own size would look the same as one that
    // adapted to the screen, and the cases would prove nothing.
    ASSERT_FALSE(window.equals(lark::Size(30, 40)));
    struct Case {
        const char* before;
        const char* node;
        lark::Size size;
    };
    // A missing dimension comes from the size recorded before. After "sized" (120 x 80), a node
    // giving only width 30 ends at 30 x 80; after "adapt_screen" the same node ends at 30 x the
    // window height. A node with neither dimension takes the whole recorded size.
    const Case cases[] = {
        {"adapt_screen", "adapt_off_sized", lark::Size(30, 40)},
        {"adapt_screen", "adapt_off_width_only", lark::Size(30, window.height)},
        {"adapt_screen", "adapt_off", window},
        {"adapt_screen", "unsized", window},
        {"adapt_screen", "adapt_screen", window},
        {"sized", "unsized", lark::Size(120, 80)},
        {"sized", "adapt_off_width_only", lark::Size(30, 80)},
    };
    // The casts give the list one element type, as the two readers are different classes. Both
    // must carry the size over in the same way.
    for (WidgetReaderProtocol* reader :
         {static_cast<WidgetReaderProtocol*>(LayoutReader::getInstance()),
          static_cast<WidgetReaderProtocol*>(ScrollViewReader::getInstance())}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.before) + " then " + c.node);
            // The three reads must stay in this order and use the same reader: the first replaces
            // the size and flag left over from the previous case, the second sets up the state
            // under test, and the third is measured. ScrollView is used throughout because it is
            // also a Layout and so suits both readers.
            binary<ScrollView>(reader, "adapt_off_sized");  // no flag from earlier cases
            binary<ScrollView>(reader, c.before);
            const ScrollView* panel = binary<ScrollView>(reader, c.node);
            EXPECT_TRUE(panel->getContentSize().equals(c.size))
                << panel->getContentSize().width << " x " << panel->getContentSize().height;
        }
    }
}

// A binary panel's common keys hold whatever the record and panel keys
// around them do: a flip ahead of the scale it mirrors, a layout parameter.
TEST_F(ContainerReadersTest, BinaryPanelCommonKeysAroundItsOwn) {
    // The flip is read before the scale, yet both must hold at the end: the panel is flipped and
    // getScaleX still reports +2, not -2.
    Layout* panel = binary<Layout>(LayoutReader::getInstance(), "panel_flip_then_scale");
    EXPECT_TRUE(panel->isFlippedX());
    EXPECT_FLOAT_EQ(panel->getScaleX(), 2.0f);
    EXPECT_EQ(panel->getName(), "flipped");
    EXPECT_EQ(panel->getTag(), 4);
    EXPECT_EQ(panel->getPosition(), lark::Vec2(3, 4));
    EXPECT_EQ(panel->getColor(), Color3B(9, 255, 255));
    EXPECT_EQ(panel->getOpacity(), 128);
    // The panel's colour and opacity also reach its background image, so both report the same
    // values.
    EXPECT_EQ(panel->getBackGroundImageColor(), Color3B(9, 255, 255));
    EXPECT_EQ(panel->getBackGroundImageOpacity(), 128);
    EXPECT_TRUE(panel->isClippingEnabled());
    EXPECT_FALSE(panel->isIgnoreContentAdaptWithSize());
    // The cast checks the kind of parameter as well as its presence; it gives null for another
    // class, and the assertion stops the test before the gravity is read.
    auto* parameter = dynamic_cast<lark::ui::LinearLayoutParameter*>(panel->getLayoutParameter());
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->getGravity(), lark::ui::LinearLayoutParameter::LinearGravity::TOP);
}

TEST_F(ContainerReadersTest, AWidgetOfAnotherClassGetsWhatFits) {
    // A game's plain widget under a container's name: the common
    // properties apply, the container ones are skipped.
    for (WidgetReaderProtocol* reader : {static_cast<WidgetReaderProtocol*>(LayoutReader::getInstance()),
                                         static_cast<WidgetReaderProtocol*>(ScrollViewReader::getInstance()),
                                         static_cast<WidgetReaderProtocol*>(ListViewReader::getInstance()),
                                         static_cast<WidgetReaderProtocol*>(PageViewReader::getInstance())}) {
        // One description serves both forms. Its tag of 5 is a common property, so it must arrive
        // even on a plain widget, which has no background, clipping or layout type to receive the
        // rest.
        DescriptionForms forms("options", "panel_colours");
        lark::ui::Widget* plain = lark::ui::Widget::create();
        reader->applyJsonProperties(plain, forms.json);
        EXPECT_EQ(plain->getTag(), 5);
        lark::ui::Widget* other = lark::ui::Widget::create();
        reader->applyBinaryProperties(other, &forms.binary, forms.root());
        EXPECT_EQ(other->getTag(), 5);
    }
}

TEST_F(ContainerReadersTest, HostileOptionsStayDefined) {
    // No property values are checked for these descriptions; the point is that both readers get
    // through them and return.
    for (const char* name : {"huge_and_negative", "wrong_types", "panel_image_short"}) {
        SCOPED_TRACE(name);
        // The this-> is required: the local variable's name is already in scope in its own
        // initialiser and would hide the member template.
        ListView* json = this->json<ListView>(ListViewReader::getInstance(), name);
        ListView* bin = binary<ListView>(ListViewReader::getInstance(), name);
        EXPECT_NE(json, nullptr);
        EXPECT_NE(bin, nullptr);
    }
}

// A repeated key reads its first member; a member of another type (or null)
// reads as the key's default, though it counts as present where presence
// matters (a null opacity is present).
TEST_F(ContainerReadersTest, RepeatedAndMistypedJsonKeys) {
    // The repeated keys come in both orders: "tag" has the mistyped value first, "colorG" the
    // usable one. If a reader went on to a later member, tag would be 3 instead of its default 0.
    const std::string text = R"({"tag": "7", "tag": 3, "name": 9, "bgColorR": 10, "bgColorR": 20,
        "clipAble": 1, "opacity": null, "colorR": "x", "colorG": 40, "colorG": "y",
        "innerWidth": "wide", "innerHeight": 500, "direction": true, "bgColorOpacity": 1e12})";
    rapidjson::Document options;
    // Without a parsed object the reader would have nothing valid to look keys up in, so a parse
    // failure ends the test here.
    ASSERT_TRUE(parseJsonDocument(options, text.data(), text.size(), "options"));
    ScrollView* scrollView = ScrollView::create();
    ScrollViewReader::getInstance()->applyJsonProperties(scrollView, options);
    EXPECT_EQ(scrollView->getTag(), 0);
    EXPECT_EQ(scrollView->getName(), "default");
    // Red is the first bgColorR, 10. Green and blue are absent and take the scroll view's own
    // defaults, 150 and 100.
    EXPECT_EQ(scrollView->getBackGroundColor(), Color3B(10, 150, 100));
    EXPECT_FALSE(scrollView->isClippingEnabled());
    // The null opacity gives 0 on the widget but 255 on the background image: the two fall back to
    // different defaults for the same key.
    EXPECT_EQ(scrollView->getOpacity(), 0);
    EXPECT_EQ(scrollView->getBackGroundImageOpacity(), 255);
    // The mistyped colorR splits the same way, 0 here and 255 on the image. Green is the first
    // colorG, 40, in both, and the absent blue is 255 in both.
    EXPECT_EQ(scrollView->getColor(), Color3B(0, 40, 255));
    EXPECT_EQ(scrollView->getBackGroundImageColor(), Color3B(255, 40, 255));
    // The dimensions fall back separately: the text width gives the default 200, while the height
    // keeps its 500.
    EXPECT_TRUE(scrollView->getInnerContainerSize().equals(lark::Size(200.0f, 500.0f)));
    EXPECT_EQ(scrollView->getDirection(), ScrollView::Direction::VERTICAL);
    // 1e12 is a number, so the default of 100 does not apply; the value is limited to the top of
    // the byte range instead of wrapping.
    EXPECT_EQ(scrollView->getBackGroundColorOpacity(), 255);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
