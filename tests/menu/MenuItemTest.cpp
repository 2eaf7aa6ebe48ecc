/*
 * Checks the behaviour of menu items without textures: plain nodes with a set size stand in for
 * labels and images. The fixture adds to the shared menu fixture, whose `calls` list collects what
 * the item callbacks write, so a test compares that list to learn which activations got through
 * and in what order. Zooms are moved on by explicit time steps, which makes the scales in the
 * middle of an action predictable. A second fixture derives from the first and adds three
 * sub-items for the toggle tests. Several tests hand an item something it must refuse, then check
 * both the log line and that the old state is still there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/actions/ScaleActions.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/menu/Menu.h"
#include "lark/menu/MenuItem.h"
#include "lark/menu/MenuItemLabel.h"
#include "lark/menu/MenuItemSprite.h"
#include "lark/menu/MenuItemToggle.h"
#include "tests/menu/MenuTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

class MenuItemTest : public test::MenuTest {
protected:
    // Takes out the script engine that a test may have set, so that it does not hear events from
    // later tests. This is done before the base fixture tears down its own state.
    void TearDown() override {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        MenuTest::TearDown();
    }

    // An item needs only a size and a parent link from its label or image here, so a bare node is
    // enough and no texture is loaded.
    static Node* sized(float width, float height) {
        Node* node = Node::create();
        node->setContentSize(Size(width, height));
        return node;
    }

    // A label item in the running scene, so that its zoom runs.
    MenuItemLabel* runningLabelItem() {
        // The callback writes down the scale at the moment it runs, which lets a test see whether
        // the zoom was undone before or after the call. std::to_string prints six decimals, hence
        // "scale 2.000000".
        MenuItemLabel* made = MenuItemLabel::create(sized(50, 20), [this](Ref* sender) {
            calls.push_back("scale " + std::to_string(static_cast<Node*>(sender)->getScale()));
        });
        scene->addChild(made);
        return made;
    }
};

TEST_F(MenuItemTest, TheBaseItemKeepsItsFlagsAndRectangle) {
    MenuItem* made = item("made", 40, 20);
    EXPECT_TRUE(made->isEnabled());
    EXPECT_FALSE(made->isSelected());
    EXPECT_EQ(made->getAnchorPoint(), Vec2(0.5f, 0.5f));
    made->setPosition(100, 50);
    // The anchor is the middle, so the rectangle starts half a size before the position: 100 - 20
    // = 80 and 50 - 10 = 40.
    const Rect rect = made->rect();
    EXPECT_TRUE(rect.equals(Rect(80, 40, 40, 20)));
    made->activate();
    // The second activation has no callback to run and must add nothing, so `calls` still holds a
    // single entry.
    made->setCallback(nullptr);
    made->activate();
    EXPECT_EQ(calls, (std::vector<std::string>{"made"}));
}

TEST_F(MenuItemTest, ListsEndingWithNullGiveTheItemsInOrder) {
    MenuItem* first = item("first");
    MenuItem* second = item("second");
    Menu* menu = Menu::create(first, second, nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 2u);
    EXPECT_EQ(menu->getChildren().at(0), first);
    // Local z orders follow the place in the list, counted from 0, so the second item gets 1.
    EXPECT_EQ(second->getLocalZOrder(), 1);
    // Here the ending null is the first argument: the result is an empty menu, not a null pointer.
    Menu* none = Menu::create(static_cast<MenuItem*>(nullptr));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getChildrenCount(), 0u);
    EXPECT_EQ(Menu::create()->getChildrenCount(), 0u);

    // The items leave the menu first, because the toggle makes the sub-item it shows its own child
    // and a node can have one parent only.
    menu->removeAllChildren();
    MenuItemToggle* toggle = MenuItemToggle::createWithCallback(nullptr, first, second, nullptr);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->getSubItems().size(), 2u);
    EXPECT_EQ(toggle->getSelectedItem(), first);
    EXPECT_EQ(MenuItemToggle::create(second)->getSelectedItem(), second);
}

// A script engine that only listens: it notes the item of each menu click and returns 0 for every
// event.
class ClickRecorder : public ScriptEngineProtocol {
public:
    ScriptType scriptType() override { return kScriptTypeSecondary; }
    int sendScriptEvent(ScriptEventRecord* event) override {
        // The type is checked before the cast, since `data` is an untyped pointer and is read as
        // MenuItemScriptData only for this event.
        if (event->type == MenuItem::kMenuClickedScriptEvent) {
            clicked.push_back(static_cast<MenuItemScriptData*>(event->data)->item);
        }
        return 0;
    }
    std::vector<MenuItem*> clicked;
};

TEST_F(MenuItemTest, ActivationTellsASecondaryScriptEngine) {
    // The engine is handed to the manager, and the test never deletes it. The pointer is kept to
    // read the clicks, which must happen before TearDown removes the engine.
    auto* engine = new ClickRecorder();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    MenuItem* made = item("made");
    made->activate();
    // A disabled item tells neither side: the engine's list and the callback's list both stay at
    // the one entry from before.
    made->setEnabled(false);
    made->activate();
    EXPECT_EQ(engine->clicked, (std::vector<MenuItem*>{made}));
    EXPECT_EQ(calls, (std::vector<std::string>{"made"}));
}

TEST_F(MenuItemTest, ALabelItemZoomsFromItsBaseScale) {
    MenuItemLabel* made = runningLabelItem();
    EXPECT_TRUE(made->getContentSize().equals(Size(50, 20)));
    EXPECT_EQ(made->getLabel()->getAnchorPoint(), Vec2::ZERO);
    // The base scale is set before the press. The zoom is 1.2 times the base, so the target is 2.0
    // * 1.2 = 2.4.
    made->setScale(2.0f);

    made->selected();
    stepNew(0.1f);
    EXPECT_FLOAT_EQ(made->getScale(), 2.4f);
    made->unselected();
    // Half the 0.1 seconds that the full zoom is given above, so the scale must lie strictly
    // between the two ends.
    stepNew(0.05f);
    const float halfway = made->getScale();
    EXPECT_GT(halfway, 2.0f);
    EXPECT_LT(halfway, 2.4f);

    // Pressed again during the zoom-out: from where it is towards 2.4, and
    // the base stays 2.
    made->selected();
    // A new zoom replaces the one still running. With two at once, both would write the scale at
    // every step.
    EXPECT_EQ(made->getNumberOfRunningActionsByTag(MenuItemLabel::kZoomActionTag), 1);
    stepNew(0.1f);
    // Had the base been read from the scale in mid-zoom, the target would differ: from 2.2, for
    // example, it would be 2.64.
    EXPECT_FLOAT_EQ(made->getScale(), 2.4f);

    // Activating while zoomed snaps back to the base before the callback.
    made->activate();
    EXPECT_EQ(calls, (std::vector<std::string>{"scale 2.000000"}));
    EXPECT_EQ(made->getNumberOfRunningActions(), 0);
}

TEST_F(MenuItemTest, ADisabledLabelItemIsGreyAndStill) {
    MenuItemLabel* made = runningLabelItem();
    made->setColor(Color3B(255, 0, 0));
    made->setEnabled(false);
    EXPECT_EQ(made->getColor(), Color3B(126, 126, 126));
    // Disabling twice must not store the grey as the colour to return to; otherwise enabling would
    // bring back (126, 126, 126) instead of red.
    made->setEnabled(false);
    made->setEnabled(true);
    EXPECT_EQ(made->getColor(), Color3B(255, 0, 0));

    made->setDisabledColor(Color3B(1, 2, 3));
    made->setEnabled(false);
    // A press on a disabled item is ignored entirely: no selected flag, no zoom, and the
    // activation after it runs no callback.
    made->selected();
    EXPECT_FALSE(made->isSelected());
    EXPECT_EQ(made->getNumberOfRunningActions(), 0);
    made->activate();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(made->getColor(), Color3B(1, 2, 3));
}

TEST_F(MenuItemTest, ALabelItemReplacesItsLabelSafely) {
    Node* first = sized(10, 10);
    MenuItemLabel* made = MenuItemLabel::create(first);
    // Setting the label it already has must not detach it, as removing the old label before adding
    // the new one could do.
    made->setLabel(first);
    EXPECT_EQ(first->getParent(), made);

    Node* elsewhere = sized(30, 30);
    scene->addChild(elsewhere);
    test::LogCapture log;
    // This node already has the scene as its parent, so the item refuses it, logs the refusal and
    // keeps its first label.
    made->setLabel(elsewhere);
    EXPECT_TRUE(log.contains("MenuItemLabel::setLabel"));
    EXPECT_EQ(made->getLabel(), first);

    Node* second = sized(20, 5);
    made->setLabel(second);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_TRUE(made->getContentSize().equals(Size(20, 5)));

    // A label without a text.
    made->setString("x");
    EXPECT_TRUE(log.contains("MenuItemLabel::setString"));
    EXPECT_EQ(made->getString(), "");

    // A label removed behind the item's back stays a valid pointer.
    second->removeFromParent();
    EXPECT_EQ(made->getLabel(), second);
    // The label is no longer a child at this point, so clearing it has to work without a child to
    // remove.
    made->setLabel(nullptr);
    EXPECT_EQ(made->getLabel(), nullptr);
}

TEST_F(MenuItemTest, ASpriteItemShowsTheImageOfItsState) {
    Node* normal = sized(40, 30);
    Node* pressed = sized(10, 10);
    Node* disabled = sized(10, 10);
    MenuItemSprite* made = MenuItemSprite::create(normal, pressed, disabled);
    EXPECT_TRUE(made->getContentSize().equals(Size(40, 30)));
    // Visibility in the order normal, pressed, disabled. The nodes are captured by reference and
    // asked anew at each call.
    auto shown = [&] {
        return std::vector<bool>{normal->isVisible(), pressed->isVisible(), disabled->isVisible()};
    };
    using Shown = std::vector<bool>;
    EXPECT_EQ(shown(), (Shown{true, false, false}));
    made->selected();
    EXPECT_EQ(shown(), (Shown{false, true, false}));
    made->unselected();
    EXPECT_EQ(shown(), (Shown{true, false, false}));
    made->setEnabled(false);
    EXPECT_EQ(shown(), (Shown{false, false, true}));
    // Disabled: pressing changes nothing.
    made->selected();
    EXPECT_EQ(shown(), (Shown{false, false, true}));
    made->setEnabled(true);

    // Without selected and disabled images the normal one stays on show.
    made->setSelectedImage(nullptr);
    made->setDisabledImage(nullptr);
    // Both the press and the disabling below would normally hide the normal image; with nothing to
    // replace it, hiding it would leave the item blank.
    made->selected();
    EXPECT_TRUE(normal->isVisible());
    made->unselected();
    made->setEnabled(false);
    EXPECT_TRUE(normal->isVisible());
}

TEST_F(MenuItemTest, ASpriteItemRefusesImagesItCannotOwn) {
    Node* normal = sized(40, 30);
    Node* pressed = sized(10, 10);
    MenuItemSprite* made = MenuItemSprite::create(normal, pressed);

    // The normal image as the selected one changes nothing.
    made->setSelectedImage(normal);
    EXPECT_EQ(made->getSelectedImage(), pressed);

    // An image with a parent, including one playing another part.
    test::LogCapture log;
    // `pressed` is already a child of this same item as its selected image, so it cannot become
    // the disabled image too.
    made->setDisabledImage(pressed);
    EXPECT_EQ(made->getDisabledImage(), nullptr);
    Node* elsewhere = sized(5, 5);
    scene->addChild(elsewhere);
    made->setNormalImage(elsewhere);
    EXPECT_EQ(made->getNormalImage(), normal);
    EXPECT_TRUE(log.contains("MenuItemSprite::setDisabledImage"));
    EXPECT_TRUE(log.contains("MenuItemSprite::setNormalImage"));

    // A new normal image gives its size and replaces the old one.
    Node* bigger = sized(60, 50);
    made->setNormalImage(bigger);
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_TRUE(made->getContentSize().equals(Size(60, 50)));

    // Images removed behind the item's back are still safe to touch.
    made->removeAllChildren();
    made->selected();
    made->setEnabled(false);
    made->setSelectedImage(sized(1, 1));
}

// Adds three sub-items 10, 20 and 30 wide and 20 high. The different widths let the toggle's own
// size tell which of them is on show.
class MenuItemToggleTest : public MenuItemTest {
protected:
    void SetUp() override {
        // The base goes first, because item() belongs to the fixture it sets up.
        MenuItemTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            subItems.push_back(item("sub", 10.0f * (i + 1), 20.0f));
        }
    }
    MenuItemToggle* toggleOfThree() {
        Vector<MenuItem*> list;
        for (MenuItem* sub : subItems) {
            list.pushBack(sub);
        }
        return MenuItemToggle::createWithCallback(
            [this](Ref* sender) {
                // Writes the index as it stands when the callback runs, so the tests see that the
                // toggle moves on before it calls.
                calls.push_back(std::to_string(static_cast<MenuItemToggle*>(sender)->getSelectedIndex()));
            },
            list);
    }
    std::vector<MenuItem*> subItems;
};

TEST_F(MenuItemToggleTest, ActivationCyclesThroughTheSubItems) {
    MenuItemToggle* toggle = toggleOfThree();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getSelectedItem(), subItems[0]);
    EXPECT_EQ(subItems[0]->getParent(), toggle);
    EXPECT_TRUE(toggle->getContentSize().equals(Size(10, 20)));
    // The shown sub-item is placed at half its own size, (10 / 2, 20 / 2), which centres it in the
    // toggle.
    EXPECT_EQ(subItems[0]->getPosition(), Vec2(5, 10));

    std::vector<MenuItem*> shown;
    // Four activations of three sub-items pass the end once: from 0 the index goes 1, 2, 0, 1. The
    // last one shown is 20 wide, hence the position (10, 10) at the end.
    for (int i = 0; i < 4; ++i) {
        toggle->activate();
        shown.push_back(toggle->getSelectedItem());
        // Only the shown sub-item is a child.
        EXPECT_EQ(toggle->getChildrenCount(), 1u);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"1", "2", "0", "1"}));
    EXPECT_EQ(shown, (std::vector<MenuItem*>{subItems[1], subItems[2], subItems[0], subItems[1]}));
    EXPECT_TRUE(toggle->getContentSize().equals(Size(20, 20)));
    EXPECT_EQ(subItems[1]->getPosition(), Vec2(10, 10));
}

TEST_F(MenuItemToggleTest, PressAndEnableReachTheSubItems) {
    MenuItemToggle* toggle = toggleOfThree();
    toggle->selected();
    EXPECT_TRUE(subItems[0]->isSelected());
    toggle->unselected();
    EXPECT_FALSE(subItems[0]->isSelected());

    toggle->setEnabled(false);
    // Disabling reaches all three, including the two that are not children at that moment;
    // otherwise one shown later could still be enabled.
    for (MenuItem* sub : subItems) {
        EXPECT_FALSE(sub->isEnabled());
    }
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(MenuItemToggleTest, IndicesOutsideTheSubItemsAreRefused) {
    MenuItemToggle* toggle = toggleOfThree();
    // Starts from 2, the last valid index, so that a refused index cannot be mistaken for a reset
    // to 0. The first bad value, 3, is just past the end.
    toggle->setSelectedIndex(2);
    for (uint32_t bad : {3u, 100u, UINT32_MAX}) {
        // A new capture in each round, so every bad index has to log its own refusal.
        test::LogCapture log;
        toggle->setSelectedIndex(bad);
        EXPECT_TRUE(log.contains("MenuItemToggle::setSelectedIndex")) << bad;
        EXPECT_EQ(toggle->getSelectedIndex(), 2u);
        EXPECT_EQ(toggle->getSelectedItem(), subItems[2]);
    }

    // A shorter list: the first sub-item is shown, the old one let go.
    Vector<MenuItem*> one;
    one.pushBack(subItems[1]);
    // The index was 2 and the new list has one entry, so the old index cannot be kept and falls
    // back to 0.
    toggle->setSubItems(one);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getSelectedItem(), subItems[1]);
    EXPECT_EQ(subItems[2]->getParent(), nullptr);
    EXPECT_EQ(toggle->getChildrenCount(), 1u);
    // With a single sub-item the next one is itself, so the index stays at 0.
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);

    toggle->setSubItems(Vector<MenuItem*>());
    EXPECT_EQ(toggle->getSelectedItem(), nullptr);
    EXPECT_EQ(toggle->getChildrenCount(), 0u);
}

TEST_F(MenuItemToggleTest, AToggleWithoutSubItemsStaysUsable) {
    MenuItemToggle* toggle = MenuItemToggle::create();
    ASSERT_NE(toggle, nullptr);
    test::LogCapture log;
    toggle->selected();
    toggle->unselected();
    toggle->activate();
    // Unlike the bad indices of the test before, index 0 on an empty toggle is accepted in
    // silence.
    toggle->setSelectedIndex(0);
    EXPECT_EQ(toggle->getSelectedItem(), nullptr);
    EXPECT_TRUE(log.lines().empty());

    // Sub-items added later are shown from the next activation.
    toggle->addSubItem(subItems[0]);
    toggle->addSubItem(subItems[1]);
    // Nothing was on show yet, so this activation shows the first sub-item instead of stepping
    // past it; the next one goes on to the second.
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedItem(), subItems[0]);
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedItem(), subItems[1]);
}

TEST_F(MenuItemToggleTest, CleanupReachesSubItemsNotOnShow) {
    MenuItemToggle* toggle = toggleOfThree();
    scene->addChild(toggle);
    // Each sub-item runs a long action; cleanup stops them all.
    for (MenuItem* sub : subItems) {
        // The toggle's children hold just the sub-item on show, so a cleanup that walked the
        // children alone would leave the other two actions running. No time is stepped, so none of
        // them can end by itself.
        sub->runAction(ScaleTo::create(10.0f, 2.0f));
        EXPECT_EQ(sub->getNumberOfRunningActions(), 1);
    }
    toggle->removeFromParentAndCleanup(true);
    for (MenuItem* sub : subItems) {
        EXPECT_EQ(sub->getNumberOfRunningActions(), 0);
    }
}

}  // namespace
}  // namespace lark
