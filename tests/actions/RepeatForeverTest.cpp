/*
 * Steps a RepeatForever directly, with no manager, around a one-second probe and reads the probe's
 * elapsed time and stop count to see how passes roll over and what a stop reaches.
 */
#include <gtest/gtest.h>

#include "lark/actions/RepeatForever.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;

class RepeatForeverTest : public ActionFixture {};

TEST_F(RepeatForeverTest, OvershootCarriesIntoTheNextPass) {
    struct Case {
        float stepAfterFirstTick;
        float carried;
    };
    // The elapsed time left is the step minus the whole passes it covers: 3.5 s runs through three
    // passes and leaves 0.5, while 0.5 never leaves the first pass.
    const Case cases[] = {{1.25f, 0.25f}, {3.5f, 0.5f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        ProbeAction* inner = ProbeAction::create(1.0f);
        RepeatForever* forever = RepeatForever::create(inner);
        forever->startWithTarget(TrackedNode::create());
        // The first step after a start counts no time, so it is spent here to let the next one
        // count in full.
        forever->step(0.0f);
        forever->step(c.stepAfterFirstTick);
        EXPECT_FLOAT_EQ(inner->getElapsed(), c.carried) << c.stepAfterFirstTick;
        EXPECT_FALSE(forever->isDone());
    }
}

TEST_F(RepeatForeverTest, StopLeavesTheInnerActionAlone) {
    ProbeAction* inner = ProbeAction::create(1.0f);
    RepeatForever* forever = RepeatForever::create(inner);
    forever->startWithTarget(TrackedNode::create());
    forever->stop();
    EXPECT_EQ(inner->stops, 0);
    EXPECT_EQ(forever->getTarget(), nullptr);
}

TEST_F(RepeatForeverTest, NullActionIsRefusedWithALogLine) {
    test::LogCapture logs;
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_TRUE(logs.contains("RepeatForever::initWithAction error:action is nullptr!"));
}

}  // namespace
}  // namespace lark
