/*
 * Touches are sent through the director's dispatcher at widgets placed in the scene, and the tests
 * compare two logs with exact expected sequences. The `calls` log holds touch callbacks, clicks
 * and the word "below" when a touch gets past the widgets; `journal` holds look changes and the
 * events that ancestors intercept. Building widgets can write to these logs, so tests clear them
 * just before the gesture they measure. In the logged numbers 0 is began, 1 moved, 2 ended and 3
 * cancelled.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lark/base/EventListenerTouch.h"
#include "lark/scene/Camera.h"
#include "tests/ui/WidgetTestSupport.h"

namespace lark {
namespace {

using Lines = std::vector<std::string>;
using test::LayoutDouble;
using test::NotingWidget;
using TouchType = ui::Widget::TouchEventType;

class WidgetTouchTest : public test::WidgetTest {
protected:
    void SetUp() override {
        // The base must run first, because it fetches the dispatcher used below.
        WidgetTest::SetUp();
        // Below every widget: hears what no widget claims.
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*, Event*) {
            calls.push_back("below");
            // Declining the touch means its later phases are not delivered here, so a press and
            // release that no widget swallows logs a single "below".
            return false;
        };
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }

    // A clipping layout double of the size, bottom-left corner at (x, y).
    LayoutDouble* clippingLayout(const std::string& name, Node* parent, float x, float y, float width,
                                 float height) {
        // The layout is not touch-enabled, so it can refuse touches for its children but claims
        // none itself.
        LayoutDouble* made = layout(name);
        made->clipping = true;
        made->setAnchorPoint(Vec2::ZERO);
        made->setContentSize(Size(width, height));
        made->setPosition(Vec2(x, y));
        parent->addChild(made);
        return made;
    }
};

// Makes the fixture's protected helpers callable from the build functions of the case table, which
// reach the fixture through a plain reference to this class.
class WidgetHitRuleTest : public WidgetTouchTest {
public:
    NotingWidget* touchableIn(Node* parent, float x, float y, float width = 100.0f, float height = 100.0f) {
        // Every case names its widget "W", so one expected list of callback lines fits the whole
        // table.
        NotingWidget* made = touchable("W", parent, x, y, width, height);
        noteCallbacks(made);
        return made;
    }
    LayoutDouble* clippingIn(const std::string& name, Node* parent, float x, float y, float width,
                             float height) {
        return clippingLayout(name, parent, x, y, width, height);
    }
    NotingWidget* plainWidget(const std::string& name) { return widget(name); }
};

// Each case builds a widget "W" under `root` and names a point where W's
// own rectangle is touched but the rule refuses the hit, and one where it is
// hit (none when nothing can hit it).
struct HitCase {
    const char* name;
    // Runs once `root` is already in the scene, and returns the W to be touched.
    std::function<NotingWidget*(WidgetHitRuleTest& test, Node* root)> build;
    // Both points are in window coordinates with the origin at the bottom left, not in the space
    // of W's parent.
    Vec2 refused;
    // When false, `hit` is not read and the zero vector there is just a filler.
    bool hasHit;
    Vec2 hit;
};

TEST_F(WidgetHitRuleTest, TheHitRuleAsOneTable) {
    const HitCase cases[] = {
        {"a clipping layout that does not cover the point",
         [](WidgetHitRuleTest& test, Node* root) {
             // The layout spans 100..200 on both axes, so 220 lies in W but beyond the layout,
             // while 180 lies in both.
             LayoutDouble* clip = test.clippingIn("L", root, 100.0f, 100.0f, 100.0f, 100.0f);
             // World 150..250: the upper part lies outside the layout.
             return test.touchableIn(clip, 50.0f, 50.0f);
         },
         Vec2(220.0f, 220.0f), true, Vec2(180.0f, 180.0f)},
        {"two nested clipping layouts, the outer one not covering the point",
         [](WidgetHitRuleTest& test, Node* root) {
             // L1 spans x 100..300. The point at x = 350 is inside both W and L2, so checking just
             // the nearest clipping ancestor would wrongly accept it; 250 is inside all three.
             LayoutDouble* outer = test.clippingIn("L1", root, 100.0f, 100.0f, 200.0f, 200.0f);
             // World 200..400 wide: only its left half lies in the outer one.
             LayoutDouble* inner = test.clippingIn("L2", outer, 100.0f, 0.0f, 200.0f, 200.0f);
             return test.touchableIn(inner, 0.0f, 0.0f, 200.0f, 200.0f);
         },
         Vec2(350.0f, 150.0f), true, Vec2(250.0f, 150.0f)},
        {"a disabled grandparent across a plain node",
         [](WidgetHitRuleTest& test, Node* root) {
             ui::Widget* grandparent = test.plainWidget("G");
             // W itself stays enabled. The search for a disabled ancestor has to carry on past the
             // plain node, which is not a widget.
             grandparent->setEnabled(false);
             root->addChild(grandparent);
             Node* plain = Node::create();
             grandparent->addChild(plain);
             return test.touchableIn(plain, 100.0f, 100.0f);
         },
         Vec2(150.0f, 150.0f), false, Vec2::ZERO},
        {"an invisible plain ancestor",
         [](WidgetHitRuleTest& test, Node* root) {
             // A plain node has no widget state, so its visibility alone must be enough to refuse
             // the touch.
             Node* hidden = Node::create();
             hidden->setVisible(false);
             root->addChild(hidden);
             return test.touchableIn(hidden, 100.0f, 100.0f);
         },
         Vec2(150.0f, 150.0f), false, Vec2::ZERO},
        {"zero width",
         [](WidgetHitRuleTest& test, Node* root) {
             // The point sits exactly on the collapsed rectangle: 100 <= 100 <= 100 holds for x,
             // so an inclusive bounds test alone could accept it.
             return test.touchableIn(root, 100.0f, 100.0f, 0.0f, 100.0f);
         },
         Vec2(100.0f, 150.0f), false, Vec2::ZERO},
        {"zero height",
         [](WidgetHitRuleTest& test, Node* root) {
             // The same edge case on the other axis, with y = 100 on the collapsed rectangle.
             return test.touchableIn(root, 100.0f, 100.0f, 100.0f, 0.0f);
         },
         Vec2(150.0f, 100.0f), false, Vec2::ZERO},
        {"seen only by a second camera, 200 points to the right",
         [](WidgetHitRuleTest& test, Node* root) {
             Camera* second =
                 Camera::createOrthographic(test::kUiWindowWidth, test::kUiWindowHeight, -1024.0f, 1024.0f);
             // This flag matches the mask given to W below, which takes W away from the default
             // camera and leaves it to this one.
             second->setCameraFlag(2);
             // With the camera moved left by 200, W's world x range 100..200 appears at 300..400
             // in the window. A touch at 350 therefore maps to world x 150, and one at 150 maps to
             // -50, outside W.
             second->setPosition3D(Vec3(-200.0f, 0.0f, 0.0f));
             root->addChild(second);
             NotingWidget* made = test.touchableIn(root, 100.0f, 100.0f);
             made->setCameraMask(2);
             return made;
         },
         Vec2(150.0f, 150.0f), true, Vec2(350.0f, 150.0f)},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        scene->addChild(root);
        NotingWidget* w = c.build(*this, root);
        // A null W ends the whole test, not just this case, since the lines below dereference it.
        ASSERT_NE(w, nullptr);

        calls.clear();
        began(c.refused.x, c.refused.y);
        ended(c.refused.x, c.refused.y);
        // This one entry shows both that W got no callback and that the touch was not swallowed.
        EXPECT_EQ(calls, (Lines{"below"}));
        EXPECT_FALSE(w->isHighlighted());

        if (c.hasHit) {
            calls.clear();
            began(c.hit.x, c.hit.y);
            EXPECT_TRUE(w->isHighlighted());
            // Moving within the widget as the hitting camera sees it keeps
            // the highlight.
            moved(c.hit.x + 5.0f, c.hit.y + 5.0f);
            EXPECT_TRUE(w->isHighlighted());
            ended(c.hit.x + 5.0f, c.hit.y + 5.0f);
            // The click comes after the ended callback, and the absence of "below" shows that W
            // swallowed the touch.
            EXPECT_EQ(calls, (Lines{"W touch 0", "W touch 1", "W touch 2", "W click"}));
        }
        // Takes this case's tree out of the scene, so the next case's touches cannot land on an
        // old W.
        root->removeFromParent();
    }
}

TEST_F(WidgetTouchTest, MovingOutAndBackTogglesTheHighlightAndTheEndDecidesTheClick) {
    NotingWidget* w = touchable("W", scene, 100.0f, 100.0f);
    noteCallbacks(w);
    journal.clear();

    began(150.0f, 150.0f);
    EXPECT_TRUE(w->isHighlighted());
    moved(300.0f, 300.0f);
    EXPECT_FALSE(w->isHighlighted());
    moved(150.0f, 150.0f);
    EXPECT_TRUE(w->isHighlighted());
    moved(300.0f, 300.0f);
    ended(300.0f, 300.0f);
    // Released outside: cancelled, no click, no focus.
    EXPECT_EQ(calls, (Lines{"W touch 0", "W touch 1", "W touch 1", "W touch 1", "W touch 3"}));
    // Looks are noted on changes of highlight, not per event: the last move out already restored
    // the normal look, so the release adds no fifth entry.
    EXPECT_EQ(journal, (Lines{"W pressed", "W normal", "W pressed", "W normal"}));
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), nullptr);
    // Claimed and swallowed: the listener below never saw it.

    calls.clear();
    began(150.0f, 150.0f);
    ended(160.0f, 160.0f);
    EXPECT_EQ(calls, (Lines{"W touch 0", "W touch 2", "W click"}));
    EXPECT_FALSE(w->isHighlighted());
    // A release inside gives W the focus, which the release outside did not.
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), w);
    EXPECT_TRUE(w->isFocused());
    // Touch locations come through the director's 3D projection: exact to
    // within a point.
    EXPECT_NEAR(w->getTouchBeganPosition().x, 150.0f, 1.0f);
    // The release is 10 points from the press, so a mix-up of the two positions would exceed the
    // tolerance of 1.
    EXPECT_NEAR(w->getTouchEndPosition().y, 160.0f, 1.0f);
}

TEST_F(WidgetTouchTest, AReleaseWithFocusDisabledTakesNoFocus) {
    NotingWidget* w = touchable("W", scene, 100.0f, 100.0f);
    // The gesture is otherwise a complete click inside W, which would take the focus.
    w->setFocusEnabled(false);
    began(150.0f, 150.0f);
    ended(150.0f, 150.0f);
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), nullptr);
}

TEST_F(WidgetTouchTest, PhasesReachTheAncestorsWithTheHitCameraButACancelledTouchDoesNot) {
    // G and P are not touch-enabled, so a camera they report during a touch must have been lent to
    // them by W.
    NotingWidget* grandparent = widget("G");
    scene->addChild(grandparent);
    NotingWidget* parent = widget("P");
    grandparent->addChild(parent);
    NotingWidget* w = touchable("W", parent, 100.0f, 100.0f);
    journal.clear();

    began(150.0f, 150.0f);
    moved(155.0f, 155.0f);
    ended(155.0f, 155.0f);
    // Each phase goes to the nearest ancestor first. W looks pressed before they hear of the
    // press, and returns to normal after they hear of the release.
    EXPECT_EQ(journal,
              (Lines{"W pressed", "P intercept 0 from W with camera", "G intercept 0 from W with camera",
                     "P intercept 1 from W with camera", "G intercept 1 from W with camera",
                     "P intercept 2 from W with camera", "G intercept 2 from W with camera", "W normal"}));
    // Lent only while the ancestor intercepts.
    EXPECT_EQ(parent->hitCamera(), nullptr);
    EXPECT_EQ(grandparent->hitCamera(), nullptr);

    journal.clear();
    began(150.0f, 150.0f);
    // Drops the lines of the press, leaving just what the cancellation causes.
    journal.clear();
    cancelled(150.0f, 150.0f);
    EXPECT_EQ(journal, (Lines{"W normal"}));

    journal.clear();
    // W's own looks must still change when its ancestors are no longer told.
    w->setPropagateTouchEvents(false);
    began(150.0f, 150.0f);
    ended(150.0f, 150.0f);
    EXPECT_EQ(journal, (Lines{"W pressed", "W normal"}));
}

TEST_F(WidgetTouchTest, TheHitCameraOutlivesASceneReplacedDuringTheDrag) {
    NotingWidget* w = touchable("W", scene, 100.0f, 100.0f);
    noteCallbacks(w);
    began(150.0f, 150.0f);
    ASSERT_TRUE(w->isHighlighted());
    ASSERT_NE(w->hitCamera(), nullptr);

    // The game keeps the widget and shows it in the next scene; the old
    // scene and its camera go.
    w->retain();
    // Removal does not cancel the touch in progress: the expected calls below contain no "touch
    // 3".
    w->removeFromParent();
    Scene* next = Scene::create();
    next->addChild(w);
    director->replaceScene(next);
    // Running the loop lets the director carry out the scene change, and clearing the pool then
    // drops leftover autoreleased references that could keep the old camera alive by accident.
    director->mainLoop();
    director->mainLoop();
    PoolManager::getInstance()->getCurrentPool()->clear();

    // The finger goes on in the new scene.
    moved(155.0f, 155.0f);
    EXPECT_TRUE(w->isHighlighted());
    ended(155.0f, 155.0f);
    EXPECT_EQ(calls, (Lines{"W touch 0", "W touch 1", "W touch 2", "W click"}));
    // The widget gives up the camera when the touch ends, not when the scene changes.
    EXPECT_EQ(w->hitCamera(), nullptr);
    w->release();
}

TEST_F(WidgetTouchTest, CallbacksMayReleaseTheirWidget) {
    struct Case {
        const char* name;
        TouchType removeOn;
        // When true, the removal happens in the click listener and `removeOn` is not read.
        bool byClick;
    };
    const Case cases[] = {
        {"on began", TouchType::BEGAN, false},
        {"on moved", TouchType::MOVED, false},
        {"on ended", TouchType::ENDED, false},
        {"on click", TouchType::ENDED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotingWidget* parent = widget("P");
        scene->addChild(parent);
        NotingWidget* w = touchable("W", parent, 100.0f, 100.0f);
        int seen = 0;
        if (c.byClick) {
            w->addClickEventListener([&seen](Ref* sender) {
                // Counted before the removal, because destroying the widget can destroy this
                // stored callback and its captures too.
                ++seen;
                static_cast<Node*>(sender)->removeFromParent();
            });
        } else {
            w->addTouchEventListener([&seen, &c](Ref* sender, TouchType type) {
                if (type == c.removeOn) {
                    ++seen;
                    // Drops the parent's reference, the last one, in the middle of the dispatch.
                    // The phases still to come must cope with the widget being gone.
                    static_cast<Node*>(sender)->removeFromParent();
                }
            });
        }
        // Only the parent holds the widget from here on.
        PoolManager::getInstance()->getCurrentPool()->clear();
        began(150.0f, 150.0f);
        moved(155.0f, 155.0f);
        ended(155.0f, 155.0f);
        // Guards against passing without the callback having run at all.
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(parent->getChildrenCount(), 0u);
        parent->removeFromParent();
    }
}

TEST_F(WidgetTouchTest, TheTouchListenerSwallowsAndComesAndGoesWithTheFlag) {
    NotingWidget* w = widget("W");
    EXPECT_FALSE(w->isSwallowTouches());
    // Swallowing is a property of the touch listener, which does not exist until touch is enabled,
    // so the setter has no effect here.
    w->setSwallowTouches(true);
    EXPECT_FALSE(w->isSwallowTouches());

    w = touchable("W", scene, 100.0f, 100.0f);
    EXPECT_TRUE(w->isTouchEnabled());
    EXPECT_TRUE(w->isSwallowTouches());
    // Enabling twice must not register a second listener, which could outlive the disabling
    // further down.
    w->setTouchEnabled(true);
    began(150.0f, 150.0f);
    ended(150.0f, 150.0f);
    EXPECT_TRUE(calls.empty());

    w->setSwallowTouches(false);
    began(150.0f, 150.0f);
    ended(150.0f, 150.0f);
    // W still gets the touch but no longer keeps it from the listener below.
    EXPECT_EQ(calls, (Lines{"below"}));

    calls.clear();
    w->setTouchEnabled(false);
    EXPECT_FALSE(w->isSwallowTouches());
    // Attached after disabling, so a touch listener left behind would show up as "W touch" lines.
    noteCallbacks(w);
    began(150.0f, 150.0f);
    ended(150.0f, 150.0f);
    EXPECT_EQ(calls, (Lines{"below"}));
}

TEST_F(WidgetTouchTest, HitTestWritesWhereTheRayMeetsThePlaneEvenOutside) {
    NotingWidget* w = touchable("W", scene, 100.0f, 100.0f);
    Camera* camera = scene->getDefaultCamera();
    Vec3 hitPoint;
    // The result is in W's own space: 150 - 100 = 50 and 120 - 100 = 20.
    EXPECT_TRUE(w->hitTest(Vec2(150.0f, 120.0f), camera, &hitPoint));
    // Through the default camera's perspective, within a point.
    EXPECT_NEAR(hitPoint.x, 50.0f, 1.0f);
    EXPECT_NEAR(hitPoint.y, 20.0f, 1.0f);
    // x becomes 300 - 100 = 200, past the width of 100, so the test fails yet the point is still
    // written.
    EXPECT_FALSE(w->hitTest(Vec2(300.0f, 120.0f), camera, &hitPoint));
    EXPECT_NEAR(hitPoint.x, 200.0f, 1.0f);
    // Without a camera there is no ray to cast, and the answer is false.
    EXPECT_FALSE(w->hitTest(Vec2(150.0f, 120.0f), nullptr, nullptr));
}

}  // namespace
}  // namespace lark
