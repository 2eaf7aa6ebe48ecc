/*
 * Checks the stateless UI helpers and the action tag index against small widget trees and tables
 * of cases. The trees repeat tags on purpose, so that the order of the walk decides which widget
 * is found, and the index has to agree with the plain search on each tag tried. The tables run
 * text and cap insets through their limits: past the end, broken UTF-8, textures too small or of
 * no size. The last test converts one node's box under two views, which separates the flip of the
 * y axis from the pixel density.
 */
#include <gtest/gtest.h>

#include <string>

#include "lark/ui/ActionTagIndex.h"
#include "lark/ui/Helper.h"
#include "lark/ui/ScrollView.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/WidgetTestSupport.h"

namespace lark {
namespace {

using ui::Helper;

class HelperTest : public test::WidgetTest {};

TEST_F(HelperTest, SearchesGoDepthFirstThroughWidgetChildrenOnly) {
    test::NotingWidget* root = widget("root");
    root->setTag(1);
    test::NotingWidget* first = widget("first");
    first->setTag(2);
    first->setActionTag(30);
    test::NotingWidget* deep = widget("deep");
    deep->setTag(3);
    deep->setActionTag(40);
    // deep and second share tag 3 and action tag 40. The walk finishes the subtree of first before
    // it reaches second, so deep is found although it lies lower.
    first->addChild(deep);
    root->addChild(first);
    test::NotingWidget* second = widget("second");
    second->setTag(3);
    second->setActionTag(40);
    root->addChild(second);
    // Below a plain node: never searched.
    Node* plain = Node::create();
    root->addChild(plain);
    test::NotingWidget* hidden = widget("hidden");
    hidden->setTag(9);
    plain->addChild(hidden);

    EXPECT_EQ(Helper::seekWidgetByTag(root, 1), root);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 3), deep);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 9), nullptr);
    EXPECT_EQ(Helper::seekWidgetByTag(nullptr, 1), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(root, "second"), second);
    // Names are matched with their case.
    EXPECT_EQ(Helper::seekWidgetByName(root, "Second"), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(root, "hidden"), nullptr);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 40), deep);
    // No action tag was set on root, so it still has 0, and a search for 0 stops at the first
    // widget it looks at.
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 0), root);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(nullptr, 0), nullptr);
}

TEST_F(HelperTest, TheActionTagIndexFindsWhatTheSearchFinds) {
    // Tags repeated deeper before shallower, a scroll view's items, widgets
    // below a plain node, and one tag no widget carries.
    test::NotingWidget* root = widget("root");
    root->setActionTag(1);
    test::NotingWidget* first = widget("first");
    first->setActionTag(2);
    test::NotingWidget* deep = widget("deep");
    deep->setActionTag(3);
    first->addChild(deep);
    root->addChild(first);
    ui::ScrollView* scroll = ui::ScrollView::create();
    // The scroll view repeats the tag of deep and comes later in the walk, so an index that let
    // later widgets overwrite earlier ones would return it for 3.
    scroll->setActionTag(3);
    test::NotingWidget* item = widget("item");
    item->setActionTag(4);
    scroll->addChild(item);
    root->addChild(scroll);
    test::NotingWidget* second = widget("second");
    second->setActionTag(2);
    root->addChild(second);
    Node* plain = Node::create();
    test::NotingWidget* hidden = widget("hidden");
    hidden->setActionTag(5);
    plain->addChild(hidden);
    root->addChild(plain);

    ui::ActionTagIndex index(root);
    EXPECT_EQ(index.getRoot(), root);
    // Nothing is walked before the first lookup.
    EXPECT_EQ(index.getWidgetsVisited(), 0u);
    // Tags 2 and 3 are asked for twice, and 5, 0 and 99 have no match, so repeated and failed
    // lookups are covered by the visit count below.
    for (int tag : {1, 2, 3, 4, 5, 0, 99, 2, 3}) {
        EXPECT_EQ(index.find(tag), ui::Helper::seekActionWidgetByActionTag(root, tag)) << tag;
    }
    EXPECT_EQ(index.find(2), first);
    EXPECT_EQ(index.find(3), deep);
    EXPECT_EQ(index.find(4), item);
    EXPECT_EQ(index.find(5), nullptr);
    // Each widget once, however many lookups: root, first, deep, the scroll
    // view, its item and second.
    EXPECT_EQ(index.getWidgetsVisited(), 6u);

    // With no root a lookup gives null and walks nothing.
    ui::ActionTagIndex none(nullptr);
    EXPECT_EQ(none.find(0), nullptr);
    EXPECT_EQ(none.getWidgetsVisited(), 0u);
}

TEST_F(HelperTest, SubstringsCountCharactersNotBytes) {
    // The second character takes two bytes.
    const std::string text = "a\xc3\xa9xyz";
    struct Case {
        std::string text;
        size_t start;
        size_t length;
        std::string expected;
    };
    // The text has five characters in six bytes. Start 1 with length 3 gives the two-byte
    // character, x and y; start 3 with length 10 is cut to "yz". A start at or past the end and
    // malformed bytes give an empty string, and a four-byte character counts as one.
    const Case cases[] = {
        {text, 1, 3, "\xc3\xa9xy"},
        {text, 0, 5, text},
        {text, 3, 10, "yz"},
        {text, 4, 0, ""},
        {text, 5, 1, ""},
        {text, 6, 1, ""},
        {"a\xc3", 0, 1, ""},
        {"\xff\xfe", 0, 1, ""},
        {"", 0, 1, ""},
        {"\xf0\x9f\x98\x80!", 0, 1, "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Helper::getSubStringOfUTF8String(c.text, c.start, c.length), c.expected)
            << "start " << c.start << ", length " << c.length;
    }
    // Three characters, four bytes: 2 + 1 + 1.
    EXPECT_EQ(Helper::getSubStringOfUTF8String(text, 1, 3).size(), 4u);
}

TEST_F(HelperTest, CapInsetsAreKeptWithinTheTexture) {
    struct Case {
        Rect insets;
        Size texture;
        Rect expected;
    };
    // Each axis is handled by itself. An inset of 30 in a width of 20 becomes a strip of 1 at 20 /
    // 2 = 10, while the height of 40 leaves the other axis alone. A side of 0 gives origin 0 and
    // length 0, and a side of exactly 30 keeps the insets.
    const Case cases[] = {
        {Rect(2, 2, 30, 30), Size(20, 40), Rect(10, 2, 1, 30)},
        {Rect(2, 2, 30, 30), Size(0, 40), Rect(0, 2, 0, 30)},
        {Rect(2, 2, 30, 30), Size(40, 20), Rect(2, 10, 30, 1)},
        {Rect(2, 2, 30, 30), Size(10, 0), Rect(5, 0, 1, 0)},
        {Rect(2, 2, 30, 30), Size(30, 30), Rect(2, 2, 30, 30)},
    };
    for (const Case& c : cases) {
        const Rect result = Helper::restrictCapInsetRect(c.insets, c.texture);
        EXPECT_TRUE(result.equals(c.expected)) << result.origin.x << ", " << result.origin.y << ", "
                                               << result.size.width << ", " << result.size.height;
    }
}

// A view showing the design space at two pixels per point.
class DoubleDensityView : public test::HeadlessGLView {
public:
    // The frame size is doubled to match the scale of 2 on both axes, so the two describe the same
    // view.
    explicit DoubleDensityView(const Size& designSize)
        : HeadlessGLView(designSize, nullptr), _frame(designSize.width * 2.0f, designSize.height * 2.0f) {}
    const Size& getFrameSize() const override { return _frame; }
    float getScaleX() const override { return 2.0f; }
    float getScaleY() const override { return 2.0f; }

private:
    Size _frame;
};

TEST_F(HelperTest, TheScreenRectangleOfANodeIsInFramePixelsFromTheTopLeft) {
    Node* node = Node::create();
    node->setContentSize(Size(50, 30));
    node->setPosition(Vec2(100, 200));
    scene->addChild(node);

    Rect screen = Helper::convertBoundingBoxToScreen(node);
    // The y axis is flipped and the top edge counts: 640 - (200 + 30) = 410. With two pixels per
    // point all four numbers double, giving (200, 820, 100, 60).
    EXPECT_TRUE(screen.equals(Rect(100, 410, 50, 30)));

    auto* view = new DoubleDensityView(Size(test::kUiWindowWidth, test::kUiWindowHeight));
    director->setOpenGLView(view);
    // Gives up the reference from `new` once the director has the view.
    view->release();
    screen = Helper::convertBoundingBoxToScreen(node);
    EXPECT_TRUE(screen.equals(Rect(200, 820, 100, 60)));

    test::LogCapture log;
    // A null node gives the zero rectangle and a log line naming the function, not a crash.
    EXPECT_TRUE(Helper::convertBoundingBoxToScreen(nullptr).equals(Rect::ZERO));
    EXPECT_TRUE(log.contains("Helper::convertBoundingBoxToScreen"));
}

}  // namespace
}  // namespace lark
