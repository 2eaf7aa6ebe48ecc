// Local notifications by system version and the push service's device
// registration: the request identifier, the badge, the handlers' codes,
// the notification centre's delegate calls.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/ios/shell/IOSSDKFuncs.h"
#include "app/ios/shell/RootViewController.h"
#include "tests/app/shell/ShellFixture.h"

namespace lark {
namespace test {
namespace {

// Fixture that sends commands straight to the bridge from C++, with no launch: the tests look at
// the notification centre, the system application and the journal, or at what the script received.
class LocalPushTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The bridge gets the addresses of two fixture members, which live as long as the test
        // does. Set before the first command, since the commands act on this target.
        ZODudovozi::setUIViewController(&_controller, &_target);
        startBridgeHost();
        // Names collect as the receiver; until command 5 has done so, notifications are dropped
        // and received() would stay empty.
        ZODudovozi::jsCall(std::string("5#@$collect"));
    }

    IOSSDKFuncs _target;
    RootViewController _controller{960, 640};
};

// Command 44 takes a title, a body, the date's digits split over three arguments, and an optional
// badge. The split may vary: 2030, 0203 and 0405 read as 2030-02-03 04:05, just as 20300102, 03
// and 04 read as 2030-01-02 03:04. The second request has the same identifier and so replaces the
// first.
TEST_F(LocalPushTest, TheNewerInterfaceKeepsOneRequestNamedDefault) {
    ZODudovozi::jsCall(std::string("44#@$first#@$body#@$20300102#@$03#@$04"));
    ZODudovozi::jsCall(std::string("44#@$second#@$body2#@$2030#@$0203#@$0405#@$5"));
    const std::vector<pelu::UserNotificationCenter::Request>& pending =
        pelu::UserNotificationCenter::current()->pendingRequests();
    // An ASSERT, because the lines below index the first element.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].identifier, "default");
    EXPECT_EQ(pending[0].title, "second");
    EXPECT_EQ(pending[0].badge, 5);
    EXPECT_TRUE(pending[0].repeats);
    EXPECT_EQ(pending[0].trigger.year, 2030);
    EXPECT_EQ(pending[0].trigger.month, 2);
    EXPECT_EQ(pending[0].trigger.day, 3);
    EXPECT_EQ(pending[0].trigger.hour, 4);
    EXPECT_EQ(pending[0].trigger.minute, 5);
    // Not a date: nothing scheduled.
    ZODudovozi::jsCall(std::string("44#@$bad#@$body#@$2030#@$1302#@$0405"));
    // Here a letter spoils the year; the command before it has month 13. Neither may replace or
    // remove the pending request, so its title is still second.
    ZODudovozi::jsCall(std::string("44#@$bad#@$body#@$20x0#@$0102#@$0405"));
    EXPECT_EQ(pelu::UserNotificationCenter::current()->pendingRequests()[0].title, "second");
}

// The system version picks the interface: at 9.3 command 44 goes to the system application and
// leaves the notification centre empty, and at 7.1 it schedules nothing at all. Without a badge
// argument the badge is 0.
TEST_F(LocalPushTest, OlderSystemsScheduleDailyNotifications) {
    DeviceProfile::getInstance()->setSystemVersion("9.3");
    ZODudovozi::jsCall(std::string("44#@$t#@$b#@$20300102#@$03#@$04"));
    ASSERT_EQ(pelu::SystemApplication::scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(pelu::SystemApplication::scheduledLocalNotifications()[0].badge, 0);
    EXPECT_EQ(pelu::SystemApplication::scheduledLocalNotifications()[0].repeatInterval, 16);
    EXPECT_TRUE(pelu::UserNotificationCenter::current()->pendingRequests().empty());
    ZODudovozi::jsCall(std::string("45"));
    EXPECT_TRUE(pelu::SystemApplication::scheduledLocalNotifications().empty());
    DeviceProfile::getInstance()->setSystemVersion("7.1");
    ZODudovozi::jsCall(std::string("44#@$t#@$b#@$20300102#@$03#@$04"));
    EXPECT_TRUE(pelu::SystemApplication::scheduledLocalNotifications().empty());
}

TEST_F(LocalPushTest, ClearingWithoutARecordedCentreUsesTheCurrentOne) {
    // Added directly to the centre rather than by command 44, so the push code has recorded no
    // centre when command 45 arrives.
    pelu::UserNotificationCenter::Request earlier;
    earlier.identifier = "default";
    pelu::UserNotificationCenter::current()->addRequest(earlier);
    ZODudovozi::jsCall(std::string("45"));
    EXPECT_TRUE(pelu::UserNotificationCenter::current()->pendingRequests().empty());
}

// Command 41 without an argument registers the account 11111, otherwise the one given. Whichever
// it was, the script is told the push id, pid-9, with 201 for success and 202 for failure.
TEST_F(LocalPushTest, RegistrationReportsThePushIdNotTheAccount) {
    ZODudovozi::jsCall(std::string("41"));
    ZODudovozi::jsCall(std::string("41#@$player-7"));
    EXPECT_EQ(pelu::ShellJournal::shared().entriesStartingWith("push: registerDevice"),
              (std::vector<std::string>{"push: registerDevice no token account 11111",
                                        "push: registerDevice no token account player-7"}));
    std::vector<pelu::PushService::PendingCall> pending = pelu::PushService::shared().takePending();
    ASSERT_EQ(pending.size(), 2u);
    // The service answers on threads of its own.
    std::thread first([&pending] { pending[0].success(); });
    // Joined before the second thread starts, which fixes the order of the two notifications; they
    // reach the script at drainMain().
    first.join();
    std::thread second([&pending] { pending[1].failure(); });
    second.join();
    drainMain();
    EXPECT_EQ(received(), (std::vector<std::string>{"{\"code\":\"201\",\"vals\":\"pid-9\"}",
                                                    "{\"code\":\"202\",\"vals\":\"pid-9\"}"}));
}

TEST_F(LocalPushTest, ReadingANotificationLowersTheBadgeNeverBelowZero) {
    pelu::SystemApplication::setBadgeNumber(2);
    // Three readings from a badge of 2 give 1, 0 and 0.
    for (int i = 0; i < 3; ++i) {
        pelu::ZRPush::zrRemoteHandleReceiveNotification({}, nullptr, nullptr);
    }
    EXPECT_EQ(pelu::SystemApplication::badgeNumber(), 0);
}

TEST_F(LocalPushTest, WillPresentAlwaysAnswersTheCentre) {
    _target.pushInit();
    pelu::UserNotificationCenter& center = *pelu::UserNotificationCenter::current();
    // An ASSERT, because the calls below go through this pointer; pushInit() is what installed the
    // delegate.
    ASSERT_EQ(center.delegate(), &pelu::ZRPush::shareInstance());
    std::vector<int> answers;
    center.delegate()->willPresent(center, {}, [&answers](int options) { answers.push_back(options); });
    // The first call was made while the application was active and answers 0; now inactive, it
    // answers 7. Each call has to answer exactly once.
    standin::ApplicationState::setActive(false);
    center.delegate()->willPresent(center, {}, [&answers](int options) { answers.push_back(options); });
    EXPECT_EQ(answers, (std::vector<int>{0, 7}));
    bool completed = false;
    center.delegate()->didReceiveResponse(center, {}, [&completed] { completed = true; });
    EXPECT_TRUE(completed);
    // One entry for all three delegate calls together, so a notification is not handled again at
    // every step.
    EXPECT_EQ(pelu::ShellJournal::shared().entriesStartingWith("push: handleReceiveNotification").size(), 1u);
}

TEST_F(LocalPushTest, PushStartUpRegistersOnlyWhenUnregistered) {
    _target.pushInit();
    EXPECT_EQ(pelu::ShellJournal::shared().entriesStartingWith("push: start"),
              std::vector<std::string>{"push: start 2100 key 5 bytes"});
    EXPECT_EQ(pelu::ShellJournal::shared()
                  .entriesStartingWith("application: registerForRemoteNotifications")
                  .size(),
              1u);
    pelu::ShellJournal::shared().clear();
    // The second pushInit() now finds the device registered and must not ask again; the journal
    // was cleared so that the first request does not count.
    pelu::PushService::shared().setUnregistered(false);
    _target.pushInit();
    EXPECT_TRUE(pelu::ShellJournal::shared().entriesStartingWith("application: register").empty());
    EXPECT_EQ(ZODudovozi::jsCall(std::string("43")), std::optional<std::string>(""));
    // The publisher's object hands the token to the publisher only.
    _target.didRegisterForRemoteNotificationsWithDeviceToken("token-0");
    EXPECT_EQ(ZODudovozi::jsCall(std::string("43")), std::optional<std::string>(""));
    // The qualified call bypasses the override in IOSSDKFuncs and reaches the base version, which
    // keeps the token for command 43. These two bytes are not valid UTF-8, so the command returns
    // no value, which differs from the empty string returned before a token is kept. A later valid
    // token replaces them.
    _target.BaseSDKFuncs::didRegisterForRemoteNotificationsWithDeviceToken(std::string("\xFF\xFE", 2));
    EXPECT_EQ(ZODudovozi::jsCall(std::string("43")), std::nullopt);
    _target.BaseSDKFuncs::didRegisterForRemoteNotificationsWithDeviceToken("token-1");
    EXPECT_EQ(ZODudovozi::jsCall(std::string("43")), std::optional<std::string>("token-1"));
}

}  // namespace
}  // namespace test
}  // namespace lark
