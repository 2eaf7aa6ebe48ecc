/*
 * Sends touches at fixed window points through the dispatcher to a menu of two items and checks
 * which item is selected, which is activated and which touches pass on to a listener behind the
 * menu. `calls` is the shared log: an activated item adds its name and the listener adds "below"
 * with the touch's ID, so one comparison shows the order and that nothing extra happened. The log
 * grows over a whole test, so some tests clear it between touches. Item positions hold only after
 * the alignment in SetUp.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/EventListenerTouch.h"
#include "lark/menu/Menu.h"
#include "lark/menu/MenuItemLabel.h"
#include "lark/menu/MenuItemSprite.h"
#include "tests/menu/MenuTestSupport.h"

namespace lark {
namespace {

using Lines = std::vector<std::string>;

// Two 100 x 40 items side by side, 20 points apart, in the middle of the
// window: A around (420, 320), B around (540, 320).
class MenuTouchTest : public test::MenuTest {
protected:
    // The base fixture goes first: it fills in `scene` and `dispatcher`, which menuOf and the
    // listener need. The alignment centres a row of 100 + 20 + 100 = 220 points on x = 480, so A
    // covers 370 to 470 and B 490 to 590, which gives the centres 420 and 540.
    void SetUp() override {
        MenuTest::SetUp();
        a = item("A");
        b = item("B");
        menu = menuOf({a, b});
        menu->alignItemsHorizontallyWithPadding(20.0f);

        // Below the menu: sees what the menu does not claim.
        auto* listener = EventListenerTouchOneByOne::create();
        // Returning false leaves the touch unclaimed, so a touch is noted once, when it begins,
        // and its moves and end do not come here.
        listener->onTouchBegan = [this](Touch* touch, Event*) {
            calls.push_back("below " + std::to_string(touch->getID()));
            return false;
        };
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }

    static constexpr float kAX = 420.0f;
    static constexpr float kBX = 540.0f;
    static constexpr float kY = 320.0f;

    MenuItem* a = nullptr;
    MenuItem* b = nullptr;
    Menu* menu = nullptr;
};

TEST_F(MenuTouchTest, IsAWindowSizedLayerCentredOnTheWindow) {
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(menu->getContentSize().equals(Size(test::kWindowWidth, test::kWindowHeight)));
    // With the anchor point ignored, the layer's origin sits at this position, so an item's
    // position is an offset from the window's centre.
    EXPECT_EQ(menu->getPosition(), Vec2(480.0f, 320.0f));
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(menu->isCascadeColorEnabled());
    EXPECT_TRUE(menu->isCascadeOpacityEnabled());
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = -1>");
    EXPECT_EQ(a->getDescription(), "<MenuItem | tag = -1>");
    ASSERT_NE(menu->getTouchListener(), nullptr);
    EXPECT_EQ(menu->getTouchListener()->getListenerID(), "__lk_touch_one_by_one");
}

TEST_F(MenuTouchTest, PressSelectsReleaseInsideActivatesOnce) {
    began(kAX, kY);
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    // (430, 325) is still inside A, which reaches 50 points to each side and 20 up and down.
    moved(kAX + 10.0f, kY + 5.0f);
    EXPECT_TRUE(a->isSelected());
    ended(kAX + 10.0f, kY + 5.0f);
    EXPECT_FALSE(a->isSelected());
    // Claimed and swallowed: the listener below never saw it.
    EXPECT_EQ(calls, (Lines{"A"}));

    // The menu waits for the next touch.
    began(kBX, kY);
    ended(kBX, kY);
    // The log was not cleared, so a single "A" also shows that the second touch did not activate A
    // again.
    EXPECT_EQ(calls, (Lines{"A", "B"}));
}

TEST_F(MenuTouchTest, ATouchOutsideEveryItemIsLeftToListenersBelow) {
    began(100.0f, 100.0f);
    ended(100.0f, 100.0f);
    EXPECT_EQ(calls, (Lines{"below 0"}));
    EXPECT_FALSE(a->isSelected());
}

TEST_F(MenuTouchTest, MovingBetweenItemsMovesTheSelection) {
    began(kAX, kY);
    moved(kBX, kY);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    // The item selected when the finger lifts is activated, not the one first pressed.
    ended(kBX, kY);
    EXPECT_EQ(calls, (Lines{"B"}));

    // Off every item: nothing is selected and lifting activates nothing.
    calls.clear();
    began(kAX, kY);
    moved(100.0f, 100.0f);
    EXPECT_FALSE(a->isSelected());
    ended(100.0f, 100.0f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(MenuTouchTest, ACancelledTouchUnselectsWithoutActivating) {
    began(kAX, kY);
    cancelled(kAX, kY);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(calls.empty());
    // And the menu takes the next touch.
    began(kAX, kY);
    ended(kAX, kY);
    EXPECT_EQ(calls, (Lines{"A"}));
}

// Finger 1 lands on B while finger 0 holds A. The menu does not swallow that second touch, so it
// reaches the listener behind, and finger 0 can still finish its press on A.
TEST_F(MenuTouchTest, ASecondFingerIsRefusedWhileOneIsTracked) {
    began(kAX, kY, 0);
    began(kBX, kY, 1);
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(calls, (Lines{"below 1"}));
    ended(kAX, kY, 0);
    EXPECT_EQ(calls, (Lines{"below 1", "A"}));
}

TEST_F(MenuTouchTest, InvisibleOrDisabledMenusRefuseTouches) {
    Node* parent = Node::create();
    scene->addChild(parent);
    // Leaving the scene drops the scene's reference, so the menu is retained until its new parent
    // holds it. The extra parent lets a case hide the menu through an ancestor.
    menu->retain();
    menu->removeFromParent();
    parent->addChild(menu);
    menu->release();

    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. `off` true applies the
        // state and false undoes it, so one case does not leak into the next.
        void (*set)(Node* parent, Menu* menu, bool off);
    };
    const Case cases[] = {
        {"invisible parent", [](Node* p, Menu*, bool off) { p->setVisible(!off); }},
        {"invisible menu", [](Node*, Menu* m, bool off) { m->setVisible(!off); }},
        {"disabled menu", [](Node*, Menu* m, bool off) { m->setEnabled(!off); }},
    };
    for (const Case& c : cases) {
        calls.clear();
        c.set(parent, menu, true);
        began(kAX, kY);
        ended(kAX, kY);
        EXPECT_EQ(calls, (Lines{"below 0"})) << c.name;
        c.set(parent, menu, false);
    }
    calls.clear();
    began(kAX, kY);
    ended(kAX, kY);
    EXPECT_EQ(calls, (Lines{"A"}));
}

TEST_F(MenuTouchTest, DisabledAndHiddenItemsAreNeverHitNorActivated) {
    a->setEnabled(false);
    began(kAX, kY);
    ended(kAX, kY);
    EXPECT_EQ(calls, (Lines{"below 0"}));

    a->setEnabled(true);
    a->setVisible(false);
    calls.clear();
    began(kAX, kY);
    EXPECT_EQ(calls, (Lines{"below 0"}));
    a->setVisible(true);

    // Disabled while pressed: lifting the finger does not activate it.
    calls.clear();
    // The press is accepted here and the item disabled afterwards, so the state has to be checked
    // again at the release. A direct activate() call obeys it too.
    began(kAX, kY);
    a->setEnabled(false);
    ended(kAX, kY);
    EXPECT_TRUE(calls.empty());
    a->activate();
    EXPECT_TRUE(calls.empty());
}

TEST_F(MenuTouchTest, ARemovedSelectedItemIsNeverActivated) {
    struct Case {
        const char* name;
        void (*remove)(Menu* menu, MenuItem* item);
    };
    const Case cases[] = {
        {"removeChild", [](Menu* m, MenuItem* i) { m->removeChild(i); }},
        {"removeFromParent", [](Menu*, MenuItem* i) { i->removeFromParent(); }},
        {"removeAllChildren", [](Menu* m, MenuItem*) { m->removeAllChildren(); }},
        {"removeChildByTag", [](Menu* m, MenuItem* i) { m->removeChildByTag(i->getTag()); }},
    };
    for (const Case& c : cases) {
        calls.clear();
        // Above A and B, around (480, 420).
        MenuItem* pressed = item("pressed");
        // The tag is for the removeChildByTag case; A and B keep the tag -1, so they cannot be
        // found in its place.
        pressed->setTag(7);
        pressed->setPosition(0.0f, 100.0f);
        menu->addChild(pressed);
        // Kept alive here so that a stale pointer would still call back.
        pressed->retain();
        // The item covers y from 400 to 440, clear of A and B, which end at 340.
        began(480.0f, 420.0f);
        ASSERT_TRUE(pressed->isSelected()) << c.name;
        c.remove(menu, pressed);
        moved(480.0f, 421.0f);
        ended(480.0f, 421.0f);
        EXPECT_TRUE(calls.empty()) << c.name;
        pressed->release();
        // Put A and B back for the next case.
        for (MenuItem* kept : {a, b}) {
            // Only removeAllChildren detaches A and B; after the other cases they still have their
            // parent and are passed over.
            if (kept->getParent() == nullptr) {
                menu->addChild(kept);
            }
        }
    }
}

TEST_F(MenuTouchTest, LeavingTheStageDropsThePressedItem) {
    began(kAX, kY);
    ASSERT_TRUE(a->isSelected());
    menu->retain();
    menu->removeFromParent();
    // The removal itself unselects the item, before another touch event comes. The old finger's
    // release must then find nothing to activate, although the menu is back in the scene.
    EXPECT_FALSE(a->isSelected());
    scene->addChild(menu);
    menu->release();
    ended(kAX, kY);
    EXPECT_TRUE(calls.empty());

    // It tracks new touches again.
    began(kAX, kY);
    ended(kAX, kY);
    EXPECT_EQ(calls, (Lines{"A"}));
}

TEST_F(MenuTouchTest, ACallbackMayRemoveItsItemOrTheMenu) {
    int removed = 0;
    // The item is detached while the menu is still handling the release, so the menu has to get
    // through its own callback. A count of 2 shows that it went on to take the touch on B.
    a->setCallback([&removed](Ref* sender) {
        static_cast<Node*>(sender)->removeFromParent();
        ++removed;
    });
    b->setCallback([this, &removed](Ref*) {
        menu->removeFromParent();
        ++removed;
    });
    began(kAX, kY);
    ended(kAX, kY);
    began(kBX, kY);
    ended(kBX, kY);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(menu->getParent(), nullptr);
}

TEST_F(MenuTouchTest, PressedItemsShowTheirHighlight) {
    Node* label = Node::create();
    label->setContentSize(Size(100.0f, 40.0f));
    MenuItemLabel* zoomed = MenuItemLabel::create(label);
    Node* normal = Node::create();
    Node* pressed = Node::create();
    normal->setContentSize(Size(100.0f, 40.0f));
    MenuItemSprite* swapped = MenuItemSprite::create(normal, pressed);
    menu->removeAllChildren();
    menu->addChild(zoomed);
    menu->addChild(swapped);
    // Both new items are 100 points wide, so they take the places of A and B and the same touch
    // points hit them.
    menu->alignItemsHorizontallyWithPadding(20.0f);

    began(kAX, kY);
    EXPECT_NE(zoomed->getActionByTag(MenuItemLabel::kZoomActionTag), nullptr);
    // stepNew starts the new action with a step of 0 and then runs 0.1 seconds, which completes
    // the zoom to 1.2.
    stepNew(0.1f);
    EXPECT_FLOAT_EQ(zoomed->getScale(), 1.2f);
    moved(kBX, kY);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(pressed->isVisible());
    stepNew(0.1f);
    EXPECT_FLOAT_EQ(zoomed->getScale(), 1.0f);
    cancelled(kBX, kY);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(pressed->isVisible());
}

}  // namespace
}  // namespace lark
