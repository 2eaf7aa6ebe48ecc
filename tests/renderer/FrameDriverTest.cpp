/*
 * Checks how renderer code finds the engine's services through FrameDriver's static functions,
 * which answer from the installed driver or with defaults when there is none. A FakeFrameDriver
 * installs itself when constructed and gives way to the earlier one when destroyed, so scopes
 * decide who answers; NoFrameDriver keeps the place empty. GroupCommand and GLStateCache go
 * through the same lookup for their queue and matrix stacks, so both must cope with a missing
 * renderer.
 */
#include <gtest/gtest.h>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/GroupCommand.h"
#include "lark/renderer/GroupCommandManager.h"
#include "lark/renderer/Renderer.h"
#include "tests/support/FakeFrameDriver.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::FakeFrameDriver;
using test::NoFrameDriver;

TEST(FrameDriver, WithoutADriverTheAnswersAreAFreshEnginesOnes) {
    NoFrameDriver none;
    EXPECT_EQ(FrameDriver::getInstalled(), nullptr);
    EXPECT_EQ(FrameDriver::installedRenderer(), nullptr);
    EXPECT_EQ(FrameDriver::installedContentScaleFactor(), 1.0f);
    EXPECT_EQ(FrameDriver::installedAnimationTime(), 0.0f);
}

TEST(FrameDriver, TheInstalledDriverAnswers) {
    Renderer renderer;
    FakeFrameDriver driver(&renderer);
    driver.contentScaleFactor = 2.0f;
    driver.animationTime = 3.5f;
    EXPECT_EQ(FrameDriver::getInstalled(), &driver);
    EXPECT_EQ(FrameDriver::installedRenderer(), &renderer);
    EXPECT_EQ(FrameDriver::installedContentScaleFactor(), 2.0f);
    EXPECT_EQ(FrameDriver::installedAnimationTime(), 3.5f);
}

TEST(FrameDriver, UninstallingAnotherDriverKeepsTheInstalledOne) {
    FakeFrameDriver first;
    {
        FakeFrameDriver second;
        // Uninstalling takes effect only for the driver that is installed, so this call leaves
        // second in place.
        FrameDriver::uninstall(&first);
        EXPECT_EQ(FrameDriver::getInstalled(), &second);
    }
    EXPECT_EQ(FrameDriver::getInstalled(), &first);
}

TEST(FrameDriver, GroupCommandsTakeTheirQueueFromTheInstalledRenderer) {
    Renderer renderer;
    FakeFrameDriver driver(&renderer);
    {
        GroupCommand group;
        // Queue 0 is there from the start, so the first group gets 1 and the count becomes 2.
        EXPECT_EQ(group.getRenderQueueID(), 1);
        EXPECT_EQ(renderer.getRenderQueueCount(), 2u);
    }
    // Given back at destruction: the next group takes the same queue.
    GroupCommand next;
    EXPECT_EQ(next.getRenderQueueID(), 1);
}

TEST(FrameDriver, WithoutARendererAGroupCommandGetsNoQueueAndSaysSo) {
    NoFrameDriver none;
    test::LogCapture logs;
    GroupCommand group;
    EXPECT_EQ(group.getRenderQueueID(), -1);
    EXPECT_TRUE(logs.contains("GroupCommand: no renderer is installed; the group draws nothing"));
    // init still sets the global order when no queue can be had.
    group.init(1.0f);
    EXPECT_EQ(group.getRenderQueueID(), -1);
    EXPECT_EQ(group.getGlobalOrder(), 1.0f);
}

TEST(FrameDriver, InvalidatingTheGLStateCacheResetsTheInstalledRenderersStacks) {
    Renderer renderer;
    FakeFrameDriver driver(&renderer);
    Mat4 moved;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &moved);
    renderer.getMatrixStacks().modelView().push();
    renderer.getMatrixStacks().modelView().load(moved);
    // The pushed, moved model view and the second projection stack are what the reset must undo:
    // one identity entry and one projection stack remain.
    renderer.getMatrixStacks().initProjectionStacks(2);

    GLStateCache::invalidateStateCache();

    EXPECT_EQ(renderer.getMatrixStacks().modelView().size(), 1u);
    EXPECT_EQ(renderer.getMatrixStacks().modelView().top(), Mat4::IDENTITY);
    EXPECT_EQ(renderer.getMatrixStacks().projectionCount(), 1u);
}

TEST(FrameDriver, InvalidatingTheGLStateCacheWithoutARendererTouchesNoStacks) {
    NoFrameDriver none;
    GLStateCache::invalidateStateCache();
    EXPECT_EQ(FrameDriver::getInstalled(), nullptr);
}

}  // namespace
}  // namespace lark
