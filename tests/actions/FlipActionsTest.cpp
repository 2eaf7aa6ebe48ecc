// FlipX and FlipY: the flag they set on the target sprite, their copies and
// opposites, and a target that is not a sprite.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lark/actions/FlipX.h"
#include "lark/actions/FlipY.h"
#include "lark/scene/Sprite.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// Supplies sprites tied to the fixture's action manager, so that the tests can step the flip
// actions by calling the manager themselves.
class FlipActionsTest : public test::ActionFixture {
protected:
    // A sprite without a texture: flipping it needs no GL.
    Sprite* makeSprite() {
        auto* sprite = new Sprite();
        // The autorelease pool takes over the reference from new, so callers must not release the
        // sprite.
        sprite->autorelease();
        sprite->setActionManager(manager);
        return sprite;
    }
};

TEST_F(FlipActionsTest, SetTheFlagOnTheFirstStep) {
    struct Case {
        std::string name;
        std::function<ActionInstant*()> make;
        bool flippedX, flippedY;
    };
    // The reversed cases start from the opposite flag: FlipX::create(false) reversed has to flip.
    // Each case also names the flag of the other axis, which must stay as it was.
    const Case cases[] = {
        {"flip x", [] { return FlipX::create(true); }, true, false},
        {"flip x cloned", [] { return FlipX::create(true)->clone(); }, true, false},
        {"flip x reversed", [] { return FlipX::create(false)->reverse(); }, true, false},
        {"flip y", [] { return FlipY::create(true); }, false, true},
        {"flip y cloned", [] { return FlipY::create(true)->clone(); }, false, true},
        {"flip y reversed", [] { return FlipY::create(false)->reverse(); }, false, true},
        {"unflip y", [] { return FlipY::create(true)->reverse(); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = makeSprite();
        ActionInstant* action = c.make();
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->getDuration(), 0.0f);
        manager->addAction(action, sprite, false);
        // Adding the action changes nothing yet; the flag is set by the manager's update that
        // follows. With a duration of zero, that one step also ends the action, so none is left
        // running.
        EXPECT_FALSE(sprite->isFlippedX() || sprite->isFlippedY());
        manager->update(0.016f);
        EXPECT_EQ(sprite->isFlippedX(), c.flippedX);
        EXPECT_EQ(sprite->isFlippedY(), c.flippedY);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 0);
    }
}

TEST_F(FlipActionsTest, TargetThatIsNotASpriteIsLeftAlone) {
    Node* node = test::TrackedNode::create();
    node->setActionManager(manager);
    // The error is logged when the action is stepped, not when it is added, so the capture has to
    // be alive during the update.
    test::LogCapture log;
    manager->addAction(FlipX::create(true), node, false);
    manager->addAction(FlipY::create(true), node, false);
    manager->update(0.016f);
    EXPECT_TRUE(log.contains("FlipX::update error: the target is not a sprite"));
    EXPECT_TRUE(log.contains("FlipY::update error: the target is not a sprite"));
    // Both actions end even though they could do nothing, so they are not stepped again and the
    // error does not repeat on later frames.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

}  // namespace
}  // namespace lark
