/*
 * Checks the basic contract of Node and Scene against a fresh Director for each test: defaults,
 * child order, ownership, life-cycle calls, schedules, event listeners, cameras and script
 * takeover. Nodes are mostly autoreleased, so they stay valid through a test and go when TearDown
 * clears the pool. Recording nodes and the script engine write to the fixture's journal, which
 * shows the order of calls. Tests of updates, events and drawing trigger the scheduler, dispatcher
 * or scene themselves and then count what arrived.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace {

using ::testing::ElementsAre;
using Journal = std::vector<std::string>;

// Notes its life-cycle calls and updates, then runs the real ones.
class RecordingNode : public Node {
public:
    // The journal is borrowed and has to outlive the node, which may live until the pool is
    // cleared in TearDown.
    RecordingNode(std::string name, Journal* journal) : _name(std::move(name)), _journal(journal) {}

    static RecordingNode* create(const std::string& name, Journal* journal) {
        auto* node = new RecordingNode(name, journal);
        node->autorelease();
        return node;
    }

    // The entry is made before the base call, because the base call walks into the children;
    // noting afterwards would list a child ahead of its parent.
    void onEnter() override {
        note("onEnter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("onEnterTransitionDidFinish");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("onExitTransitionDidStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        note("onExit");
        Node::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Node::cleanup();
    }
    // Makes no base call: the entry alone shows that the scheduler reached the node.
    void update(float) override { note("update"); }

private:
    void note(const char* call) { _journal->push_back(_name + "." + call); }

    std::string _name;
    Journal* _journal;
};

// Takes over every node event (answers 1) and notes what it was sent.
class SwallowingEngine : public ScriptEngineProtocol {
public:
    explicit SwallowingEngine(Journal* journal) : _journal(journal) {}

    ScriptType scriptType() override { return kScriptTypeJavascript; }
    // The payload is cast only for node events, but the answer is 1 for other types too, so they
    // count as handled without leaving an entry.
    int sendScriptEvent(ScriptEventRecord* event) override {
        if (event->type == kNodeEvent) {
            auto* data = static_cast<NodeEventScriptData*>(event->data);
            _journal->push_back("script.node." + std::to_string(*data->action));
        }
        return 1;
    }

private:
    Journal* _journal;
};

// Shuts the director down both before and after a test, so neither state left by an earlier suite
// nor state from this one leaks across.
class NodeBasicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        lark::test::shutDownDirector();
        director = Director::getInstance();
    }

    void TearDown() override {
        // The pool goes first, so that the nodes it still holds are released while the script
        // engine and the director exist. Shutting the director down earlier would turn that order
        // round.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        lark::test::shutDownDirector();
    }

    // Reads the list as it stands and does not sort, so a test can see the order before and after
    // sortAllChildren.
    std::vector<int32_t> tagsOf(Node* parent) {
        std::vector<int32_t> tags;
        for (Node* child : parent->getChildren()) {
            tags.push_back(child->getTag());
        }
        return tags;
    }

    Director* director = nullptr;
    Journal journal;
};

// No script engine is installed here, which is why the script type reads 0.
TEST_F(NodeBasicsTest, ANewNodeHasItsDefaults) {
    Node* node = Node::create();
    EXPECT_EQ(node->getTag(), -1);
    EXPECT_EQ(node->getLocalZOrder(), 0);
    EXPECT_EQ(node->getGlobalZOrder(), 0.0f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_FALSE(node->isRunning());
    EXPECT_EQ(node->getCameraMask(), 1);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getScheduler(), director->getScheduler());
    EXPECT_EQ(node->getActionManager(), director->getActionManager());
    EXPECT_EQ(node->getEventDispatcher(), director->getEventDispatcher());
    EXPECT_EQ(node->getScriptType(), 0);
}

TEST_F(NodeBasicsTest, DescriptionNamesTheTag) {
    Node* node = Node::create();
    node->setTag(5);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 5");
    Scene* scene = Scene::create();
    scene->setTag(3);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 3>");
}

TEST_F(NodeBasicsTest, ChildrenSortByLocalZThenArrival) {
    Node* parent = Node::create();
    struct Entry {
        int32_t tag;
        int32_t z;
    };
    // Expected order by z: 6 at INT32_MIN, then 2 and 5 at -1, 1 and 4 at 0, and 3 at 5, with ties
    // in order of arrival. INT32_MIN catches a comparison done by subtraction, which would
    // overflow and could put 6 in the wrong place.
    for (const Entry& e :
         {Entry{1, 0}, Entry{2, -1}, Entry{3, 5}, Entry{4, 0}, Entry{5, -1}, Entry{6, INT32_MIN}}) {
        parent->addChild(Node::create(), e.z, e.tag);
    }
    EXPECT_EQ(tagsOf(parent), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));  // unsorted until asked
    parent->sortAllChildren();
    EXPECT_EQ(tagsOf(parent), (std::vector<int32_t>{6, 2, 5, 1, 4, 3}));
}

TEST_F(NodeBasicsTest, ReorderingToTheSameZMovesBehindEqualSiblings) {
    Node* parent = Node::create();
    Node* first = Node::create();
    parent->addChild(first, 0, 1);
    parent->addChild(Node::create(), 0, 2);
    parent->sortAllChildren();

    // setLocalZOrder with the current value changes nothing, not even the
    // order of arrival.
    first->setLocalZOrder(0);
    parent->sortAllChildren();
    EXPECT_EQ(tagsOf(parent), (std::vector<int32_t>{1, 2}));

    // Unlike the setter, reorderChild counts as a new arrival even when z stays 0, so the first
    // child now sorts behind its equal sibling.
    parent->reorderChild(first, 0);
    parent->sortAllChildren();
    EXPECT_EQ(tagsOf(parent), (std::vector<int32_t>{2, 1}));

    // A changed value does take effect: -3 sorts ahead of the sibling's 0, whatever the order of
    // arrival.
    first->setLocalZOrder(-3);
    EXPECT_EQ(first->getLocalZOrder(), -3);
    parent->sortAllChildren();
    EXPECT_EQ(tagsOf(parent), (std::vector<int32_t>{1, 2}));
}

TEST_F(NodeBasicsTest, AddingAndRemovingChildrenKeepsParentsAndCounts) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    EXPECT_EQ(child->getParent(), parent);
    // One reference belongs to the pool and one to the parent. Removal gives back only the
    // parent's, so the child stays usable for the rest of the test.
    EXPECT_EQ(child->getReferenceCount(), 2u);
    EXPECT_EQ(parent->getChildrenCount(), 1u);

    child->removeFromParent();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_EQ(parent->getChildrenCount(), 0u);

    // Removing a node that is not a child, or from no parent, does nothing.
    parent->removeChild(child);
    child->removeFromParent();
    EXPECT_EQ(child->getReferenceCount(), 1u);
}

TEST_F(NodeBasicsTest, AChildWithAParentOrANullChildIsRefused) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    a->addChild(child);
    // The child still belongs to a, so b must refuse it and leave the link to a untouched; a node
    // has to be removed before it can be added elsewhere.
    b->addChild(child);
    b->addChild(nullptr);
    EXPECT_EQ(child->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
}

TEST_F(NodeBasicsTest, EnteringAndExitingWalkTheSubtree) {
    Node* parent = RecordingNode::create("P", &journal);
    Node* child = RecordingNode::create("C", &journal);
    parent->addChild(child);

    parent->onEnter();
    parent->onEnterTransitionDidFinish();
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    parent->onExitTransitionDidStart();
    parent->onExit();
    parent->cleanup();
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(child->isRunning());
    EXPECT_THAT(journal,
                ElementsAre("P.onEnter", "C.onEnter", "P.onEnterTransitionDidFinish",
                            "C.onEnterTransitionDidFinish", "P.onExitTransitionDidStart",
                            "C.onExitTransitionDidStart", "P.onExit", "C.onExit", "P.cleanup", "C.cleanup"));
}

TEST_F(NodeBasicsTest, ChildrenOfARunningParentEnterAndExitAtOnce) {
    Node* parent = Node::create();
    parent->onEnter();
    parent->onEnterTransitionDidFinish();

    Node* child = RecordingNode::create("C", &journal);
    parent->addChild(child);
    EXPECT_THAT(journal, ElementsAre("C.onEnter", "C.onEnterTransitionDidFinish"));
    journal.clear();

    // Passing false leaves out cleanup, so the child exits but can go back in with its schedules
    // intact. With true, cleanup comes last, after the exit.
    parent->removeChild(child, false);
    EXPECT_THAT(journal, ElementsAre("C.onExitTransitionDidStart", "C.onExit"));
    journal.clear();

    parent->addChild(child);
    parent->removeChild(child, true);
    EXPECT_THAT(journal, ElementsAre("C.onEnter", "C.onEnterTransitionDidFinish",
                                     "C.onExitTransitionDidStart", "C.onExit", "C.cleanup"));
    parent->onExit();
}

TEST_F(NodeBasicsTest, SchedulesStartPausedUntilTheNodeEnters) {
    Node* node = RecordingNode::create("N", &journal);
    node->scheduleUpdate();
    // The scheduler is stepped by hand. The node is registered but paused, so this step must not
    // reach it.
    director->getScheduler()->update(0.1f);
    EXPECT_TRUE(journal.empty());

    node->onEnter();
    director->getScheduler()->update(0.1f);
    EXPECT_THAT(journal, ElementsAre("N.onEnter", "N.update"));

    node->onExit();
    director->getScheduler()->update(0.1f);
    EXPECT_THAT(journal, ElementsAre("N.onEnter", "N.update", "N.onExit"));

    // Cleanup drops the registration for good.
    node->cleanup();
    // Entering resumes what is still registered; after cleanup nothing is, so the next step adds
    // no "N.update".
    node->onEnter();
    director->getScheduler()->update(0.1f);
    EXPECT_THAT(journal, ElementsAre("N.onEnter", "N.update", "N.onExit", "N.cleanup", "N.onEnter"));
    node->onExit();
}

TEST_F(NodeBasicsTest, ListenersOfANodeHearEventsOnlyWhileItRuns) {
    // Switched on explicitly, since a disabled dispatcher would leave the count at 0 for the wrong
    // reason.
    director->getEventDispatcher()->setEnabled(true);
    Node* node = Node::create();
    int heard = 0;
    auto* listener = EventListenerCustom::create("ping", [&heard](EventCustom*) { ++heard; });
    // The listener is tied to the node, so it follows the node's running state: silent before
    // onEnter, heard once while running, and silent again after onExit.
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);

    director->getEventDispatcher()->dispatchCustomEvent("ping");
    EXPECT_EQ(heard, 0);
    node->onEnter();
    director->getEventDispatcher()->dispatchCustomEvent("ping");
    EXPECT_EQ(heard, 1);
    node->onExit();
    director->getEventDispatcher()->dispatchCustomEvent("ping");
    EXPECT_EQ(heard, 1);
}

TEST_F(NodeBasicsTest, RaisingTheGlobalZOrderReordersTheNodesListeners) {
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);
    Scene* scene = Scene::create();
    Node* low = Node::create();
    Node* high = Node::create();
    scene->addChild(low);
    scene->addChild(high);
    director->runWithScene(scene);
    // One pass of the main loop puts the scene on stage, so both nodes run before their listeners
    // are tried.
    director->mainLoop();

    std::vector<std::string> heard;
    dispatcher->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("ping", [&heard](EventCustom*) { heard.push_back("low"); }), low);
    dispatcher->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("ping", [&heard](EventCustom*) { heard.push_back("high"); }), high);

    dispatcher->dispatchCustomEvent("ping");
    EXPECT_THAT(heard, ElementsAre("high", "low"));  // drawn later, called first

    heard.clear();
    // Both nodes have local z 0 and high was added later, so high was called first. A global z of
    // 1 against 0 puts low on top, and the dispatcher has to notice the change without being told.
    low->setGlobalZOrder(1.0f);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_THAT(heard, ElementsAre("low", "high"));

    heard.clear();
    // Going back to 0 would put high first again, but local z 5 against 0 now lifts low above it,
    // so the order stays for a different reason.
    low->setGlobalZOrder(0.0f);
    low->setLocalZOrder(5);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_THAT(heard, ElementsAre("low", "high"));
}

TEST_F(NodeBasicsTest, ChangingTheDispatcherDropsTheNodesListeners) {
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);
    Node* node = Node::create();
    node->onEnter();
    int heard = 0;
    dispatcher->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("ping", [&heard](EventCustom*) { ++heard; }), node);

    auto* other = new EventDispatcher();
    node->setEventDispatcher(other);
    // One reference comes from new and one from the node. After the release below, the node alone
    // keeps the new dispatcher alive.
    EXPECT_EQ(other->getReferenceCount(), 2u);
    other->release();
    // Sent through the old dispatcher while the node still runs, so a count of 0 means the
    // listener was dropped in the switch, not merely paused.
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(heard, 0);
    node->onExit();
}

TEST_F(NodeBasicsTest, GetSceneClimbsToTheRootScene) {
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    EXPECT_EQ(child->getScene(), scene);
    EXPECT_EQ(parent->getScene(), scene);
    // The scene has no scene above it, so it reports null and not itself.
    EXPECT_EQ(scene->getScene(), nullptr);

    Node* loose = Node::create();
    loose->addChild(Node::create());
    // The climb ends at a root that is no Scene, which gives null for the root as well as for its
    // child.
    EXPECT_EQ(loose->getScene(), nullptr);
    EXPECT_EQ(loose->getChildren().at(0)->getScene(), nullptr);
}

TEST_F(NodeBasicsTest, ASceneOwnsADefaultCameraThatJoinsItsListOnEntering) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene->getDefaultCamera(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    // The camera is a child from the start, but it registers with the scene's list only when it
    // enters; onExit empties that list again.
    EXPECT_TRUE(scene->getCameras().empty());

    scene->onEnter();
    ASSERT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(scene->getCameras()[0], scene->getDefaultCamera());
    EXPECT_EQ(scene->getDefaultCamera()->getCameraFlag(), Camera::kDefaultCameraFlag);

    // Cameras are ordered by depth; equal depths keep their arrival order.
    Camera* second = Camera::create();
    Camera* first = Camera::create();
    first->setDepth(-1);
    scene->addChild(second);
    scene->addChild(first);
    // first has depth -1 and so leads, although it was added last. second has the same depth as
    // the default camera and arrived later, so it follows it.
    EXPECT_THAT(scene->getCameras(), ElementsAre(first, scene->getDefaultCamera(), second));

    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
}

TEST_F(NodeBasicsTest, CameraMasksSelectWhatTheVisitingCameraDraws) {
    // Counts draw calls and ignores the renderer, which lets the test render with a null one.
    struct Drawn : Node {
        explicit Drawn(int* count) : _count(count) {}
        void draw(Renderer*, const Mat4&, uint32_t) override { ++*_count; }
        int* _count;
    };
    Scene* scene = Scene::create();
    int drawn = 0;
    auto* seen = new Drawn(&drawn);
    auto* hidden = new Drawn(&drawn);
    // Mask 2 shares no bit with the default camera's flag, whereas the other node keeps the
    // default mask of 1 and is drawn.
    hidden->setCameraMask(2);
    scene->addChild(seen);
    scene->addChild(hidden);
    // These nodes were made with new and not autoreleased, so the test gives up its own references
    // once the scene holds them; released before addChild, they would be gone.
    seen->release();
    hidden->release();
    scene->onEnter();

    scene->render(nullptr, Mat4::IDENTITY, nullptr);
    EXPECT_EQ(drawn, 1);
    // render has to reset the static visiting camera when it ends, so that no later visit is
    // filtered by it.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    // A hidden camera renders nothing, so the count stays at 1 and does not grow to 2.
    scene->getDefaultCamera()->setVisible(false);
    scene->render(nullptr, Mat4::IDENTITY, nullptr);
    EXPECT_EQ(drawn, 1);
    scene->onExit();
}

TEST_F(NodeBasicsTest, AScriptEngineCanTakeOverTheLifeCycle) {
    // Installed before the nodes are made, so that they report the script kind checked below.
    ScriptEngineManager::getInstance()->setScriptEngine(new SwallowingEngine(&journal));
    Node* node = RecordingNode::create("N", &journal);
    EXPECT_EQ(node->getScriptType(), kScriptTypeJavascript);
    Node* child = RecordingNode::create("C", &journal);
    node->addChild(child);

    node->onEnter();
    node->onEnterTransitionDidFinish();
    node->onExitTransitionDidStart();
    node->onExit();
    node->cleanup();
    // The script side handled every call: no native body ran, so neither the
    // running flag nor the child changed.
    EXPECT_FALSE(node->isRunning());
    // There is no entry starting with "C.": the walk into the children is part of the native work
    // that the answer 1 suppresses. The codes come in call order, so exit (1) follows didStart
    // (3).
    EXPECT_THAT(journal, ElementsAre("N.onEnter", "script.node.0", "N.onEnterTransitionDidFinish",
                                     "script.node.2", "N.onExitTransitionDidStart", "script.node.3",
                                     "N.onExit", "script.node.1", "N.cleanup", "script.node.4"));
}

}  // namespace
}  // namespace lark
