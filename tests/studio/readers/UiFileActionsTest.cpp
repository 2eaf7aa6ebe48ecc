// The actions of a UI file bound to its widgets: each action node takes the
// first widget with its action tag in the order a search of the tree finds
// it (a widget before its children, children in order, a view's items
// where the view keeps them), in both forms of one file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/ui/Helper.h"
#include "lark/ui/Widget.h"
#include "tests/studio/readers/ReaderTestSupport.h"

namespace larkstudio {
namespace test {
namespace {

using lark::ui::Widget;

class UiFileActionsTest : public ReaderTest {
protected:
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        ReaderTest::TearDown();
    }

    Widget* load(const std::string& file) {
        GUIReader* reader = GUIReader::getInstance();
        const bool binary = file.size() > 4 && file.compare(file.size() - 4, 4, ".lsb") == 0;
        return binary ? reader->loadBinaryUiFile(uiFixture(file)) : reader->loadJsonUiFile(uiFixture(file));
    }
};

// The tags the nodes of action_bindings (tests/fixtures/ui_descriptions.py,
// ACTION_BINDINGS) name, in node order, and the widget each binds to.
struct Binding {
    int tag;
    const char* widget;
};
const Binding kBindings[] = {{1, "root"},   {10, "a"},   {20, "a1"}, {30, "a1x"}, {40, "b1"},
                             {0, "b1y"},    {50, "c"},   {60, "c1"}, {70, "d"},   {80, "d1"},
                             {99, nullptr}, {30, "a1x"}, {20, "a1"}};

TEST_F(UiFileActionsTest, NodesBindTheFirstWidgetOfTheirTagInSearchOrder) {
    for (const char* file : {"action_bindings.json", "action_bindings.lsb"}) {
        SCOPED_TRACE(file);
        Widget* root = load(file);
        ASSERT_NE(root, nullptr);
        ActionObject* action = ActionManagerEx::getInstance()->getActionByName(file, "bind");
        ASSERT_NE(action, nullptr);
        const auto& nodes = action->getActionNodes();
        ASSERT_EQ(nodes.size(), std::size(kBindings));
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Binding& expected = kBindings[i];
            ActionNode* node = nodes.at(i);
            SCOPED_TRACE("node " + std::to_string(i) + ", tag " + std::to_string(expected.tag));
            EXPECT_EQ(node->getActionTag(), expected.tag);
            // The tree search finds the same widget.
            EXPECT_EQ(node->getBoundObject(),
                      lark::ui::Helper::seekActionWidgetByActionTag(root, expected.tag));
            auto* bound = dynamic_cast<Widget*>(node->getBoundObject());
            if (expected.widget == nullptr) {
                EXPECT_EQ(bound, nullptr);
                EXPECT_TRUE(node->isPlaybackDone());
                continue;
            }
            ASSERT_NE(bound, nullptr);
            EXPECT_EQ(bound->getName(), expected.widget);
            EXPECT_EQ(bound->getActionTag(), expected.tag);
        }
        // Bound nodes play on their widgets: the first frame makes them
        // transparent.
        action->play();
        EXPECT_EQ(dynamic_cast<Widget*>(nodes.at(1)->getBoundObject())->getOpacity(), 0);
        action->stop();
    }
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
