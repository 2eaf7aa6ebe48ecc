#include <gtest/gtest.h>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/Action.h"
#include "tests/support/ActionTestSupport.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::TrackedNode;

class ActionTest : public ActionFixture {};

TEST_F(ActionTest, NewActionHasNoTagFlagsOrTarget) {
    Action action;
    EXPECT_EQ(action.getTag(), -1);
    EXPECT_EQ(action.getFlags(), 0u);
    EXPECT_EQ(action.getTarget(), nullptr);
    EXPECT_EQ(action.getOriginalTarget(), nullptr);
    EXPECT_EQ(action.getScriptType(), kScriptTypeNone);
    EXPECT_EQ(action.getDescription(), "<Action | Tag = -1");
    EXPECT_TRUE(action.isDone());
    EXPECT_EQ(action.clone(), nullptr);
    EXPECT_EQ(action.reverse(), nullptr);

    action.setTag(7);
    EXPECT_EQ(action.getDescription(), "<Action | Tag = 7");

    FiniteTimeAction finite;
    EXPECT_EQ(finite.getDuration(), 0.0f);
}

TEST_F(ActionTest, StopKeepsTheOriginalTarget) {
    Node* node = TrackedNode::create();
    Action action;
    action.startWithTarget(node);
    EXPECT_EQ(action.getTarget(), node);
    EXPECT_EQ(action.getOriginalTarget(), node);

    action.stop();
    EXPECT_EQ(action.getTarget(), nullptr);
    EXPECT_EQ(action.getOriginalTarget(), node);
}

// A game driving an action by hand (startWithTarget, then step) may let the
// node go meanwhile: the script's bindings make the action hold the targets
// they hand it until it is handed others or dies.
TEST_F(ActionTest, TargetsAScriptHandedLiveAsLongAsTheActionHoldsThem) {
    bool destroyed = false;
    auto* action = new Action();
    action->startWithTarget(TrackedNode::create(&destroyed));
    action->holdTargetsForScript();
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_FALSE(destroyed);
    EXPECT_EQ(action->getTarget()->getReferenceCount(), 2u);  // target and original target

    // Another target: the first stays held as the original target.
    bool other = false;
    action->setTarget(TrackedNode::create(&other));
    action->holdTargetsForScript();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(other);
    EXPECT_FALSE(destroyed);
    action->setOriginalTarget(nullptr);
    action->holdTargetsForScript();
    EXPECT_TRUE(destroyed);
    action->release();
    EXPECT_TRUE(other);
}

// The action manager holds the targets it starts actions on, and drops one
// nothing else holds: the action itself holds nothing the engine hands it.
TEST_F(ActionTest, TargetsTheEngineHandsOverAreNotHeld) {
    Node* node = TrackedNode::create();
    const uint32_t count = node->getReferenceCount();
    Action action;
    action.startWithTarget(node);
    EXPECT_EQ(node->getReferenceCount(), count);
}

TEST_F(ActionTest, ScriptTypeIsTheEngineKindAtConstruction) {
    installEngine(kScriptTypeJavascript);
    Action built;
    ScriptEngineManager::getInstance()->removeScriptEngine();
    EXPECT_EQ(built.getScriptType(), kScriptTypeJavascript);
    Action later;
    EXPECT_EQ(later.getScriptType(), kScriptTypeNone);
}

}  // namespace
}  // namespace lark
