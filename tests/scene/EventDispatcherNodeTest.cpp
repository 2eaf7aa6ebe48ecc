/*
 * Sends keyboard, custom, mouse and touch events through an event dispatcher and checks which
 * listeners hear them and in what order, for listeners tied to nodes and for listeners with a
 * fixed priority. The base fixture puts a fresh scene on the director and runs one frame, so nodes
 * added afterwards are live. Recording listeners push a tag into a shared list, and a test
 * compares that list with the expected sequence. The derived fixture adds a second camera, because
 * mouse and touch events reach node listeners once for each camera that sees the node. The
 * director and its dispatcher outlive a test, so teardown must take the listeners out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lark/base/EventCustom.h"
#include "lark/base/EventKeyboard.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/EventListenerKeyboard.h"
#include "lark/base/EventListenerMouse.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventMouse.h"
#include "lark/base/EventTouch.h"
#include "lark/base/Touch.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"

namespace lark {
namespace {

using Lines = std::vector<std::string>;

// Runs a fresh scene on the director and hands out its enabled dispatcher.
class EventDispatcherNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        dispatcher->setEnabled(true);
        scene = Scene::create();
        // The fixture's own reference keeps the pointer valid whatever the director does with the
        // scene, and TearDown gives it back.
        scene->retain();
        // The director is shared by the tests in the process, so a scene from an earlier test may
        // still be running and has to be replaced.
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        // The scene change takes effect within a frame. Until then the new scene is not running,
        // and listeners of its nodes would stay paused.
        director->mainLoop();
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    void TearDown() override {
        // The recorders capture this fixture, while the dispatcher lives on. A listener left
        // behind would write into a destroyed object at a later dispatch.
        dispatcher->removeAllEventListeners();
        scene->release();
    }

    // The pointer returned is borrowed: it dangles once the node leaves the tree, unless the test
    // has retained it.
    Node* addNode(Node* parent, int32_t localZ = 0, float globalZ = 0.0f) {
        // Owned by the parent alone (not by the autorelease pool), so that
        // taking it out of the tree destroys it.
        Node* node = new Node();
        node->setGlobalZOrder(globalZ);
        parent->addChild(node, localZ);
        node->release();
        return node;
    }

    EventListenerCustom* recorder(const std::string& name, const std::string& tag) {
        return EventListenerCustom::create(name, [this, tag](EventCustom*) { calls.push_back(tag); });
    }

    // Records the tag and the event's current target in step. Tests that clear calls leave targets
    // as it is, so the two lists match only until then.
    EventListenerKeyboard* keyRecorder(const std::string& tag) {
        auto* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [this, tag](EventKeyboard::KeyCode, Event* event) {
            calls.push_back(tag);
            targets.push_back(event->getCurrentTarget());
        };
        return listener;
    }

    // The recorders ignore the key code, so its value does not matter. The true makes it a press,
    // which is what runs onKeyPressed.
    void pressKey() {
        EventKeyboard event(static_cast<EventKeyboard::KeyCode>(1), true);
        dispatcher->dispatchEvent(&event);
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    Lines calls;
    std::vector<Node*> targets;
};

TEST_F(EventDispatcherNodeTest, FixedNegativeThenNodesTopmostFirstThenFixedPositive) {
    Node* lower = addNode(scene);
    Node* upper = addNode(scene);
    // Added out of order, so the result shows sorting by priority and not the order of adding.
    for (int priority : {7, -1, 3, -5}) {
        dispatcher->addEventListenerWithFixedPriority(keyRecorder(std::to_string(priority)), priority);
    }
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("lower"), lower);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("upper"), upper);
    pressKey();
    EXPECT_EQ(calls, (Lines{"-5", "-1", "upper", "lower", "3", "7"}));
    // A listener with a fixed priority belongs to no node, so the event has no current target
    // while it runs.
    EXPECT_EQ(targets, (std::vector<Node*>{nullptr, nullptr, upper, lower, nullptr, nullptr}));
}

TEST_F(EventDispatcherNodeTest, HigherGlobalZWinsOverDrawingOrder) {
    // The node with the higher global Z is added first. By drawing order alone the later one would
    // be on top and hear the key first.
    Node* high = addNode(scene, 0, 1.0f);
    Node* low = addNode(scene, 0, 0.0f);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("high"), high);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("low"), low);
    pressKey();
    EXPECT_EQ(calls, (Lines{"high", "low"}));
}

// The scene draws behind, parent, front, sibling: a child with negative local Z comes before its
// parent and one with positive Z after it. Events go the other way, from what is drawn last to
// what is drawn first.
TEST_F(EventDispatcherNodeTest, EqualGlobalZFollowsVisitingOrder) {
    Node* parent = addNode(scene);
    Node* behind = addNode(parent, -1);
    Node* front = addNode(parent, 1);
    Node* sibling = addNode(scene);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("parent"), parent);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("behind"), behind);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("front"), front);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("sibling"), sibling);
    pressKey();
    EXPECT_EQ(calls, (Lines{"sibling", "front", "parent", "behind"}));
}

// At first the later sibling is on top. Local Z 5 then lifts first above it, and global Z 2 on
// second outweighs that local Z, so the order flips at each step.
TEST_F(EventDispatcherNodeTest, ZOrderChangeReordersOnTheNextDispatch) {
    Node* first = addNode(scene);
    Node* second = addNode(scene);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("first"), first);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("second"), second);
    pressKey();
    first->setLocalZOrder(5);
    pressKey();
    second->setGlobalZOrder(2.0f);
    pressKey();
    EXPECT_EQ(calls, (Lines{"second", "first", "first", "second", "second", "first"}));
}

// A dispatcher of our own: the nodes report their Z changes to the
// director's dispatcher, so this one is never told, and a dispatch that
// finds nothing marked dirty must keep the old order.
TEST_F(EventDispatcherNodeTest, CleanDispatchDoesNotSort) {
    auto* own = new EventDispatcher();
    own->setEnabled(true);
    Node* first = addNode(scene);
    Node* second = addNode(scene);
    own->addEventListenerWithSceneGraphPriority(keyRecorder("first"), first);
    own->addEventListenerWithSceneGraphPriority(keyRecorder("second"), second);
    EventKeyboard event(static_cast<EventKeyboard::KeyCode>(1), true);
    own->dispatchEvent(&event);
    first->setLocalZOrder(5);
    // The new Z would put first on top, yet the order stays as it was until setDirtyForNode below.
    own->dispatchEvent(&event);
    own->setDirtyForNode(first);
    own->dispatchEvent(&event);
    EXPECT_EQ(calls, (Lines{"second", "first", "second", "first", "first", "second"}));
    // TearDown empties only the director's dispatcher, so this one's listeners are taken out by
    // hand before it is released.
    own->removeEventListenersForTarget(first);
    own->removeEventListenersForTarget(second);
    own->release();
}

TEST_F(EventDispatcherNodeTest, ListenerOfANodeThatIsNotRunningWaits) {
    Node* detached = Node::create();
    detached->retain();
    auto* listener = keyRecorder("detached");
    dispatcher->addEventListenerWithSceneGraphPriority(listener, detached);
    EXPECT_TRUE(listener->isRegistered());
    // Registered and paused are separate states: the listener is already held by the dispatcher
    // but gets no events until its node runs.
    EXPECT_TRUE(listener->isPaused());
    EXPECT_EQ(listener->getAssociatedNode(), detached);
    pressKey();
    EXPECT_TRUE(calls.empty());

    // Entering the running scene resumes the listener with no call to the dispatcher from the
    // test.
    scene->addChild(detached);
    EXPECT_FALSE(listener->isPaused());
    pressKey();
    EXPECT_EQ(calls, (Lines{"detached"}));

    Node* running = addNode(scene);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("running"), running);
    calls.clear();
    pressKey();
    // The second node was added later and so is drawn on top. The listener that had to wait takes
    // its place by drawing order like the others.
    EXPECT_EQ(calls, (Lines{"running", "detached"}));
    detached->release();
}

TEST_F(EventDispatcherNodeTest, PausedNodesListenersAreSkipped) {
    Node* parent = addNode(scene);
    Node* child = addNode(parent);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("parent"), parent);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("child"), child);

    // Pausing a node reaches its own listeners and not those of its children.
    parent->pause();
    pressKey();
    EXPECT_EQ(calls, (Lines{"child"}));

    // With true the call goes down the subtree, so the child falls silent as well.
    dispatcher->pauseEventListenersForTarget(parent, true);
    calls.clear();
    pressKey();
    EXPECT_TRUE(calls.empty());

    dispatcher->resumeEventListenersForTarget(parent, true);
    pressKey();
    EXPECT_EQ(calls, (Lines{"child", "parent"}));

    // Leaving the scene pauses them as well.
    parent->retain();
    // The extra reference keeps the node alive through the removal, and false leaves out the
    // cleanup, so the silence below comes from leaving the scene and not from destruction.
    parent->removeFromParentAndCleanup(false);
    calls.clear();
    pressKey();
    EXPECT_TRUE(calls.empty());
    parent->release();
}

TEST_F(EventDispatcherNodeTest, RemovingListenersOfATarget) {
    Node* parent = addNode(scene);
    Node* child = addNode(parent);
    auto* parentListener = keyRecorder("parent");
    auto* childListener = keyRecorder("child");
    dispatcher->addEventListenerWithSceneGraphPriority(parentListener, parent);
    dispatcher->addEventListenerWithSceneGraphPriority(childListener, child);

    // Without the recursive flag only the parent's own listeners go, and each one also loses its
    // link to the node.
    dispatcher->removeEventListenersForTarget(parent);
    EXPECT_FALSE(parentListener->isRegistered());
    EXPECT_EQ(parentListener->getAssociatedNode(), nullptr);
    EXPECT_TRUE(childListener->isRegistered());
    pressKey();
    EXPECT_EQ(calls, (Lines{"child"}));

    // The parent has no listeners left at this point, but the call still has to go down to the
    // child.
    dispatcher->removeEventListenersForTarget(parent, true);
    EXPECT_FALSE(childListener->isRegistered());
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerKeyboard::LISTENER_ID));
}

TEST_F(EventDispatcherNodeTest, SetPriorityIgnoresNodeListeners) {
    Node* node = addNode(scene);
    auto* listener = keyRecorder("node");
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    // The place of a node's listener comes from the scene graph, so the call changes nothing and
    // the fixed priority stays 0.
    dispatcher->setPriority(listener, 4);
    EXPECT_EQ(listener->getFixedPriority(), 0);
}

TEST_F(EventDispatcherNodeTest, NodeDestroyedInsideItsOwnCallback) {
    Node* doomed = addNode(scene);
    // Local Z -1 puts this node behind, so its listener comes after the doomed one and shows that
    // the dispatch goes on once that node is gone.
    Node* other = addNode(scene, -1);
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) {
        calls.push_back("doomed");
        // The scene held the only reference: the node dies here.
        doomed->removeFromParent();
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, doomed);
    dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder("other"), other);
    pressKey();
    pressKey();
    // The first press reaches both and the second only the survivor.
    EXPECT_EQ(calls, (Lines{"doomed", "other", "other"}));
}

TEST_F(EventDispatcherNodeTest, NodeListenerAddedDuringDispatchStartsNextTime) {
    Node* node = addNode(scene);
    auto* late = keyRecorder("late");
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("add",
                                    [&](EventCustom*) {
                                        // Added while a dispatch is under way, the listener is
                                        // held as pending, and it must already answer to pause and
                                        // resume in that state.
                                        dispatcher->addEventListenerWithSceneGraphPriority(late, node);
                                        // Pending additions follow their node's pause state.
                                        dispatcher->pauseEventListenersForTarget(node);
                                        EXPECT_TRUE(late->isPaused());
                                        dispatcher->resumeEventListenersForTarget(node);
                                        EXPECT_FALSE(late->isPaused());
                                    }),
        1);
    // The custom event only runs the adding callback. The key press after it is the first event
    // the new listener can hear.
    dispatcher->dispatchCustomEvent("add");
    pressKey();
    EXPECT_EQ(calls, (Lines{"late"}));
}

TEST_F(EventDispatcherNodeTest, PendingNodeListenerGoesWithItsNode) {
    Node* node = addNode(scene);
    auto* late = keyRecorder("late");
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("add",
                                    [&](EventCustom*) {
                                        // Added and removed within one dispatch, the listener must
                                        // not be registered when that dispatch ends and pending
                                        // additions are taken in.
                                        dispatcher->addEventListenerWithSceneGraphPriority(late, node);
                                        dispatcher->removeEventListenersForTarget(node);
                                    }),
        1);
    dispatcher->dispatchCustomEvent("add");
    EXPECT_FALSE(late->isRegistered());
    EXPECT_EQ(late->getAssociatedNode(), nullptr);
    pressKey();
    EXPECT_TRUE(calls.empty());
}

// A comparison with NaN is false both ways, which breaks the strict weak ordering std::sort
// demands and makes the sort undefined. The comparison of the nodes has to cope with such values.
TEST_F(EventDispatcherNodeTest, NotANumberGlobalZDoesNotBreakSorting) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), 3.0f,
                            std::numeric_limits<float>::quiet_NaN(), -1.0f, 0.0f};
    int index = 0;
    for (float value : values) {
        Node* node = addNode(scene, 0, value);
        dispatcher->addEventListenerWithSceneGraphPriority(keyRecorder(std::to_string(index++)), node);
    }
    pressKey();
    // All five listeners must be heard, those at NaN included. Where these two land is left open.
    ASSERT_EQ(calls.size(), 5u);
    // The numbers keep their order: 3 before 0 before -1.
    auto position = [&](const std::string& tag) {
        return std::find(calls.begin(), calls.end(), tag) - calls.begin();
    };
    // Tags are positions in the array: 1 is 3.0, 4 is 0.0 and 3 is -1.0.
    EXPECT_LT(position("1"), position("4"));
    EXPECT_LT(position("4"), position("3"));
}

// --- Camera walk -------------------------------------------------------------

class EventDispatcherCameraTest : public EventDispatcherNodeTest {
protected:
    void SetUp() override {
        EventDispatcherNodeTest::SetUp();
        // Drawn after the default camera (depth 0); owned by the scene alone.
        second = new Camera();
        second->setDepth(1);
        // A camera sees a node when its flag and the node's camera mask share a bit. The default
        // camera's flag is 1, so a mask of 3 is seen by both cameras, while 4 and 8 are seen by
        // neither.
        second->setCameraFlag(2);
        scene->addChild(second);
        second->release();
        ASSERT_EQ(scene->getCameras().size(), 2u);
    }

    // Adds the flag of the camera being visited at the moment of the call, so "both 2" means the
    // node's listener was reached through the second camera.
    EventListenerMouse* mouseRecorder(const std::string& tag) {
        auto* listener = EventListenerMouse::create();
        listener->onMouseDown = [this, tag](EventMouse*) {
            Camera* camera = Camera::getVisitingCamera();
            calls.push_back(tag +
                            (camera == nullptr ? " none" : " " + std::to_string(camera->getCameraFlag())));
        };
        return listener;
    }

    void clickMouse() {
        EventMouse event(EventMouse::MouseEventType::DOWN);
        dispatcher->dispatchEvent(&event);
    }

    Camera* second = nullptr;
};

TEST_F(EventDispatcherCameraTest, MouseReachesNodesOncePerCameraThatSeesThem) {
    Node* both = addNode(scene);
    both->setCameraMask(3);
    Node* onlyDefault = addNode(scene);
    onlyDefault->setCameraMask(1);
    Node* unseen = addNode(scene);
    unseen->setCameraMask(4);
    dispatcher->addEventListenerWithSceneGraphPriority(mouseRecorder("both"), both);
    dispatcher->addEventListenerWithSceneGraphPriority(mouseRecorder("default"), onlyDefault);
    dispatcher->addEventListenerWithSceneGraphPriority(mouseRecorder("unseen"), unseen);
    dispatcher->addEventListenerWithFixedPriority(mouseRecorder("fixed"), 1);
    clickMouse();
    // From the last camera to the first; fixed listeners see no camera.
    EXPECT_EQ(calls, (Lines{"both 2", "default 1", "both 1", "fixed none"}));
    // The walk must leave no visiting camera set behind it.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    // A hidden camera is left out of the walk, so the pass for flag 2 disappears.
    second->setVisible(false);
    calls.clear();
    clickMouse();
    EXPECT_EQ(calls, (Lines{"default 1", "both 1", "fixed none"}));
}

TEST_F(EventDispatcherCameraTest, NonSwallowingTouchListenerSeenByTwoCamerasHearsEveryPhaseTwice) {
    Node* node = addNode(scene);
    node->setCameraMask(3);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](Touch*, Event*) {
        calls.push_back("began");
        return true;
    };
    listener->onTouchEnded = [this](Touch*, Event*) { calls.push_back("ended"); };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);

    Touch touch;
    touch.setTouchInfo(0, 1, 1);
    EventTouch event;
    event.setTouches({&touch});
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatcher->dispatchEvent(&event);
    // The listener returns true once for each camera and does not swallow, so the same touch is
    // claimed twice.
    EXPECT_EQ(listener->getClaimedTouches().size(), 2u);
    EventTouch ended;
    ended.setTouches({&touch});
    ended.setEventCode(EventTouch::EventCode::ENDED);
    dispatcher->dispatchEvent(&ended);
    // The ended phase is delivered once per claim, and afterwards both claims are gone.
    EXPECT_EQ(calls, (Lines{"began", "began", "ended", "ended"}));
    EXPECT_TRUE(listener->getClaimedTouches().empty());
}

TEST_F(EventDispatcherCameraTest, TouchListenerOfAnUnseenNodeIsNeverCalled) {
    Node* node = addNode(scene);
    node->setCameraMask(8);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](Touch*, Event*) {
        calls.push_back("began");
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    Touch touch;
    touch.setTouchInfo(0, 1, 1);
    EventTouch event;
    event.setTouches({&touch});
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatcher->dispatchEvent(&event);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventDispatcherCameraTest, NodeSwallowsBeforeFixedPositiveListeners) {
    Node* button = addNode(scene);
    auto* onButton = EventListenerTouchOneByOne::create();
    // Swallowing works only together with the true returned from onTouchBegan: the touch is
    // claimed and goes no further, so the background at priority 1 hears nothing.
    onButton->setSwallowTouches(true);
    onButton->onTouchBegan = [this](Touch*, Event*) {
        calls.push_back("button");
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(onButton, button);
    auto* background = EventListenerTouchOneByOne::create();
    background->onTouchBegan = [this](Touch*, Event*) {
        calls.push_back("background");
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(background, 1);
    auto* front = EventListenerTouchOneByOne::create();
    front->onTouchBegan = [this](Touch*, Event*) {
        calls.push_back("front");
        // Priority -1 puts this listener before the nodes. Returning false leaves the touch
        // unclaimed, so it goes on to the button.
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(front, -1);

    Touch touch;
    touch.setTouchInfo(0, 1, 1);
    EventTouch event;
    event.setTouches({&touch});
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(calls, (Lines{"front", "button"}));
}

TEST_F(EventDispatcherCameraTest, NodeDestroyedInsideItsTouchCallbackIsNotCalledAgain) {
    Node* doomed = addNode(scene);
    // Both cameras see the node, so the walk would come to it a second time if its listener were
    // still there.
    doomed->setCameraMask(3);
    auto* listener = EventListenerTouchOneByOne::create();
    // The listener loses its registration along with the node, and the checks at the end still
    // read it, so the test holds a reference of its own.
    listener->retain();
    listener->onTouchBegan = [&](Touch*, Event* event) {
        calls.push_back("began");
        EXPECT_EQ(event->getCurrentTarget(), doomed);
        doomed->removeFromParent();
        // The callback claims the touch after its node is already destroyed. The claim must not be
        // kept, as the empty list below shows.
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, doomed);
    Touch touch;
    touch.setTouchInfo(0, 1, 1);
    EventTouch event;
    event.setTouches({&touch});
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(calls, (Lines{"began"}));
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_TRUE(listener->getClaimedTouches().empty());
    listener->release();
}

TEST_F(EventDispatcherCameraTest, CameraRemovedDuringTheWalk) {
    Node* node = addNode(scene);
    node->setCameraMask(3);
    auto* listener = EventListenerMouse::create();
    listener->onMouseDown = [this](EventMouse*) {
        calls.push_back("down");
        // The camera at the end of the list is visited first, so it is removed during its own
        // pass. The pointer is then cleared, and the second call, through the default camera,
        // skips the removal.
        if (second != nullptr) {
            // The scene held the only reference to the camera.
            second->removeFromParent();
            second = nullptr;
        }
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    clickMouse();
    // Two calls show that the walk reached the default camera although the list of cameras shrank
    // under it.
    EXPECT_EQ(calls, (Lines{"down", "down"}));
    EXPECT_EQ(scene->getCameras().size(), 1u);
}

}  // namespace
}  // namespace lark
