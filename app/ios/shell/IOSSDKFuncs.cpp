/*
 * Turns game commands and application events into numbered calls and event texts for the publisher
 * service, and turns the publisher's results into numbered notifications sent through
 * ZODudovozi::callback. The launch has to come first: it loads the publisher's ids, registers this
 * object as delegate and creates the customer service client. After that, state links the steps: a
 * login result stores the account values, sendData stores the role's values, and later reports,
 * payments and customer service calls read them. A value not yet known goes to the services as
 * empty text, but appears as "(null)" in the login text.
 */
#include "app/ios/shell/IOSSDKFuncs.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/ios/services/VoiceService.h"
#include "app/ios/shell/MainDispatchQueue.h"
#include "app/ios/shell/ZODudovozi.h"
#include "app/ios/shell/ZODudovoziID.h"
#include "lark/base/Log.h"

namespace {

using pelu::BridgeRecord;
using pelu::BridgeReply;
using pelu::recordValue;

// Present but without text, so the script still receives a value, unlike with a null reply.
// Commands return it on refusal as well as on success, so it tells the script nothing about the
// outcome.
const BridgeReply kPublisherEmptyReply = std::string();

// An absent value goes to the services as "".
std::string orEmpty(const std::optional<std::string>& value) {
    return value.value_or(std::string());
}

std::string eventWithUrl(const char* event, const std::string& url) {
    return std::string(event) + " " + url;
}

}  // namespace

// Works byte by byte, so a UTF-8 character gives one %XX for each of its bytes: é (C3 A9) becomes
// "%C3%A9". The percent sign is escaped too, so a second pass changes the text again: "a b" gives
// "a%20b", then "a%2520b".
std::string IOSSDKFuncs::percentEscape(const std::string& text) {
    // What the legacy escaping leaves: the characters a URL may hold as
    // they are; everything else (space, %, quotes, non-ASCII bytes) as %XX.
    static const char kLegal[] = "!#$&'()*+,-./:;=?@_~";
    std::string escaped;
    escaped.reserve(text.size());
    // Unsigned, so a byte such as C3 reaches %02X as C3 and not as a sign-extended negative
    // number, which would not fit the buffer.
    for (unsigned char c : text) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // strchr also finds the terminating zero of kLegal, so without the test for 0 a zero byte
        // in the text would pass as legal instead of becoming "%00".
        if (alphanumeric || (c != 0 && std::strchr(kLegal, c) != nullptr)) {
            escaped += static_cast<char>(c);
        } else {
            // Exactly enough for the percent sign, two digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}

void IOSSDKFuncs::loadPublisherConfiguration() {
    if (_publisherLoaded) {
        return;
    }
    // Set before the lookup, so a missing dictionary is not searched for again: the ids then stay
    // null.
    _publisherLoaded = true;
    const std::optional<lark::ValueMap> config = ZODudovoziID::infoDictionary(kPublisherInfoKey);
    if (!config) {
        return;
    }
    // An absent or null entry leaves the id null instead of storing empty text. The login text
    // later shows such an id as "(null)", while the customer service client gets "".
    const auto appId = config->find("AppId");
    if (appId != config->end() && !appId->second.isNull()) {
        _publisherAppId = appId->second.asString();
    }
    const auto ditchId = config->find("ditchId");
    if (ditchId != config->end() && !ditchId->second.isNull()) {
        _publisherChannelId = ditchId->second.asString();
    }
}

// --- launch ---------------------------------------------------------------------

bool IOSSDKFuncs::didFinishLaunchingWithOptions(const Options& options) {
    _inited = true;
    // Must run before clickInitCallback below, which passes the loaded ids to the customer service
    // client's constructor.
    loadPublisherConfiguration();
    pelu::PublisherService& publisher = pelu::PublisherService::shared();
    // Registered before the first call, so that a result of that call has a receiver.
    publisher.setDelegate(this);
    publisher.setRootViewController(viewController());
    publisher.call(1);
    // The event text carries just the number of launch options, not their contents: two options
    // give "didFinishLaunchingWithOptions 2".
    publisher.handleEvent("didFinishLaunchingWithOptions " + std::to_string(options.size()));
    // 1500000000 nanoseconds are 1.5 seconds. The block captures nothing, so it does not depend on
    // this object still existing when it runs.
    pelu::MainDispatchQueue::main().after(std::chrono::nanoseconds(kReadyDelayNanoseconds),
                                          [] { ZODudovozi::callback(141); });
    clickInitCallback();
    pelu::VoiceService::current().initRecognizer(orEmpty(ZODudovoziID::parameter("xuAppId")));
    return true;
}

// The client gets its ids at construction, so ids loaded afterwards would not reach it. Calling
// this again replaces the client and gives up this object's share in the old one.
void IOSSDKFuncs::clickInitCallback() {
    // The game key belongs to the build's configuration, not to the code.
    _serviceDesk =
        std::make_shared<pelu::CustomerServiceClient>("17", orEmpty(ZODudovoziID::parameter("csGameKey")),
                                                      orEmpty(_publisherAppId), orEmpty(_publisherChannelId));
}

// --- commands ---------------------------------------------------------------------

BridgeReply IOSSDKFuncs::myBeginSDK(const Fields&) {
    // The launch sends 141 itself.
    return kPublisherEmptyReply;
}

// The default body runs first and its reply is dropped; the script gets the empty reply, and the
// login itself is reported later through doCallbackToGame.
BridgeReply IOSSDKFuncs::showLoginPage(const Fields& fields) {
    lark::log("#showLoginPage (%zu fields)", fields.size());
    BaseSDKFuncs::showLoginPage(fields);
    pelu::PublisherService::shared().call(15);
    return kPublisherEmptyReply;
}

// Checks the length once, then copies the order's fields into _record and sends them as publisher
// call 6. A refused order leaves _record untouched. The values kept here also feed later role
// reports and customer service pages.
BridgeReply IOSSDKFuncs::pay(const Fields& fields) {
    // A payment names its order in fields 1 to 14: a shorter one would send
    // an order made of whatever lies past its end.
    if (fields.size() < 15) {
        lark::log("#pay: an order needs 15 fields, got %zu; refused", fields.size());
        return kPublisherEmptyReply;
    }
    lark::log("-----------------------------------1-------------------------------(%zu fields)",
              fields.size());
    // Fifteen fields make indexes up to 14 valid, the highest one read here. Field 3 fills both
    // the user id and the short account.
    _record.serverId = fields[1];
    _record.userId = fields[3];
    _record.shortAccount = fields[3];
    _record.nick = fields[4];
    _record.level = fields[5];
    _record.gold = fields[12];
    _record.uniteName = fields[13];
    _record.serverName = fields[14];
    // The bill number is kept for billNoForJH() and also goes out four times below, as "extra" and
    // "ext1" to "ext3".
    _billNoForJH = fields[10];
    pelu::PublisherService& publisher = pelu::PublisherService::shared();
    const pelu::PublisherService::GameExtension& extension = publisher.gameExtension();
    // Nearly all of this comes from the command, but "rid" is the role id stored by an earlier
    // setPlayerInfo; a payment made before that sends it empty.
    BridgeRecord order{
        {"price", fields[7]},
        {"amount", fields[9]},
        {"roleName", orEmpty(_record.nick)},
        {"rid", orEmpty(_roleID)},
        {"platformUserId", orEmpty(_record.userId)},
        {"platformUserName", orEmpty(_record.nick)},
        {"sid", orEmpty(_record.serverId)},
        {"serverName", orEmpty(_record.serverName)},
        {"exchange", "10"},
        {"moneyName", fields[8]},
        {"extra", fields[10]},
        {"ext1", fields[10]},
        {"ext2", fields[10]},
        {"ext3", fields[10]},
    };
    // Without a product table the order has no "productId" key at all. With one, the price text in
    // field 7 is the lookup key, and a price that is not listed sends the key with empty text.
    if (extension.hasProductTable) {
        const auto product = extension.productIds.find(fields[7]);
        order["productId"] = product != extension.productIds.end() ? product->second : std::string();
    }
    publisher.call(6, order);
    return kPublisherEmptyReply;
}

// The default body sees every command first, including those dropped below for being too short.
// After that, field 1 selects the kind; an unlisted kind gets the empty reply and nothing more.
BridgeReply IOSSDKFuncs::sendData(const Fields& fields) {
    BaseSDKFuncs::sendData(fields);
    if (fields.size() < 2) {
        return kPublisherEmptyReply;
    }
    const std::string& kind = fields[1];
    if (kind == "setPlayerInfo") {
        // Fewer than 13 fields, or a field 4 that reads as 0, stores nothing, so the previous role
        // id and totals stay in place.
        if (fields.size() < 13 || ZODudovozi::intValueOf(fields[4]) == 0) {
            return kPublisherEmptyReply;
        }
        _roleID = fields[2];
        if (fields.size() > 5) {
            _playerNowDiamond = fields[5];
        }
        // Fields 13 and 14 are optional. A command of exactly 13 fields ends at index 12, so it
        // updates the role id and _playerNowDiamond but keeps both older totals; one of 14 fields
        // updates the first total only.
        if (fields.size() > 13) {
            _playerAllChongZhi = fields[13];
        }
        if (fields.size() > 14) {
            _playerAllXiaoFei = fields[14];
        }
    } else if (kind == "levelChange") {
        // The length is a check on the command alone: reportRole takes its values from stored
        // state, not from these fields. createRole below therefore needs no length check for its
        // report.
        if (fields.size() >= 6) {
            reportRole("role_level_up");
        }
    } else if (kind == "createRole") {
        reportRole("create_role");
    } else if (kind == "enterGameServer") {
        if (fields.size() >= 7) {
            // The publisher's report goes out before the customer service session starts. Both use
            // the role id from setPlayerInfo, so the game should send that first or the id goes
            // out empty.
            reportRole("enter_server");
            clickEnterServerCallback();
        }
    }
    return kPublisherEmptyReply;
}

// Sends publisher call 5; the three uses differ only in "ac". The account id and name come from
// the login result here, whereas pay takes them from its own fields through _record.
void IOSSDKFuncs::reportRole(const char* action) {
    pelu::PublisherService::shared().call(5, BridgeRecord{
                                                 {"platformUserId", orEmpty(_userID)},
                                                 {"platformUserName", orEmpty(_userName)},
                                                 {"roleName", orEmpty(_record.nick)},
                                                 {"rid", orEmpty(_roleID)},
                                                 {"roleLevel", orEmpty(_record.level)},
                                                 {"roleCTime", orEmpty(_record.createRoleTime)},
                                                 {"sid", orEmpty(_record.serverId)},
                                                 {"serverName", orEmpty(_record.serverName)},
                                                 {"ac", action},
                                             });
}

// The customer service client is logged out before the publisher gets call 8. Without a client the
// first step does nothing and the publisher is still called.
BridgeReply IOSSDKFuncs::logout(const Fields&) {
    clickLogoutCallback();
    pelu::PublisherService::shared().call(8);
    return kPublisherEmptyReply;
}

BridgeReply IOSSDKFuncs::startSpeechVoice(const Fields& fields) {
    BaseSDKFuncs::startSpeechVoice(fields);
    // The text after the command number is field 1, so a command with just its number is logged
    // and starts nothing here. The default body has already run by then, and the reply is the same
    // in both cases.
    if (fields.size() >= 2) {
        pelu::VoiceService::current().startSpeechVoice(fields[1]);
    } else {
        lark::log("start voice error params.");
    }
    return kPublisherEmptyReply;
}

BridgeReply IOSSDKFuncs::stopSpeechVoice(const Fields& fields) {
    BaseSDKFuncs::stopSpeechVoice(fields);
    pelu::VoiceService::current().stopSpeechVoice();
    return kPublisherEmptyReply;
}

BridgeReply IOSSDKFuncs::pressCustomerService(const Fields&) {
    clickQuesPageCallback();
    return kPublisherEmptyReply;
}

BridgeReply IOSSDKFuncs::pressSVIP(const Fields&) {
    clickSVIPPageCallback();
    return kPublisherEmptyReply;
}

// This command and the next two differ only in the publisher call number (27, 25 and 26). The
// empty reply says that the request was passed on, not what the publisher answered.
BridgeReply IOSSDKFuncs::chkServerlist(const Fields&) {
    pelu::PublisherService::shared().call(27);
    return kPublisherEmptyReply;
}

BridgeReply IOSSDKFuncs::chkANTI(const Fields&) {
    pelu::PublisherService::shared().call(25);
    return kPublisherEmptyReply;
}

BridgeReply IOSSDKFuncs::showRrevent(const Fields&) {
    pelu::PublisherService::shared().call(26);
    return kPublisherEmptyReply;
}

// Answers the keys listed here and leaves other keys to the default body. Values kept from the
// login are returned as they are stored, so before a login they give a null reply, not empty text.
BridgeReply IOSSDKFuncs::getAppValue(const Fields& fields) {
    if (fields.size() < 2) {
        return kPublisherEmptyReply;
    }
    const std::string& key = fields[1];
    if (key == "game_id") {
        return ZODudovoziID::parameter("appId");
    }
    // "uid" answers with what the login result calls "sdk_uid", kept in _userName. The login's own
    // "uid" is kept in _userID and is answered under "plat_user_name".
    if (key == "uid") {
        return _userName;
    }
    if (key == "comsdk_name") {
        return kPublisherEmptyReply;
    }
    if (key == "comsdk_token") {
        return _loginToken;
    }
    if (key == "sdk_id") {
        return ZODudovoziID::parameter("sdkId");
    }
    if (key == "gcid") {
        return ZODudovoziID::parameter("gcid");
    }
    if (key == "sh_ver") {
        return ZODudovoziID::getBigVersionCode();
    }
    if (key == "zr_id") {
        return ZODudovoziID::parameter("zrId");
    }
    if (key == "zr_code") {
        const std::string code = ZODudovoziID::getAdId();
        lark::log("### zr_code:%s", code.c_str());
        return code;
    }
    if (key == "commonGameID") {
        return _commonGameID;
    }
    if (key == "plat_user_name") {
        return _userID;
    }
    return BaseSDKFuncs::getAppValue(fields);
}

// --- publisher results ---------------------------------------------------------------

void IOSSDKFuncs::doCallbackToGame(int kind, int, const std::string&, const BridgeRecord& extra) {
    // Translates the publisher's result kinds into the game's notification numbers. The status and
    // description are ignored, and a kind without a case is dropped. Kind 8 is the one that also
    // changes stored state, in loginSucceeded.
    switch (kind) {
        case 1:
            ZODudovozi::callback(142);
            break;
        case 5:
            ZODudovozi::callback(144);
            break;
        case 8:
            loginSucceeded(extra);
            break;
        case 9:
            ZODudovozi::callback(149);
            break;
        case 10:
            ZODudovozi::callback(150);
            break;
        case 18:
            ZODudovozi::callback(146);
            break;
        case 20:
            ZODudovozi::callback(147);
            break;
        case 23: {
            const std::optional<std::string> gift = recordValue(extra, "gift_qualification");
            // A missing or empty gift value counts as "0", and so does a result with fewer than
            // two entries. For example user_type "1" with gift_qualification "2" sends "1#@$2",
            // user_type "1" alone sends "1#@$0", and a missing user_type puts "(null)" in front of
            // the separator.
            const std::string qualification = extra.size() < 2 || !gift || gift->empty() ? "0" : *gift;
            ZODudovozi::callback(
                187, pelu::describeOrNull(recordValue(extra, "user_type")) + "#@$" + qualification);
            break;
        }
        case 25:
            ZODudovozi::callback(186, pelu::describeOrNull(recordValue(extra, "canselect")));
            break;
        default:
            break;
    }
}

void IOSSDKFuncs::loginSucceeded(const BridgeRecord& extra) {
    // The login result holds the account's token: its size only.
    lark::log("dede = %zu entries", extra.size());
    // All four values are overwritten, with null where the result lacks them, so nothing from an
    // earlier login is mixed with the new one. They are set before notification 143, so a script
    // reacting to it can already ask getAppValue for them.
    _userID = recordValue(extra, "uid");
    _userName = recordValue(extra, "sdk_uid");
    _loginToken = recordValue(extra, "comsdk_token");
    _commonGameID = recordValue(extra, "commonGameID");
    // Missing values are written out as text, not left empty: without a "comsdk_time" entry the
    // text contains "&comsdk_time=(null)".
    const std::string login = "game_id=" + pelu::describeOrNull(_publisherAppId) +
                              "&uid=" + pelu::describeOrNull(recordValue(extra, "uid")) +
                              "&comsdk_token=" + pelu::describeOrNull(recordValue(extra, "comsdk_token")) +
                              "&comsdk_time=" + pelu::describeOrNull(recordValue(extra, "comsdk_time")) +
                              "&sdk_id=" + pelu::describeOrNull(ZODudovoziID::parameter("sdkId")) +
                              "&gcid=" + pelu::describeOrNull(ZODudovoziID::parameter("channelId")) +
                              "&sh_ver=" + ZODudovoziID::getBigVersionCode() +
                              "&zr_id=" + pelu::describeOrNull(ZODudovoziID::parameter("zrId")) +
                              "&zr_code=" + ZODudovoziID::getAdId();
    // Escaped twice, so the receiver has to unescape twice to get the text back: a space goes out
    // as "%2520". The characters "&", "=" and the parentheses of "(null)" pass through both rounds
    // unchanged.
    ZODudovozi::callback(143, percentEscape(percentEscape(login)));
    clickCheckSwitchCallback();
}

// --- customer service ------------------------------------------------------------------

void IOSSDKFuncs::clickCheckSwitchCallback() {
    // The queued block holds a weak reference, so it does not keep the client alive. If the client
    // is gone or was never made, lock() gives null and the block does nothing; otherwise the local
    // shared pointer keeps it alive until the block ends.
    std::weak_ptr<pelu::CustomerServiceClient> desk = _serviceDesk;
    pelu::MainDispatchQueue::main().async([desk] {
        std::shared_ptr<pelu::CustomerServiceClient> client = desk.lock();
        if (!client) {
            return;
        }
        // Set before checkStatus, so the handler is in place when the answer comes. It captures
        // nothing and sends 188 with "1" for on and "0" for off.
        client->setStatusHandler([](bool on) {
            ZODudovozi::callback(188, on ? "1" : "0");
            lark::log("客服模块状态：%s", on ? "开" : "关");
        });
        client->checkStatus();
    });
}

void IOSSDKFuncs::clickEnterServerCallback() {
    if (!_serviceDesk) {
        return;
    }
    // These are bare values told apart by position, and all are texts, so the compiler would not
    // notice two being swapped. The role id and _playerAllChongZhi come from setPlayerInfo and are
    // empty until it has been sent.
    _serviceDesk->enterServer({orEmpty(_userID), orEmpty(_roleID), orEmpty(_record.nick),
                               orEmpty(_record.level), orEmpty(_record.serverId), orEmpty(_playerAllChongZhi),
                               orEmpty(_record.vipLevel), "1"});
    // On an error the handler only logs, so the game gets no 185 for that answer. Otherwise the
    // count goes out as decimal text, 3 as "3". The handler captures nothing of this object.
    _serviceDesk->startMessageThread(true, [](const std::optional<std::string>& error, long count) {
        if (error) {
            lark::log("查询客服消息出错：%s", error->c_str());
            return;
        }
        lark::log("查询客服消息成功, 消息数：%ld", count);
        ZODudovozi::callback(185, std::to_string(count));
    });
}

void IOSSDKFuncs::clickQuesPageCallback() {
    // describeOrNull gives "%s" a real text for missing values. Its temporary strings live until
    // the whole call has ended, which keeps the c_str() pointers valid.
    lark::log("nick is:%s  level is:%s  playerAllChongZhi is:%s  vip level is%s",
              pelu::describeOrNull(_record.nick).c_str(), pelu::describeOrNull(_record.level).c_str(),
              pelu::describeOrNull(_playerAllChongZhi).c_str(),
              pelu::describeOrNull(_record.vipLevel).c_str());
    if (_serviceDesk) {
        // The order is nick, level, _playerAllChongZhi, VIP level, and clickSVIPPageCallback
        // passes the same four in the same order. Missing values go as empty text here, although
        // the log above shows them as "(null)".
        _serviceDesk->openQuestionPage({orEmpty(_record.nick), orEmpty(_record.level),
                                        orEmpty(_playerAllChongZhi), orEmpty(_record.vipLevel)});
    }
}

void IOSSDKFuncs::clickSVIPPageCallback() {
    if (_serviceDesk) {
        _serviceDesk->openVipPage({orEmpty(_record.nick), orEmpty(_record.level), orEmpty(_playerAllChongZhi),
                                   orEmpty(_record.vipLevel)});
    }
}

void IOSSDKFuncs::clickLogoutCallback() {
    // There is no client before clickInitCallback has run, so a logout command sent that early
    // skips this step.
    if (_serviceDesk) {
        _serviceDesk->logout();
    }
}

// --- life cycle -------------------------------------------------------------------------

void IOSSDKFuncs::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token) {
    // Only the token's length is passed on, not the token: one of 32 bytes gives the event name
    // followed by "32 bytes".
    pelu::PublisherService::shared().handleEvent("didRegisterForRemoteNotificationsWithDeviceToken " +
                                                 std::to_string(token.size()) + " bytes");
}

void IOSSDKFuncs::didFailToRegisterForRemoteNotificationsWithError(const std::string&) {
    pelu::PublisherService::shared().handleEvent("didFailToRegisterForRemoteNotificationsWithError");
}

void IOSSDKFuncs::didReceiveRemoteNotificationWithCompletion(const Options&,
                                                             const std::function<void(int)>& completion) {
    pelu::PublisherService::shared().handleEvent(completion ? "didReceiveRemoteNotification with handler"
                                                            : "didReceiveRemoteNotification with no handler");
}

void IOSSDKFuncs::didReceiveRemoteNotification(const Options&) {
    pelu::PublisherService::shared().handleEvent("didReceiveRemoteNotification");
}

void IOSSDKFuncs::didReceiveLocalNotification(const Options&) {
    pelu::PublisherService::shared().handleEvent("didReceiveLocalNotification");
}

// The result is true whatever the publisher does with the address. The two methods below do the
// same and differ only in the event name put before the URL; the source application and the
// options are not passed on.
bool IOSSDKFuncs::handleOpenURL(const std::string& url) {
    pelu::PublisherService::shared().handleEvent(eventWithUrl("handleOpenURL", url));
    return true;
}

bool IOSSDKFuncs::openURLWithSourceApplication(const std::string& url, const std::string&) {
    pelu::PublisherService::shared().handleEvent(eventWithUrl("openURL:sourceApplication", url));
    return true;
}

bool IOSSDKFuncs::openURLWithOptions(const std::string& url, const Options&) {
    pelu::PublisherService::shared().handleEvent(eventWithUrl("openURL:options", url));
    return true;
}

void IOSSDKFuncs::applicationWillTerminate() {
    // The default body first, as for the other life-cycle events: a game
    // that named its notification function hears of the end (102).
    BaseSDKFuncs::applicationWillTerminate();
    pelu::PublisherService::shared().handleEvent("applicationWillTerminate");
}

// This and the three methods below keep the same order as applicationWillTerminate: the default
// body, then the publisher.
void IOSSDKFuncs::applicationDidBecomeActive() {
    BaseSDKFuncs::applicationDidBecomeActive();
    pelu::PublisherService::shared().handleEvent("applicationDidBecomeActive");
}

void IOSSDKFuncs::applicationWillResignActive() {
    BaseSDKFuncs::applicationWillResignActive();
    pelu::PublisherService::shared().handleEvent("applicationWillResignActive");
}

void IOSSDKFuncs::applicationDidEnterBackground() {
    BaseSDKFuncs::applicationDidEnterBackground();
    pelu::PublisherService::shared().handleEvent("applicationDidEnterBackground");
}

void IOSSDKFuncs::applicationWillEnterForeground() {
    BaseSDKFuncs::applicationWillEnterForeground();
    pelu::PublisherService::shared().handleEvent("applicationWillEnterForeground");
}

// The default body is still run, but its result is dropped: the answer here is 30 in every case.
int IOSSDKFuncs::supportedInterfaceOrientationsForWindow() {
    BaseSDKFuncs::supportedInterfaceOrientationsForWindow();
    lark::log("keyWinName is UIWindow");
    lark::log("cls_name is UIWindow");
    return 30;
}
