// The game-controller connection observer, built on the stand-in
// notification centre.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/platform/ios/GCControllerConnectionEventHandler.h"
#include "lark/platform/standin/NotificationCenter.h"

namespace lark {
namespace {

using standin::NotificationCenter;

// Posts controller notifications by name to the default centre and checks which of the handler's
// callbacks run. The handler is one shared instance, so it is destroyed after each test: its
// callbacks refer to locals of the test that has just ended.
class GCControllerTest : public ::testing::Test {
protected:
    void TearDown() override { GCControllerConnectionEventHandler::destroyInstance(); }
};

TEST_F(GCControllerTest, ConnectionsReachTheirCallbacksWithTheController) {
    std::vector<std::string> seen;
    // Only its address matters: the callbacks compare it with the pointer they receive and record
    // a name with a question mark if it differs.
    int controller = 0;
    auto* handler = GCControllerConnectionEventHandler::getInstance();
    EXPECT_EQ(handler, GCControllerConnectionEventHandler::getInstance());
    handler->observerConnection(
        [&](void* c) { seen.push_back(c == &controller ? "connected" : "connected?"); },
        [&](void* c) { seen.push_back(c == &controller ? "disconnected" : "disconnected?"); });
    NotificationCenter* center = NotificationCenter::getDefault();
    center->postNotificationName("GCControllerDidConnectNotification", &controller);
    center->postNotificationName("GCControllerDidDisconnectNotification", &controller);
    EXPECT_EQ(seen, (std::vector<std::string>{"connected", "disconnected"}));

    // New callbacks replace the old ones; each notification is heard once.
    int connections = 0;
    // The disconnect callback is null, so posting that notification must be harmless. An unchanged
    // seen afterwards shows that the earlier callbacks are gone.
    handler->observerConnection([&connections](void*) { ++connections; }, nullptr);
    center->postNotificationName("GCControllerDidConnectNotification", &controller);
    center->postNotificationName("GCControllerDidDisconnectNotification", &controller);
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(GCControllerTest, DestroyingTheInstanceStopsObserving) {
    int connections = 0;
    GCControllerConnectionEventHandler::getInstance()->observerConnection(
        [&connections](void*) { ++connections; }, [](void*) {});
    GCControllerConnectionEventHandler::destroyInstance();
    NotificationCenter* center = NotificationCenter::getDefault();
    // Checks the centre's own list as well as the silence of the callback, since a handler could
    // stay registered and merely ignore what it hears.
    EXPECT_EQ(center->getObserverCount("GCControllerDidConnectNotification"), 0u);
    center->postNotificationName("GCControllerDidConnectNotification");
    EXPECT_EQ(connections, 0);
}

}  // namespace
}  // namespace lark
