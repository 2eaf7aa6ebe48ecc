#include <gtest/gtest.h>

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
