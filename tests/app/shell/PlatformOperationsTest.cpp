// The platform operations beyond the command table: the texts they build
// (screen information, login, publisher results), the records they keep,
// reports and payments too short to read, host names, network state,
// battery, memory and brightness at their edges, the reachability monitor
// and the operations no command reaches.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "app/ios/shell/BridgeCommandTable.h"
#include "app/ios/shell/IOSSDKFuncs.h"
#include "app/ios/shell/RootViewController.h"
#include "lark/platform/standin/AppServices.h"
#include "tests/app/shell/ShellFixture.h"

namespace lark {
namespace test {
namespace {

// Commands go in through ZODudovozi::jsCall. Some answer with the returned value, others with a
// notification that reaches the script after the main queue has run, and a few tests drive the
// services or _target directly where no command applies.
class PlatformOperationsTest : public ShellTest {
protected:
    // Launch steps are left out here. Tests that depend on them call doBeforeInit or
    // didFinishLaunchingWithOptions themselves, after setting what the launch should find, such as
    // the advertising identifier.
    void SetUp() override {
        ShellTest::SetUp();
        ZODudovozi::setUIViewController(&_controller, &_target);
        startBridgeHost();
        ZODudovozi::jsCall(std::string("5#@$collect"));
    }

    // Returns the notifications since the host started, not just the new ones. A test that calls
    // it again must compare the whole list, take back() or index past the earlier entries.
    std::vector<std::string> delivered() {
        drainMain();
        return received();
    }

    // Nothing is escaped here, so the values must be given exactly as they stand inside the JSON
    // text.
    static std::string notification(int code, const std::string& values) {
        return "{\"code\":\"" + std::to_string(code) + "\",\"vals\":\"" + values + "\"}";
    }

    // The bridge holds the addresses of these members from SetUp on. They outlive TearDown, which
    // resets the bridge before gtest destroys the fixture.
    IOSSDKFuncs _target;
    RootViewController _controller{375, 812};
};

TEST_F(PlatformOperationsTest, ScreenInformationListsTopBottomLeftRight) {
    // The insets are given as top 44, left 1, bottom 34, right 2, but the report orders them top,
    // bottom, left, right, so it reads 44, 34, 1, 2.
    _controller.view().setSafeAreaInsets(pelu::SafeAreaInsets{44, 1, 34, 2});
    pelu::DeviceScreen::setBoundsSize(375, 812);
    DeviceProfile::getInstance()->setOrientation(DeviceProfile::Orientation::Portrait);
    // The bounds stay at 375 by 812 while the mode size changes, so the mode alone turns the
    // leading field from 1 to 0.
    pelu::DeviceScreen::setCurrentModeSize(1125, 2436);
    ZODudovozi::jsCall(std::string("1001"));
    pelu::DeviceScreen::setCurrentModeSize(1242, 2688);
    ZODudovozi::jsCall(std::string("1001"));
    // Below version 11 there is no safe area to report.
    DeviceProfile::getInstance()->setSystemVersion("10.3");
    ZODudovozi::jsCall(std::string("1001"));
    // Three commands were sent but two notifications are expected, because the one sent under
    // version 10.3 reports nothing. The last field is 1 for Portrait.
    EXPECT_EQ(delivered(),
              (std::vector<std::string>{
                  notification(221, "1,44.000000,34.000000,1.000000,2.000000,375.000000,812.000000,1"),
                  notification(221, "0,44.000000,34.000000,1.000000,2.000000,375.000000,812.000000,1")}));
}

TEST_F(PlatformOperationsTest, ARotationReportsTheMarginsAgain) {
    _target.doBeforeInit();
    DeviceProfile::getInstance()->setOrientation(DeviceProfile::Orientation::LandscapeHomeRight);
    // No command 1001 is sent: the posted notification by itself causes the report. The last field
    // is now 3, for LandscapeHomeRight, and the size is the one in force after
    // DeviceScreen::reset.
    standin::NotificationCenter::getDefault()->postNotificationName(pelu::kStatusBarFrameChangedNotification);
    EXPECT_EQ(delivered(), std::vector<std::string>{notification(
                               221, "0,0.000000,0.000000,0.000000,0.000000,960.000000,640.000000,3")});
}

TEST_F(PlatformOperationsTest, UploadFormsAndMissingFiles) {
    // Only the .wav is written, yet the upload that names a.amr goes through. v/none.amr has no
    // such neighbour and is answered with "no file".
    writeFile("v/a.wav", "RIFF");
    const std::string amr = _dir / "v/a.amr";
    // Groups are split at | and their parts at commas. a,1 is set first, b has no value and is
    // dropped, c,3,4 keeps 3 and ignores 4, and a,9,x replaces the 1, which leaves a=9 c=3.
    ZODudovozi::jsCall("54#@$http://h/up#@$" + amr + "#@$a,1|b|c,3,4|a,9,x");
    EXPECT_EQ(pelu::ShellJournal::shared().entriesStartingWith("voice: "),
              std::vector<std::string>{"voice: upload http://h/up zr_file=" + amr + " a=9 c=3"});
    ZODudovozi::jsCall("54#@$http://h/up#@$" + std::string(_dir / "v/none.amr"));
    ZODudovozi::jsCall("54#@$http://h/up");
    // Both failures share code 171: a path whose file is missing says "no file", and a command
    // without a path says the parameters are wrong.
    EXPECT_EQ(delivered(), (std::vector<std::string>{notification(171, "1,no file"),
                                                     notification(171, "1,upload voice error params.")}));
    // Without the last group nothing replaces the first value, so a stays 1. This shows that the 9
    // above came from the later duplicate.
    ZODudovozi::jsCall("54#@$http://h/up#@$" + amr + "#@$a,1|b|c,3,4");
    EXPECT_EQ(pelu::ShellJournal::shared().entriesStartingWith("voice: ").back(),
              "voice: upload http://h/up zr_file=" + amr + " a=1 c=3");
}

TEST_F(PlatformOperationsTest, LoginIsEscapedTwiceAndNeverLogged) {
    // Set before launch and expected back as zr_code at the end of the login text.
    ZODudovoziID::setAdvertisingIdentifier("AD-1");
    _target.didFinishLaunchingWithOptions({});
    // The token holds & and quotation marks on purpose: unescaped, the first would split the login
    // text and the second would end the JSON string.
    pelu::PublisherService::shared().report(8, {{"uid", "u 1"},
                                                {"comsdk_token", "tok&\"secret\""},
                                                {"comsdk_time", "t"},
                                                {"sdk_uid", "s"},
                                                {"commonGameID", "g"}});
    const std::vector<std::string> texts = delivered();
    ASSERT_EQ(texts.size(), 1u);
    // Two decodings restore the text. The fixed parts come from the property lists: game_id from
    // AppId, sh_ver from CFBundleVersion, and gcid from channelId, so chan-4 is expected and not
    // the gc-3 stored under the key gcid.
    EXPECT_EQ(evalToString("decodeURIComponent(decodeURIComponent(JSON.parse(received[0]).vals))"),
              "game_id=pub-7&uid=u 1&comsdk_token=tok&\"secret\"&comsdk_time=t&sdk_id=sdk-1&gcid=chan-4"
              "&sh_ver=312&zr_id=zr-5&zr_code=AD-1");
    // Shows the double escaping itself: the space in "u 1" becomes %20, and the second pass turns
    // its % into %25, which gives %2520.
    EXPECT_NE(texts[0].find("uid=u%25201"), std::string::npos);
    // The word is part of the token, so a log line that printed the token as it is would be caught
    // here.
    EXPECT_FALSE(_log.contains("secret"));
    EXPECT_EQ(ZODudovozi::jsCall(std::string("1002#@$comsdk_token")),
              std::optional<std::string>("tok&\"secret\""));
    // Two names cross over: command 1002 answers uid with the reported sdk_uid, s, while the
    // reported uid, "u 1", is found under plat_user_name. Both come back unescaped.
    EXPECT_EQ(ZODudovozi::jsCall(std::string("1002#@$uid")), std::optional<std::string>("s"));
    EXPECT_EQ(ZODudovozi::jsCall(std::string("1002#@$plat_user_name")), std::optional<std::string>("u 1"));
    // The status check runs from the main queue; its answer comes as 188.
    EXPECT_EQ(pelu::ShellJournal::shared().entriesStartingWith("customerService: checkStatus").size(), 1u);
    _target.serviceDesk()->fireStatus(true);
    EXPECT_EQ(delivered().back(), notification(188, "1"));
    // A missing value prints as the platform's null.
    pelu::PublisherService::shared().report(8, {{"uid", "u"}});
    drainMain();
    // Index 2 is the second login: entry 0 is the first one and entry 1 is the 188 status. The
    // closing & in the searched text shows that the value is exactly (null).
    EXPECT_NE(evalToString("decodeURIComponent(decodeURIComponent(JSON.parse(received[2]).vals))")
                  .find("comsdk_token=(null)&"),
              std::string::npos);
}

TEST_F(PlatformOperationsTest, PublisherResultsByKind) {
    _target.didFinishLaunchingWithOptions({});
    pelu::PublisherService& publisher = pelu::PublisherService::shared();
    publisher.report(23, {{"user_type", "2"}});
    // An empty qualification and a missing one are treated alike: both give 2#@$0, and the third
    // report, with a 1, gives 2#@$1.
    publisher.report(23, {{"user_type", "2"}, {"gift_qualification", ""}});
    publisher.report(23, {{"user_type", "2"}, {"gift_qualification", "1"}});
    publisher.report(25, {{"canselect", "yes"}});
    // The first six kinds map to 142, 144, 149, 150, 146 and 147 in this order. 2 and 99 are in
    // the loop to show that they notify nobody, so the list ends at 147.
    for (int kind : {1, 5, 9, 10, 18, 20, 2, 99}) {
        publisher.report(kind, {});
    }
    EXPECT_EQ(delivered(), (std::vector<std::string>{notification(187, "2#@$0"), notification(187, "2#@$0"),
                                                     notification(187, "2#@$1"), notification(186, "yes"),
                                                     notification(142, ""), notification(144, ""),
                                                     notification(149, ""), notification(150, ""),
                                                     notification(146, ""), notification(147, "")}));
}

TEST_F(PlatformOperationsTest, PaymentsNeedTheirWholeOrder) {
    _target.didFinishLaunchingWithOptions({});
    pelu::PublisherService::GameExtension extension;
    extension.hasProductTable = true;
    // Maps the price in an order to a product: price 6 buys p6.
    extension.productIds = {{"6", "p6"}};
    pelu::PublisherService::shared().setGameExtension(extension);
    std::string order = "24";
    for (int i = 1; i <= 15; ++i) {
        // Builds fields f1 to f15 with the price 6 in place of f7, so an expected value names its
        // own position: f14 is the server name and f10 the bill number.
        order += "#@$" + (i == 7 ? std::string("6") : "f" + std::to_string(i));
    }
    ZODudovozi::jsCall(order);
    const std::vector<pelu::PublisherService::Call>& calls = pelu::PublisherService::shared().calls();
    ASSERT_EQ(calls.back().number, 6);
    EXPECT_EQ(calls.back().extra.at("productId"), "p6");
    EXPECT_EQ(calls.back().extra.at("price"), "6");
    EXPECT_EQ(calls.back().extra.at("serverName"), "f14");
    EXPECT_EQ(calls.back().extra.at("rid"), "");
    EXPECT_EQ(*_target.billNoForJH(), "f10");
    // A copy of the count, because calls refers to the service's own list and grows with the next
    // payment.
    std::size_t before = calls.size();
    // Field 15 is not used; without field 14 the order is not whole.
    ZODudovozi::jsCall(order.substr(0, order.rfind("#@$")));
    ASSERT_EQ(pelu::PublisherService::shared().calls().size(), before + 1);
    const std::string fourteen = order.substr(0, order.rfind("#@$"));
    // With fields 15 and 14 both cut off the order is refused. The count was raised by one for the
    // accepted payment of fourteen fields, so it must now stay where it is.
    ZODudovozi::jsCall(fourteen.substr(0, fourteen.rfind("#@$")));
    ++before;
    EXPECT_EQ(pelu::PublisherService::shared().calls().size(), before);
    EXPECT_TRUE(_log.contains("refused"));
    std::string unknownPrice = order;
    // The seven characters are two separators of three and the digit between them. No other field
    // is a bare 6, so just the price changes.
    unknownPrice.replace(unknownPrice.find("#@$6#@$"), 7, "#@$7#@$");
    ZODudovozi::jsCall(unknownPrice);
    // A price missing from the table does not stop the payment: the call is made with an empty
    // productId.
    EXPECT_EQ(pelu::PublisherService::shared().calls().back().extra.at("productId"), "");
}

TEST_F(PlatformOperationsTest, ReportsShorterThanTheirKindAreIgnored) {
    // Too short for its kind, so nothing is stored, not even the user id it does carry.
    ZODudovozi::jsCall(std::string("25#@$setPlayerInfo#@$u#@$n#@$5"));
    EXPECT_FALSE(_target.record().userId.has_value());
    EXPECT_FALSE(_target.roleID().has_value());
    // Thirteen counts the command number and the kind too. This is the shortest form accepted
    // here, and it leaves agentId unset.
    const std::string thirteen = "25#@$setPlayerInfo#@$u#@$n#@$5#@$g#@$s#@$sn#@$un#@$v#@$sa#@$ct#@$lt";
    ZODudovozi::jsCall(thirteen);
    EXPECT_EQ(*_target.record().userId, "u");
    EXPECT_FALSE(_target.record().agentId.has_value());
    EXPECT_EQ(*_target.roleID(), "u");
    // A fourteenth field is optional. It fills agentId, and playerAllChongZhi returns the same
    // text.
    ZODudovozi::jsCall(thirteen + "#@$agent");
    EXPECT_EQ(*_target.record().agentId, "agent");
    EXPECT_EQ(*_target.playerAllChongZhi(), "agent");
    // Level 0: the role stays.
    ZODudovozi::jsCall(
        std::string("25#@$setPlayerInfo#@$other#@$n#@$0#@$g#@$s#@$sn#@$un#@$v#@$sa#@$ct#@$lt"));
    EXPECT_EQ(*_target.roleID(), "u");
    ZODudovozi::jsCall(std::string("25#@$rechargeReturn#@$ch#@$ag#@$gold#@$order#@$money#@$x#@$type"));
    EXPECT_EQ(*_target.record().game_order_id, "order");
    EXPECT_EQ(*_target.record().game_is_inside, "ch");
    // Neither a recharge report cut short nor a bare 25 without a kind touches the record, so the
    // pay type stored by the full report is still there.
    ZODudovozi::jsCall(std::string("25#@$rechargeReturn#@$ch"));
    ZODudovozi::jsCall(std::string("25"));
    EXPECT_EQ(*_target.record().game_pay_type, "type");
}

TEST_F(PlatformOperationsTest, HostNamesGiveTheLastAddressOfThePreferredFamily) {
    pelu::HostResolver::setResolver(
        [](const std::string& host, std::vector<pelu::HostResolver::Address>& out) {
            if (host == "both") {
                // IPv6 is preferred and the last entry of a family wins, so the answer is ::2 and
                // not ::1 or 2.2.2.2. The AF_UNIX entry is passed over though it comes last.
                out = {{AF_INET, "1.1.1.1"},
                       {AF_INET6, "::1"},
                       {AF_INET, "2.2.2.2"},
                       {AF_INET6, "::2"},
                       {AF_UNIX, "x"}};
            } else if (host == "four") {
                // An IPv6 entry with an empty address does not count, so the choice falls back to
                // the last IPv4 one, 2.2.2.2.
                out = {{AF_INET, "1.1.1.1"}, {AF_INET6, ""}, {AF_INET, "2.2.2.2"}};
            } else if (host == "none") {
                out = {{AF_UNIX, "x"}};
            } else {
                return -2;
            }
            return 0;
        });
    EXPECT_EQ(ZODudovozi::jsCall(std::string("7#@$both")), std::optional<std::string>("::2"));
    EXPECT_EQ(ZODudovozi::jsCall(std::string("7#@$four")), std::optional<std::string>("2.2.2.2"));
    EXPECT_EQ(ZODudovozi::jsCall(std::string("7#@$none")), std::optional<std::string>(""));
    EXPECT_EQ(ZODudovozi::jsCall(std::string("7#@$nowhere")), std::nullopt);
    pelu::HostResolver::setResolver(nullptr);
    const pelu::BridgeReply loopback = ZODudovozi::jsCall(std::string("7#@$127.0.0.1"));
    EXPECT_EQ(loopback, std::optional<std::string>("127.0.0.1"));
}

TEST_F(PlatformOperationsTest, NetworkStateFromInterfacesAndRoutes) {
    pelu::NetworkReachability::setRoots(_dir / "sys", _dir / "proc");
    // The interface has a route to its own network but none with destination 00000000, the default
    // route, so the answer is 1.
    writeFile("proc/net/route", "Iface\tDestination\tGateway\tFlags\neth0\t0000A8C0\t00000000\t0001\n");
    EXPECT_EQ(ZODudovozi::jsCall(std::string("12")), std::optional<std::string>("1"));
    // Adding a default route through eth0 changes the answer to 3.
    writeFile("proc/net/route",
              "Iface\tDestination\tGateway\tFlags\neth0\t00000000\t0100A8C0\t0003\neth0\t0000A8C0\t00000000\t"
              "0001\n");
    EXPECT_EQ(ZODudovozi::jsCall(std::string("12")), std::optional<std::string>("3"));
    // The wireless folder marks wlan0 as a Wi-Fi link. While its operstate is down it changes
    // nothing; once it is up the answer is 2, although the default route still runs through eth0.
    writeFile("sys/class/net/wlan0/wireless/phy", "");
    writeFile("sys/class/net/wlan0/operstate", "down\n");
    EXPECT_EQ(ZODudovozi::jsCall(std::string("12")), std::optional<std::string>("3"));
    writeFile("sys/class/net/wlan0/operstate", "up\n");
    EXPECT_EQ(ZODudovozi::jsCall(std::string("12")), std::optional<std::string>("2"));
}

TEST_F(PlatformOperationsTest, TheReachabilityMonitorIsMadeOnceForTheInternetConnection) {
    using Status = pelu::Reachability::NetworkStatus;
    pelu::NetworkReachability::setRoots(_dir / "sys", _dir / "proc");
    pelu::Reachability& monitor = _target.localReachbility();
    // Compares addresses, not states: a second call must return the same monitor.
    EXPECT_EQ(&_target.localReachbility(), &monitor);
    EXPECT_FALSE(monitor.isForLocalWiFi());
    const std::unique_ptr<pelu::Reachability> wifi = pelu::Reachability::reachabilityForLocalWiFi();
    struct Case {
        const char* route;
        const char* wifiState;
        Status internet;
        Status localWiFi;
    };
    // The monitor needs a default route and the local one needs Wi-Fi that is up, so each pair can
    // differ. A route out over eth0 is reported as WWAN, since it is not Wi-Fi.
    const Case cases[] = {
        {"eth0\t0000A8C0\t00000000\t0001\n", "down\n", Status::NotReachable, Status::NotReachable},
        {"eth0\t00000000\t0100A8C0\t0003\n", "down\n", Status::ReachableViaWWAN, Status::NotReachable},
        {"wlan0\t00000000\t0100A8C0\t0003\n", "up\n", Status::ReachableViaWiFi, Status::ReachableViaWiFi},
        // A Wi-Fi link without a route out reaches the local network only.
        {"wlan0\t0000A8C0\t00000000\t0001\n", "up\n", Status::NotReachable, Status::ReachableViaWiFi},
    };
    writeFile("sys/class/net/wlan0/wireless/phy", "");
    for (const Case& c : cases) {
        writeFile("proc/net/route", std::string("Iface\tDestination\tGateway\tFlags\n") + c.route);
        writeFile("sys/class/net/wlan0/operstate", c.wifiState);
        // The same two monitors serve all the cases, so they must read the files again at each
        // call. The streamed route and state tell which case failed.
        EXPECT_EQ(monitor.currentReachabilityStatus(), c.internet) << c.route << c.wifiState;
        EXPECT_EQ(wifi->currentReachabilityStatus(), c.localWiFi) << c.route << c.wifiState;
    }
}

TEST_F(PlatformOperationsTest, OperationsWithoutACommandDoNothingAndNoCommandReachesThem) {
    using Operation = BaseSDKFuncs::Reply (BaseSDKFuncs::*)(const BaseSDKFuncs::Fields&);
    const std::vector<std::pair<const char*, Operation>> operations = {
        {"showTip:", &BaseSDKFuncs::showTip},
        {"pressBack:", &BaseSDKFuncs::pressBack},
        {"doDestroy:", &BaseSDKFuncs::doDestroy},
        {"shareFacebook:", &BaseSDKFuncs::shareFacebook},
        {"inviteFacebook:", &BaseSDKFuncs::inviteFacebook},
        {"inviteLine:", &BaseSDKFuncs::inviteLine},
        {"oneKeyReg:", &BaseSDKFuncs::oneKeyReg},
        {"normalReg:", &BaseSDKFuncs::normalReg},
        {"updateApp:", &BaseSDKFuncs::updateApp}};
    for (const auto& operation : operations) {
        for (const pelu::BridgeCommand& command : pelu::bridgeCommandTable()) {
            // Compares characters and not pointers, since both sides are C strings.
            EXPECT_STRNE(command.operation, operation.first) << command.number;
        }
        // updateApp is checked against the table but not called here, because it opens a page and
        // writes to the journal, which the checks below rule out. The next test calls it.
        if (std::string(operation.first) == "updateApp:") {
            continue;
        }
        pelu::ShellJournal::shared().clear();
        // The reply is an empty text, which differs from no value at all.
        EXPECT_EQ((_target.*operation.second)({"0", "a", "b"}), std::optional<std::string>(""))
            << operation.first;
        EXPECT_EQ(journal(), std::vector<std::string>{}) << operation.first;
    }
    EXPECT_EQ(delivered(), std::vector<std::string>{});
}

TEST_F(PlatformOperationsTest, UpdateAppOpensTheStoreReviewPageWithoutAnApplicationId) {
    // resetShell does not clear the opened addresses, so this test does so before and after its
    // own call.
    standin::AppServices::getInstance()->clearOpenedURLs();
    pelu::ShellJournal::shared().clear();
    EXPECT_EQ(_target.updateApp({"0"}), std::optional<std::string>(""));
    const std::vector<std::string>& opened = standin::AppServices::getInstance()->getOpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    // rfind with start 0 can match only at the beginning, so this checks the prefix.
    EXPECT_EQ(opened[0].rfind("itms-apps://", 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find("viewContentsUserReviews"), std::string::npos) << opened[0];
    // Nothing may follow the last equals sign, which shows that the id is left empty.
    EXPECT_EQ(opened[0].substr(opened[0].size() - 4), "&id=") << opened[0];
    EXPECT_EQ(journal(), std::vector<std::string>{"application: openURL " + opened[0]});
    standin::AppServices::getInstance()->clearOpenedURLs();
}

TEST_F(PlatformOperationsTest, BatteryStatesAndAnUnknownBattery) {
    pelu::BatteryMonitor::setPowerSupplyFolder(_dir / "power");
    // With no battery folder the level is -100 and the state 0. The C++ text holds a real
    // backslash, so this reply is split by #@\$ and not by #@$.
    EXPECT_EQ(ZODudovozi::jsCall(std::string("18")), std::optional<std::string>("-100#@\\$0"));
    writeFile("power/BAT1/type", "Battery\n");
    // "Not charging" counts as 1, like "Discharging". "Unknown" gives state 0 but keeps the level
    // 7, unlike the missing battery above.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Discharging", "1"}, {"Not charging", "1"}, {"Charging", "2"}, {"Full", "3"}, {"Unknown", "0"}};
    for (const auto& entry : cases) {
        writeFile("power/BAT1/capacity", "7\n");
        writeFile("power/BAT1/status", std::string(entry.first) + "\n");
        EXPECT_EQ(ZODudovozi::jsCall(std::string("18")),
                  std::optional<std::string>(std::string("7#@\\$") + entry.second));
    }
}

TEST_F(PlatformOperationsTest, MemoryAboveFourGibibytesIsNotSignExtended) {
    // The sizes are bytes and the answers mebibytes. 3 GiB no longer fits a signed 32-bit number
    // and 8 GiB no unsigned one either; 2^31 + 2^20 bytes is 2048 + 1 = 2049. The int64_t operands
    // keep the shifts themselves from overflowing.
    for (const auto& entry :
         std::vector<std::pair<int64_t, const char*>>{{int64_t{3} << 30, "3072"},
                                                      {int64_t{8} << 30, "8192"},
                                                      {(int64_t{1} << 31) + (1 << 20), "2049"}}) {
        // The reader refers to the loop's entry, so it must be replaced before the next question
        // once the loop is over.
        ZODudovoziID::setPhysicalMemoryReader([&entry] { return entry.first; });
        EXPECT_EQ(ZODudovozi::jsCall(std::string("73")), std::optional<std::string>(entry.second));
    }
    ZODudovoziID::setPhysicalMemoryReader(nullptr);
    // These figures come from the machine running the test, so no more than their sign can be
    // checked.
    EXPECT_GT(std::stoll(*ZODudovozi::jsCall(std::string("73"))), 0);
    EXPECT_GT(std::stod(*ZODudovozi::jsCall(std::string("74"))), 0.0);
}

TEST_F(PlatformOperationsTest, BrightnessIsHeldWithinRangeAndIgnoresNaN) {
    // The order matters because the brightness carries over. After -2 a nan could pass by leaving
    // 0 or by setting it; NaN after 0.75 settles it, since 0.750000 must remain. abc is not
    // ignored but read as 0.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"0.3", "0.300000"}, {"1.5", "1.000000"},  {"-2", "0.000000"}, {"nan", "0.000000"},
        {"abc", "0.000000"}, {"0.75", "0.750000"}, {"NaN", "0.750000"}};
    for (const auto& entry : cases) {
        ZODudovozi::jsCall(std::string("20#@$") + entry.first);
        EXPECT_EQ(ZODudovozi::jsCall(std::string("19")), std::optional<std::string>(entry.second))
            << entry.first;
    }
}

TEST_F(PlatformOperationsTest, DeviceFactsPassUnknownNamesAndMissingInterfaces) {
    // A machine name without a known model is returned as it is, while iPhone5,4 is translated.
    ZODudovoziID::setMachineName("iPhone14,5");
    EXPECT_EQ(ZODudovozi::jsCall(std::string("71")), std::optional<std::string>("iPhone14,5"));
    ZODudovoziID::setMachineName("iPhone5,4");
    EXPECT_EQ(ZODudovozi::jsCall(std::string("71")), std::optional<std::string>("iPhone 5C"));
    // The loopback interface exists but has an all-zero hardware address, written as twelve
    // digits. An interface that does not exist gives no value instead.
    ZODudovoziID::setLinkInterfaceName("lo");
    EXPECT_EQ(ZODudovozi::jsCall(std::string("72")), std::optional<std::string>("000000000000"));
    ZODudovoziID::setLinkInterfaceName("nosuchif9");
    EXPECT_EQ(ZODudovozi::jsCall(std::string("72")), std::nullopt);
    EXPECT_EQ(ZODudovoziID::getZarelId(), "0");
    EXPECT_EQ(ZODudovoziID::readPlistWithName("Missing"), std::nullopt);
    EXPECT_EQ(ZODudovozi::jsCall(std::string("1002#@$app_name")), std::optional<std::string>("Pelu"));
}

TEST_F(PlatformOperationsTest, ManyThreadsReportingAtOnce) {
    _target.didFinishLaunchingWithOptions({});
    ZODudovozi::jsCall(std::string("25#@$enterGameServer#@$s1#@$u#@$n#@$ct#@$lt"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i) {
                // The numbers differ between threads, 0 to 49, 100 to 149 and so on; t is captured
                // by value because the loop changes it while the threads run.
                _target.serviceDesk()->fireCount(std::nullopt, t * 100 + i);
                _target.serviceDesk()->fireStatus(i % 2 == 0);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Drained after the joins, so no thread is still adding work when the total is read. 6 threads
    // with 50 counts each make 300; the 300 status calls add nothing.
    drainMain();
    // The status handler is set only by a login's check: the counts arrive.
    EXPECT_EQ(evalToString("received.length"), "300");
}

}  // namespace
}  // namespace test
}  // namespace lark
