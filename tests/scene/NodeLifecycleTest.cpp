/*
 * Calls the life-cycle methods of small node trees by hand and checks who hears of each step, and
 * in what order. Nodes and the recording script engine append to one journal owned by the fixture,
 * so a single expected list fixes how native calls and script events interleave. A test with
 * several phases clears the journal between them. The later tests check paused schedules, cascaded
 * opacity and colour, camera masks and transforms through the state they leave behind, and a last
 * one runs the walks on a chain 10000 levels deep.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/Scheduler.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/math/Mat4.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "tests/scene/NodeTestSupport.h"

namespace lark {
namespace {

using test::Journal;
using test::JournalNode;
using ::testing::ElementsAre;

// Notes every node event with the node's name; handles the codes it is
// told to and can raise the called-from-script mark.
class RecordingEngine : public ScriptEngineProtocol {
public:
    // Stores the journal pointer without owning it, so the journal has to outlive the engine.
    RecordingEngine(ScriptType type, Journal* journal) : _type(type), _journal(journal) {}

    ScriptType scriptType() override { return _type; }
    // Checks the type first, because the payload is read as node data only for node events; other
    // types get 0 and leave no entry. The entry is written before the answer is chosen, so a
    // swallowed event still shows up: entering a node named p gives "script.p.0".
    int sendScriptEvent(ScriptEventRecord* event) override {
        if (event->type != kNodeEvent) {
            return 0;
        }
        auto* data = static_cast<NodeEventScriptData*>(event->data);
        _journal->push_back("script." + data->node->getName() + "." + std::to_string(*data->action));
        // An answer of 1 makes a node of script kind 2 skip its native work, children included.
        return handledCode == *data->action ? 1 : 0;
    }
    void setCallingFromScript(bool calling) override { _calling = calling; }
    bool isCallingFromScript() override { return _calling; }

    // The initial -1 equals none of the action codes 0 to 4 expected below, so nothing is
    // swallowed until a test sets a code.
    int32_t handledCode = -1;

private:
    ScriptType _type;
    Journal* _journal;
    bool _calling = false;
};

class NodeLifecycleTest : public test::NodeFixture {
protected:
    // Returns the engine so that a test can change handledCode or raise the script mark after
    // installing it.
    RecordingEngine* install(ScriptType type) {
        auto* engine = new RecordingEngine(type, &journal);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    // p with children a and b; a has child c.
    JournalNode* smallTree() {
        // The tree is built before anything runs, so building it adds no entries. c is attached
        // last, yet the walks reach it before b because they go depth first: p, a, c, b.
        JournalNode* p = JournalNode::create("p", &journal);
        JournalNode* a = JournalNode::create("a", &journal);
        p->addChild(a);
        p->addChild(JournalNode::create("b", &journal));
        a->addChild(JournalNode::create("c", &journal));
        return p;
    }
};

TEST_F(NodeLifecycleTest, LifeCycleWalksTheTreeInOrder) {
    JournalNode* p = smallTree();
    Node* a = p->getChildByName("a");
    // Starts as true so that the check below passes only if the callback ran and saw p not yet
    // running: p is marked as running after its children have entered.
    bool parentRunningWhenChildEntered = true;
    a->setOnEnterCallback([&] { parentRunningWhenChildEntered = p->isRunning(); });

    p->onEnter();
    p->onEnterTransitionDidFinish();
    p->onExitTransitionDidStart();
    p->onExit();
    p->cleanup();
    EXPECT_THAT(journal, ElementsAre("p.enter", "a.enter", "c.enter", "b.enter",                  //
                                     "p.didFinish", "a.didFinish", "c.didFinish", "b.didFinish",  //
                                     "p.didStart", "a.didStart", "c.didStart", "b.didStart",      //
                                     "p.exit", "a.exit", "c.exit", "b.exit",                      //
                                     "p.cleanup", "a.cleanup", "c.cleanup", "b.cleanup"));
    EXPECT_FALSE(parentRunningWhenChildEntered);
    EXPECT_FALSE(p->isRunning());
}

TEST_F(NodeLifecycleTest, UserCallbacksRunBeforeTheChildren) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    Journal calls;
    parent->setOnEnterCallback([&] { calls.push_back("parent.enter"); });
    child->setOnEnterCallback([&] { calls.push_back("child.enter"); });
    parent->setonEnterTransitionDidFinishCallback([&] { calls.push_back("parent.didFinish"); });
    parent->setonExitTransitionDidStartCallback([&] { calls.push_back("parent.didStart"); });
    parent->setOnExitCallback([&] { calls.push_back("parent.exit"); });
    child->setOnExitCallback([&] { calls.push_back("child.exit"); });
    parent->onEnter();
    parent->onEnterTransitionDidFinish();
    parent->onExitTransitionDidStart();
    parent->onExit();
    EXPECT_THAT(calls, ElementsAre("parent.enter", "child.enter", "parent.didFinish", "parent.didStart",
                                   "parent.exit", "child.exit"));
    // The callback is still set after it ran, so a node that enters and exits again would call it
    // again.
    EXPECT_TRUE(static_cast<bool>(parent->getOnExitCallback()));
}

TEST_F(NodeLifecycleTest, AChildAddedAfterTheTransitionFinishedGetsBothCalls) {
    JournalNode* p = JournalNode::create("p", &journal);
    p->onEnter();
    // p has entered but its transition has not finished, so x only enters here and gets its
    // didFinish from p's own walk. y comes after that walk and gets both calls while it is being
    // added.
    p->addChild(JournalNode::create("x", &journal));
    p->onEnterTransitionDidFinish();
    p->addChild(JournalNode::create("y", &journal));
    EXPECT_THAT(journal,
                ElementsAre("p.enter", "x.enter", "p.didFinish", "x.didFinish", "y.enter", "y.didFinish"));
    p->onExit();
}

TEST_F(NodeLifecycleTest, ScriptKindTwoIsAskedFirstAndMaySwallowTheEvent) {
    RecordingEngine* engine = install(kScriptTypeJavascript);
    JournalNode* p = smallTree();
    EXPECT_EQ(p->getScriptType(), 2);

    // Answering 1 to the enter event stops p right after the script was asked: no callback, no
    // running flag and no walk into the children.
    engine->handledCode = kNodeOnEnter;
    int callbackRuns = 0;
    p->setOnEnterCallback([&] { ++callbackRuns; });
    p->onEnter();
    EXPECT_THAT(journal, ElementsAre("p.enter", "script.p.0"));
    EXPECT_EQ(callbackRuns, 0);
    EXPECT_FALSE(p->isRunning());

    // The script side calls the native operation under its mark: the mark
    // is cleared and the native work runs (the children ask on their own).
    journal.clear();
    // With the mark up, p does not ask the script again, which is why "script.p.0" is absent from
    // the list below. Clearing the mark before the walk matters: left up, it would keep a, c and b
    // from asking as well.
    engine->setCallingFromScript(true);
    engine->handledCode = -1;
    p->onEnter();
    EXPECT_FALSE(engine->isCallingFromScript());
    EXPECT_EQ(callbackRuns, 1);
    EXPECT_TRUE(p->isRunning());
    EXPECT_THAT(journal, ElementsAre("p.enter", "a.enter", "script.a.0", "c.enter", "script.c.0", "b.enter",
                                     "script.b.0"));

    journal.clear();
    // Exit has another code, so it passes and walks the whole tree. Cleanup is swallowed at p, so
    // a, c and b get no cleanup call.
    engine->handledCode = kNodeOnCleanup;
    p->onExit();
    p->cleanup();
    EXPECT_THAT(journal, ElementsAre("p.exit", "script.p.1", "a.exit", "script.a.1", "c.exit", "script.c.1",
                                     "b.exit", "script.b.1", "p.cleanup", "script.p.4"));
}

TEST_F(NodeLifecycleTest, ScriptKindOneIsToldAfterTheNativeWork) {
    install(kScriptTypeSecondary);
    JournalNode* p = JournalNode::create("p", &journal);
    p->addChild(JournalNode::create("a", &journal));
    p->onEnter();
    p->onEnterTransitionDidFinish();
    p->onExitTransitionDidStart();
    p->onExit();
    p->cleanup();
    // For the first four steps a node tells the script after its children are done, so a comes
    // before p. Cleanup differs: p tells the script before its children are cleaned up.
    EXPECT_THAT(journal, ElementsAre("p.enter", "a.enter", "script.a.0", "script.p.0",          //
                                     "p.didFinish", "a.didFinish", "script.a.2", "script.p.2",  //
                                     "p.didStart", "a.didStart", "script.a.3", "script.p.3",    //
                                     "p.exit", "a.exit", "script.a.1", "script.p.1",            //
                                     "p.cleanup", "script.p.4", "a.cleanup", "script.a.4"));
}

TEST_F(NodeLifecycleTest, CallbacksMayChangeSiblingsDuringTheWalks) {
    Node* parent = Node::create();
    Node* first = Node::create();
    Node* second = Node::create();
    parent->addChild(first);
    parent->addChild(second);
    Node* added = Node::create();
    // Runs in the middle of the exit walk and changes the very list being walked: the next sibling
    // goes and a new one arrives. The walk has to survive both.
    first->setOnExitCallback([&] {
        second->removeFromParent();
        parent->addChild(added);
    });
    // Takes second out before the enter walk gets to it, so it must not be entered although it was
    // a child when the walk began.
    first->setOnEnterCallback([&] { parent->removeChild(second); });
    parent->onEnter();
    EXPECT_FALSE(second->isRunning());
    EXPECT_EQ(second->getParent(), nullptr);

    parent->addChild(second);
    parent->onExit();
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(added->getParent(), parent);
    EXPECT_FALSE(parent->isRunning());
    // The one reference left is the pool's; the parent's was given back on removal, and the walk
    // kept none of its own.
    EXPECT_EQ(second->getReferenceCount(), 1u);
}

TEST_F(NodeLifecycleTest, SchedulesStartPausedUntilTheNodeEnters) {
    Node* node = Node::create();
    node->scheduleUpdate();
    Scheduler* scheduler = director->getScheduler();
    EXPECT_TRUE(scheduler->isTargetPaused(node));
    node->onEnter();
    EXPECT_FALSE(scheduler->isTargetPaused(node));
    node->onExit();
    EXPECT_TRUE(scheduler->isTargetPaused(node));
    // cleanup already drops the registration, so the explicit unscheduleUpdate after it has to
    // cope with a node that is no longer scheduled.
    node->cleanup();
    node->unscheduleUpdate();
}

TEST_F(NodeLifecycleTest, OpacityAndColourCascade) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    child->setOpacity(100);
    EXPECT_EQ(child->getDisplayedOpacity(), 50);  // 100 x 128 / 255 = 50.2
    EXPECT_EQ(child->getOpacity(), 100);

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(128, 255, 0));
    child->setColor(Color3B(100, 10, 200));
    // Each channel is scaled by itself and truncated: 100 x 128 / 255 = 50.2, 10 x 255 / 255 = 10,
    // 200 x 0 / 255 = 0.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(50, 10, 0));

    // A child added later inherits at once.
    Node* late = Node::create();
    late->setOpacity(255);
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);

    // Switching colour off leaves the parent's own displayed colour;
    // switching opacity off resets it to the real one.
    Node* grand = Node::create();
    grand->setCascadeOpacityEnabled(true);
    grand->setOpacity(51);
    grand->addChild(parent);
    // The displayed value multiplies down the tree: 128 x 51 / 255 = 25.6, truncated to 25.
    EXPECT_EQ(parent->getDisplayedOpacity(), 25);
    grand->setCascadeColorEnabled(true);
    grand->setColor(Color3B(0, 0, 0));
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(0, 0, 0));
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(0, 0, 0));
    // The child drops the inherited tint and shows its own colour again, even though its parent
    // still displays black.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 10, 200));
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedOpacity(), 100);
    EXPECT_FALSE(parent->isOpacityModifyRGB());
}

TEST_F(NodeLifecycleTest, CameraMaskSelectsTheNodeButNotItsChildren) {
    JournalNode* p = JournalNode::create("p", &journal);
    JournalNode* seen = JournalNode::create("seen", &journal);
    p->addChild(seen);
    // The visiting camera has flag 4: 2 & 4 is 0, so p is not drawn, while 4 & 4 is not 0, so its
    // child is. The visit has to go on into the children of a node that the mask rules out.
    p->setCameraMask(2, true);
    seen->setCameraMask(4, false);
    Camera* camera = Camera::create();
    camera->setCameraFlag(4);
    Camera::setVisitingCamera(camera);
    p->visit(nullptr, Mat4::IDENTITY, 0);
    // The visiting camera is static state and would carry over into later tests if it were left
    // set.
    Camera::setVisitingCamera(nullptr);
    EXPECT_THAT(journal, ElementsAre("seen.draw"));
    EXPECT_EQ(p->getCameraMask(), 2);
}

TEST_F(NodeLifecycleTest, AnInvisibleNodeKeepsItsPendingTransform) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    child->setVisible(false);
    child->setPosition(3.0f, 4.0f);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // m[12] and m[13] hold the x and y translation. The hidden child was not updated by this
    // visit, so x is still 0; the move must stay pending until a visit finds the child visible,
    // although nothing else changes by then.
    EXPECT_EQ(child->getModelViewTransform().m[12], 0.0f);
    child->setVisible(true);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getModelViewTransform().m[12], 3.0f);
    EXPECT_EQ(child->getModelViewTransform().m[13], 4.0f);
}

TEST_F(NodeLifecycleTest, AVeryDeepTreeEntersVisitsExitsAndDies) {
    Node* root = Node::create();
    root->retain();
    Node* tip = root;
    // Each level moves one unit to the right, so the tip ends at x = 10000. The depth is the
    // point: a walk that uses much stack per level could overflow here.
    for (int i = 0; i < 10000; ++i) {
        Node* child = Node::create();
        child->setPosition(1.0f, 0.0f);
        tip->addChild(child);
        tip = child;
    }
    root->onEnter();
    EXPECT_TRUE(tip->isRunning());
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(tip->getModelViewTransform().m[12], 10000.0f);
    root->setCascadeOpacityEnabled(true);
    root->onExit();
    root->cleanup();
    EXPECT_FALSE(tip->isRunning());
    // Drops the pool's references, so each descendant is held by its parent alone and root by the
    // retain above. The release that follows then takes down the whole chain in one go, which
    // tests destruction at this depth.
    PoolManager::getInstance()->getCurrentPool()->clear();
    root->release();
}

}  // namespace
}  // namespace lark
