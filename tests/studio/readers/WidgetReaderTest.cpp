// The widget reader's common properties in the JSON and binary forms, read
// from both forms of one generated description.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lark/scene/Director.h"
#include "lark/studio/readers/WidgetReader.h"
#include "lark/ui/Layout.h"
#include "lark/ui/LayoutParameter.h"
#include "lark/ui/Widget.h"
#include "tests/studio/readers/ReaderTestSupport.h"

namespace larkstudio {
namespace test {
namespace {

using lark::ui::LayoutParameter;
using lark::ui::Widget;

// Each test names a description, has DescriptionForms build its JSON and binary forms, lets the
// shared WidgetReader apply one of them to a widget, and checks what the widget then reports. The
// JSON path takes two reader calls, common properties and then colours, while the binary path
// takes one. The reader comes from getInstance(), so what it keeps from one binary node can reach
// the next, and the order of the calls matters in the size test.
class WidgetReaderTest : public ReaderTest {
protected:
    // The colour call is a pass of its own: without it the widget would keep its own colour
    // values, and the checks on them would say nothing about the description.
    Widget* fromJson(const std::string& name) {
        DescriptionForms forms("options", name);
        Widget* widget = Widget::create();
        WidgetReader* reader = WidgetReader::getInstance();
        reader->applyJsonProperties(widget, forms.json);
        reader->applyJsonColorProperties(widget, forms.json);
        return widget;
    }
    // A panel by default: a plain widget ignores its content size.
    Widget* fromBinary(const std::string& name, Widget* widget = nullptr) {
        DescriptionForms forms("options", name);
        if (widget == nullptr) widget = lark::ui::Layout::create();
        WidgetReader::getInstance()->applyBinaryProperties(widget, &forms.binary, forms.root());
        return widget;
    }
};

TEST_F(WidgetReaderTest, JsonCommonProperties) {
    Widget* widget = fromJson("widget_common");
    EXPECT_EQ(widget->getName(), "common");
    EXPECT_EQ(widget->getTag(), 7);
    EXPECT_EQ(widget->getActionTag(), 70);
    EXPECT_EQ(widget->getPosition(), lark::Vec2(10, 20));
    EXPECT_TRUE(widget->getContentSize().equals(lark::Size(30, 40)));
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(widget->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(widget->getRotation(), 15.0f);
    EXPECT_EQ(widget->getLocalZOrder(), 3);
    EXPECT_EQ(widget->getOpacity(), 44);  // 300 keeps its low 8 bits
    EXPECT_EQ(widget->getColor(), lark::Color3B(10, 255, 255));
    EXPECT_EQ(widget->getAnchorPoint(), lark::Vec2(0.2f, 0.5f));  // only x given
    EXPECT_TRUE(widget->isFlippedX());
    EXPECT_FALSE(widget->isTouchEnabled());
}

TEST_F(WidgetReaderTest, JsonDefaultsAndVisibility) {
    Widget* empty = fromJson("widget_empty");
    EXPECT_EQ(empty->getName(), "default");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->getColor(), lark::Color3B::WHITE);
    EXPECT_EQ(empty->getAnchorPoint(), lark::Vec2(0.5f, 0.5f));
    // A description without layout data leaves the parameter null, so callers have to test the
    // pointer before using it.
    EXPECT_EQ(empty->getLayoutParameter(), nullptr);
    EXPECT_FALSE(fromJson("widget_hidden")->isVisible());
}

TEST_F(WidgetReaderTest, JsonAdaptScreenTakesTheWindow) {
    // The expected size is asked of the director at the time of the check, so the test holds for
    // whatever window the run has.
    EXPECT_TRUE(
        fromJson("adapt_screen")->getContentSize().equals(lark::Director::getInstance()->getWinSize()));
}

TEST_F(WidgetReaderTest, LayoutParametersInBothForms) {
    // One row gives the description's name and the parameter type and margin that both forms must
    // yield.
    struct Case {
        const char* name;
        LayoutParameter::Type type;
        lark::ui::Margin margin;
    };
    const Case cases[] = {
        {"widget_linear", LayoutParameter::Type::LINEAR, lark::ui::Margin()},
        {"widget_linear_margin", LayoutParameter::Type::LINEAR, lark::ui::Margin(1, 2, 3, 4)},
        {"widget_relative", LayoutParameter::Type::RELATIVE, lark::ui::Margin()},
        {"widget_relative_unnamed", LayoutParameter::Type::RELATIVE, lark::ui::Margin()},
    };
    for (const Case& c : cases) {
        // Both widgets are built before the body runs, and the same expectations are applied to
        // each, so a difference between the two forms fails under the case's name.
        for (Widget* widget : {fromJson(c.name), fromBinary(c.name)}) {
            LayoutParameter* parameter = widget->getLayoutParameter();
            // An assertion rather than an expectation, because the next lines dereference the
            // pointer.
            ASSERT_NE(parameter, nullptr) << c.name;
            EXPECT_EQ(parameter->getLayoutType(), c.type) << c.name;
            EXPECT_EQ(parameter->getMargin(), c.margin) << c.name;
        }
    }
    auto* relative =
        dynamic_cast<lark::ui::RelativeLayoutParameter*>(fromJson("widget_relative")->getLayoutParameter());
    // The cast gives null for a parameter of another class, which stops the test before the names
    // are read.
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->getRelativeName(), "me");
    EXPECT_EQ(relative->getRelativeToWidgetName(), "you");
    auto* linear =
        dynamic_cast<lark::ui::LinearLayoutParameter*>(fromBinary("widget_linear")->getLayoutParameter());
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->getGravity(), lark::ui::LinearLayoutParameter::LinearGravity(2));
    // A parameter type the reader does not know gives no parameter at all, not a default one, in
    // either form.
    EXPECT_EQ(fromJson("widget_unknown_parameter")->getLayoutParameter(), nullptr);
    EXPECT_EQ(fromBinary("widget_unknown_parameter")->getLayoutParameter(), nullptr);
}

// Visibility in binary text is true for "1" alone. "True" and "2" both hide the widget, so the
// rule is neither a word match nor a test for non-zero.
TEST_F(WidgetReaderTest, BinaryTruthIsTheIntegerOne) {
    EXPECT_TRUE(fromBinary("visible_text_1")->isVisible());
    EXPECT_FALSE(fromBinary("visible_text_True")->isVisible());
    EXPECT_FALSE(fromBinary("visible_text_2")->isVisible());
}

TEST_F(WidgetReaderTest, BinaryEmptyNameIsDefault) {
    EXPECT_EQ(fromBinary("name_empty")->getName(), "default");
}

// The order of the two reads is the point: "sized" leaves 120 by 80 behind in the shared reader,
// and "unsized" then gives that size to a newly made panel. Read alone or first, "unsized" would
// have no such size to take over.
TEST_F(WidgetReaderTest, BinarySizeCarriesToTheNextNode) {
    EXPECT_TRUE(fromBinary("sized")->getContentSize().equals(lark::Size(120, 80)));
    EXPECT_TRUE(fromBinary("unsized")->getContentSize().equals(lark::Size(120, 80)));
    Widget* ignoring = Widget::create();
    // The last part rests on this: only a widget that ignores its content size can show that the
    // carried size is not forced on it.
    ASSERT_TRUE(ignoring->isIgnoreContentAdaptWithSize());
    const lark::Size before = ignoring->getContentSize();
    fromBinary("unsized", ignoring);
    EXPECT_TRUE(ignoring->getContentSize().equals(before));
}

TEST_F(WidgetReaderTest, HostileValuesStayDefined) {
    for (const char* name : {"huge_and_negative", "wrong_types"}) {
        Widget* json = fromJson(name);
        Widget* binary = fromBinary(name);
        for (Widget* widget : {json, binary}) {
            // A NaN or an infinity would fail here. The values themselves are left open, since the
            // two forms need not read such input alike.
            EXPECT_TRUE(std::isfinite(widget->getPosition().x)) << name;
            EXPECT_TRUE(std::isfinite(widget->getContentSize().height)) << name;
        }
    }
    // 1e300 is no float: it reads as 0 from binary text.
    EXPECT_EQ(fromBinary("huge_and_negative")->getPosition().x, 0.0f);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
