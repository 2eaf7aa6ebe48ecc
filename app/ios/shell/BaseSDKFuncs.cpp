/*
 * Carries out the commands that reach the shell as lists of text fields, and reacts to the
 * application's life-cycle and notification events. Command arguments start at field 1, and
 * handlers check the field count before reading, so a short command is dropped or gets a default.
 * Some results come back as the reply, others later or separately as a numbered
 * ZODudovozi::callback(). The device token, the player record and the launch options are kept in
 * the object between calls. doBeforeInit() belongs before the engine starts;
 * didFinishLaunchingWithOptions() sets up push before it passes on the launch options.
 */
#include "app/ios/shell/BaseSDKFuncs.h"

#include <sys/socket.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/ios/device/BatteryMonitor.h"
#include "app/ios/device/DeviceScreen.h"
#include "app/ios/device/HostResolver.h"
#include "app/ios/device/Pasteboard.h"
#include "app/ios/device/Reachability.h"
#include "app/ios/device/SystemApplication.h"
#include "app/ios/overlay/ZRKeyBoard2.h"
#include "app/ios/services/VoiceService.h"
#include "app/ios/shell/RootViewController.h"
#include "app/ios/shell/SafeMarginMonitor.h"
#include "app/ios/shell/ShellJournal.h"
#include "app/ios/shell/Utf8Text.h"
#include "app/ios/shell/ZODudovozi.h"
#include "app/ios/shell/ZODudovoziID.h"
#include "app/ios/shell/ZRPush.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/standin/DeviceFeedback.h"

namespace {

using pelu::BridgeReply;
using pelu::fieldAt;

// The store's review page of the application; the application id is left
// empty.
constexpr const char* kStoreReviewURL =
    "itms-apps://itunes.apple.com/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=";

// The system sound that makes the device vibrate.
constexpr int kVibrateSoundId = 4095;

// A present but empty text, which is different from std::nullopt: commands use this for "done,
// nothing to say", while nullopt means there is no value at all.
const BridgeReply kEmptyReply = std::string();

// "%@" of a stored text.
std::string platformDescribe(const std::optional<std::string>& value) {
    return pelu::describeOrNull(value);
}

// Fields 3, 4 and 5 joined ("yyyyMMdd" "HH" "mm" or any split of the twelve
// digits) in the local time zone; false when they are not twelve digits of
// a real date.
bool parseNotifyDate(const std::string& text, std::time_t& date) {
    // The fixed length keeps the substr calls below in range, however the digits were split over
    // the three fields.
    if (text.size() != 12) {
        return false;
    }
    // Digits only, so atoi cannot meet a sign or a blank. That is why the hour and minute need
    // only an upper bound further down.
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    std::tm local{};
    // tm counts years from 1900 and months from 0: "202403051430" gives year 124, month 2, day 5,
    // 14:30.
    local.tm_year = std::atoi(text.substr(0, 4).c_str()) - 1900;
    local.tm_mon = std::atoi(text.substr(4, 2).c_str()) - 1;
    local.tm_mday = std::atoi(text.substr(6, 2).c_str());
    local.tm_hour = std::atoi(text.substr(8, 2).c_str());
    local.tm_min = std::atoi(text.substr(10, 2).c_str());
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_mday > 31 ||
        local.tm_hour > 23 || local.tm_min > 59) {
        return false;
    }
    // mktime silently moves impossible days forward, so the day is kept for comparison.
    // "202402301015" passes the range check with day 30 but comes back as 1 March, and 1 differs
    // from 30, so it is refused.
    const int expectedDay = local.tm_mday;
    date = std::mktime(&local);
    return date != static_cast<std::time_t>(-1) && local.tm_mday == expectedDay;
}

// Keeps empty pieces and returns at least one: "a,1|b,2" split at '|' gives "a,1" and "b,2", "x|"
// gives "x" and an empty piece, and an empty text gives one empty piece.
std::vector<std::string> splitFormText(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type found = text.find(separator, start);
        pieces.push_back(text.substr(start, found == std::string::npos ? std::string::npos : found - start));
        if (found == std::string::npos) {
            return pieces;
        }
        start = found + 1;
    }
}

// The screen-information block: its values into notification 221.
void screenInfoBlock(long orientation, double top, double left, double bottom, double right, double width,
                     double height) {
    BaseSDKFuncs::reportScreenInfo(orientation, top, left, bottom, right, width, height);
}

}  // namespace

void BaseSDKFuncs::reportScreenInfo(long orientation, double top, double left, double bottom, double right,
                                    double width, double height) {
    // The flag is 1 only when a current mode exists and both its width and height match; a mode
    // with the two swapped gives 0.
    const int flag = pelu::DeviceScreen::hasCurrentMode() && pelu::DeviceScreen::currentModeWidth() == 1125 &&
                             pelu::DeviceScreen::currentModeHeight() == 2436
                         ? 1
                         : 0;
    char text[512];
    // The text order differs from the parameter order: bottom comes before left, and the
    // orientation goes last. Top 0, left 44, bottom 21, right 44 is written as
    // "0.000000,21.000000,44.000000,44.000000" after the flag. snprintf cuts the text off at the
    // buffer's end.
    std::snprintf(text, sizeof text, "%d,%f,%f,%f,%f,%f,%f,%ld", flag, top, bottom, left, right, width,
                  height, orientation);
    ZODudovozi::callback(221, text);
}

// --- commands ---------------------------------------------------------------

BridgeReply BaseSDKFuncs::chgHostToIP(const Fields& fields) {
    // A missing or empty host is answered with an empty text and no lookup is made.
    if (fields.size() < 2 || fields[1].empty()) {
        return kEmptyReply;
    }
    return getIPWithHostName(fields[1]);
}

// Resolves through HostResolver and reduces the list to one address. A failed lookup gives
// nullopt, whereas a lookup that succeeds without a usable address gives an empty text, so callers
// can tell the two apart.
std::optional<std::string> BaseSDKFuncs::getIPWithHostName(const std::string& host) {
    std::vector<pelu::HostResolver::Address> addresses;
    const int error = pelu::HostResolver::resolve(host, addresses);
    if (error != 0) {
        lark::log("error in getaddrinfo:%d", error);
        return std::nullopt;
    }
    std::string ipv4;
    std::string ipv6;
    bool sawIpv6 = false;
    for (const pelu::HostResolver::Address& address : addresses) {
        if (address.text.empty()) {
            continue;
        }
        // Later entries overwrite earlier ones, so the last address of each family is the one
        // kept, cut to 128 characters.
        if (address.family == AF_INET) {
            ipv4 = address.text.substr(0, 128);
        } else if (address.family == AF_INET6) {
            ipv6 = address.text.substr(0, 128);
            sawIpv6 = true;
        }
        lark::log("hostname: %s ", address.text.c_str());
    }
    // One IPv6 entry is enough to win over the IPv4 ones, wherever it stood in the list.
    return sawIpv6 ? ipv6 : ipv4;
}

BridgeReply BaseSDKFuncs::doExit(const Fields&) {
    ZODudovozi::doExit();
    lark::log("###exit");
    return std::nullopt;
}

BridgeReply BaseSDKFuncs::getNetworkState(const Fields&) {
    using Status = pelu::Reachability::NetworkStatus;
    // Local Wi-Fi is asked first because the general Internet check can succeed over Wi-Fi as
    // well; in the other order a device on Wi-Fi could be reported as "3". "1" is left for no
    // connection.
    if (pelu::Reachability::reachabilityForLocalWiFi()->currentReachabilityStatus() != Status::NotReachable) {
        lark::log("getNetworkState--CALL_NOW_NETWORKSTATUS--2");
        return std::string("2");
    }
    if (pelu::Reachability::reachabilityForInternetConnection()->currentReachabilityStatus() !=
        Status::NotReachable) {
        lark::log("getNetworkState--CALL_NOW_NETWORKSTATUS--3");
        return std::string("3");
    }
    lark::log("getNetworkState--CALL_NOW_NETWORKSTATUS--1");
    return std::string("1");
}

BridgeReply BaseSDKFuncs::getWifi(const Fields&) {
    char text[64];
    // Nothing is measured: the reply is the constant "10,1,1,1,1,1,,1,", nine comma-separated
    // fields of which the seventh and the last are empty.
    std::snprintf(text, sizeof text, "%d,%d,%s,%d,%d,%d,%s,%d,%s", 10, 1, "1", 1, 1, 1, "", 1, "");
    return std::string(text);
}

BridgeReply BaseSDKFuncs::getMonitorBatteryLevel(const Fields&) {
    // Has to come before the reads below, as iOS does not report battery level and state while
    // monitoring is off.
    pelu::BatteryMonitor::setMonitoringEnabled(true);
    const float level = pelu::BatteryMonitor::level();
    // Stays empty if the state is none of the four cases, which leaves nothing after the '$' in
    // the reply.
    const char* state = "";
    switch (pelu::BatteryMonitor::state()) {
        case pelu::BatteryMonitor::State::kUnknown:
            state = "0";
            break;
        case pelu::BatteryMonitor::State::kUnplugged:
            state = "1";
            break;
        case pelu::BatteryMonitor::State::kCharging:
            state = "2";
            break;
        case pelu::BatteryMonitor::State::kFull:
            state = "3";
            break;
    }
    // The four characters #, @, backslash and $ between percent and state.
    char text[64];
    // The percentage is rounded to a whole number: a level of 0.85 while charging gives "85", the
    // four separator characters and then "2".
    std::snprintf(text, sizeof text, "%0.f#@\\$%s", static_cast<double>(level) * 100.0, state);
    return std::string(text);
}

BridgeReply BaseSDKFuncs::getBrightness(const Fields&) {
    char text[32];
    // Written with six decimals, so half brightness reads "0.500000".
    std::snprintf(text, sizeof text, "%f", static_cast<double>(pelu::DeviceScreen::brightness()));
    return std::string(text);
}

BridgeReply BaseSDKFuncs::setBrightness(const Fields& fields) {
    if (fields.size() >= 2) {
        // strtof yields 0 for text that does not start with a number, and that 0 is set as the
        // brightness.
        pelu::DeviceScreen::setBrightness(std::strtof(fields[1].c_str(), nullptr));
    }
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::myBeginSDK(const Fields&) {
    // The start is confirmed at once, before the reply goes back, since there is no publisher
    // login to wait for here.
    ZODudovozi::callback(141, "");
    return kEmptyReply;
}

// This class shows no page; the command is accepted and answered with an empty text, as are the
// other publisher commands with the same body.
BridgeReply BaseSDKFuncs::showLoginPage(const Fields&) {
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::enterSNSCenter(const Fields&) {
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::pay(const Fields&) {
    return kEmptyReply;
}

// Copies a report into _record. The kind in field 1 decides which members are written, and the
// others keep the values of earlier reports. An unknown kind matches no branch and changes
// nothing.
BridgeReply BaseSDKFuncs::sendData(const Fields& fields) {
    const std::string* kind = fieldAt(fields, 1);
    if (kind == nullptr) {
        lark::log("#sendData: no report kind; ignored");
        return kEmptyReply;
    }
    // The highest field each kind reads: a shorter report is ignored
    // rather than read past its end.
    struct KindNeed {
        const char* kind;
        // Highest index read plus one: "levelChange" reads up to fields[5] and so needs 6. It has
        // to grow together with the branch below when a branch reads further.
        std::size_t fieldCount;
    };
    static const KindNeed kNeeds[] = {
        {"setPlayerInfo", 13}, {"levelChange", 6}, {"rechargeReturn", 9}, {"enterGameServer", 7}};
    for (const KindNeed& need : kNeeds) {
        // Checked before the first assignment, so a short report leaves the record untouched
        // instead of half updated.
        if (*kind == need.kind && fields.size() < need.fieldCount) {
            lark::log("#sendData: %s needs %zu fields, got %zu; ignored", need.kind, need.fieldCount,
                      fields.size());
            return kEmptyReply;
        }
    }
    PlayerRecord& r = _record;
    if (*kind == "setPlayerInfo") {
        r.userId = fields[2];
        r.nick = fields[3];
        r.level = fields[4];
        r.gold = fields[5];
        r.serverId = fields[6];
        r.serverName = fields[7];
        r.uniteName = fields[8];
        r.vipLevel = fields[9];
        r.shortAccount = fields[10];
        r.createRoleTime = fields[11];
        r.levelUpTime = fields[12];
        // The fourteenth field is optional; without it the agent id of an earlier report stays.
        if (fields.size() > 13) {
            r.agentId = fields[13];
        }
    } else if (*kind == "levelChange") {
        r.nick = fields[2];
        r.level = fields[3];
        r.gold = fields[4];
        r.levelUpTime = fields[5];
    } else if (*kind == "rechargeReturn") {
        r.game_order_id = fields[5];
        r.game_pay_money = fields[6];
        r.game_get_gold = fields[4];
        r.game_channel = fields[2];
        r.game_agent_id = fields[3];
        r.game_is_inside = fields[2];
        r.game_pay_type = fields[8];
    } else if (*kind == "enterGameServer") {
        r.serverId = fields[2];
        r.userId = fields[3];
        r.nick = fields[4];
        r.createRoleTime = fields[5];
        r.levelUpTime = fields[6];
    }
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::logout(const Fields&) {
    // The game hears of the logout through the callback, raised before this returns; there is no
    // session to end here.
    ZODudovozi::callback(149, "");
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::hasUserCenter(const Fields&) {
    return std::string("true");
}

BridgeReply BaseSDKFuncs::hasLoginOut(const Fields&) {
    return std::string("true");
}

BridgeReply BaseSDKFuncs::getChildChannel(const Fields&) {
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::confirmUserName(const Fields& fields) {
    // Echoes the given name, even an empty one; the fixed text is used only when the field is
    // missing altogether.
    return fields.size() >= 2 ? fields[1] : std::string("已登录");
}

// Registers with the stored device token, which is absent until the system has delivered one, and
// with a default account when none is given. The result reaches the game as callback 201 for
// success or 202 for failure.
BridgeReply BaseSDKFuncs::regNotify(const Fields& fields) {
    const std::string account = fields.size() >= 2 ? fields[1] : std::string("11111");
    const std::string pushId = platformDescribe(ZODudovoziID::parameter("pushid"));
    const std::string returned = pelu::ZRPush::zrRemoteRegisterDevice(
        _deviceToken, account,
        [pushId] {
            lark::log("###ZRPush Register Device success");
            ZODudovozi::callback(201, pushId);
        },
        [pushId] {
            ZODudovozi::callback(202, pushId);
            lark::log("###ZRPush Register Device error");
        });
    // Only sizes are logged, so neither the token nor the account text ends up in the log.
    lark::log("deviceTokenStr is %zu bytes,accout is %zu bytes", returned.size(), account.size());
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::unregNotify(const Fields&) {
    // The outcome is only logged; unlike registration, no callback tells the game about it.
    pelu::ZRPush::zrRemoteUnRegisterDevice([] { lark::log("###ZRPush un register success"); },
                                           [] { lark::log("###ZRPush un register error"); });
    return kEmptyReply;
}

// Three answers are possible: empty text while no token has arrived, nullopt for a token that is
// not well-formed UTF-8, and otherwise the token itself.
BridgeReply BaseSDKFuncs::notifyToken(const Fields&) {
    if (!_deviceToken) {
        return kEmptyReply;
    }
    if (!pelu::isWellFormedUtf8(*_deviceToken)) {
        return std::nullopt;
    }
    return *_deviceToken;
}

// Needs the two texts in fields 1 and 2 and the date in fields 3 to 5. "20240305", "14" and "30"
// are joined to "202403051430", and any other split of those digits gives the same time. A refused
// date schedules nothing, and the empty reply does not show it; only the log does.
BridgeReply BaseSDKFuncs::setNotify(const Fields& fields) {
    if (fields.size() < 6) {
        return kEmptyReply;
    }
    std::time_t date = 0;
    if (!parseNotifyDate(fields[3] + fields[4] + fields[5], date)) {
        lark::log("#setNotify: the date is not yyyyMMddHHmm; nothing scheduled");
        return kEmptyReply;
    }
    // The badge number is optional and is 0 when field 6 is missing.
    const int badge = fields.size() >= 7 ? ZODudovozi::intValueOf(fields[6]) : 0;
    pelu::ZRPush::zrSendLocalNotifyWithTitle(fields[1], fields[2], date, badge);
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::cleanNotify(const Fields&) {
    pelu::ZRPush::zrCleanAllLocalNotify();
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::setTag(const Fields& fields) {
    // Without a tag nothing is sent to the push service. The result is only logged and does not
    // come back to the game; delTag() works the same way.
    if (fields.size() >= 2) {
        pelu::ZRPush::zrRemoteSetTag(
            fields[1], [] { lark::log("set tag success"); }, [] { lark::log("set tag error"); });
    }
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::delTag(const Fields& fields) {
    if (fields.size() >= 2) {
        pelu::ZRPush::zrRemoteDelTag(
            fields[1], [] { lark::log("del tag success"); }, [] { lark::log("del tag error"); });
    }
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::notifyAppId(const Fields&) {
    // A missing id is turned into descriptive text, so this reply is always present, while
    // notifyAppKey() passes a missing key on as nullopt.
    return platformDescribe(ZODudovoziID::parameter("pushId"));
}

BridgeReply BaseSDKFuncs::notifyAppKey(const Fields&) {
    return ZODudovoziID::parameter("pushKey");
}

std::optional<std::string> BaseSDKFuncs::getPushParams(const Fields&) const {
    return ZODudovoziID::parameter("pushid");
}

std::optional<std::string> BaseSDKFuncs::getSDKID() const {
    return ZODudovoziID::parameter("sdkId");
}

std::optional<std::string> BaseSDKFuncs::getSDKSuffix() const {
    return ZODudovoziID::parameter("suffix");
}

BridgeReply BaseSDKFuncs::startVoice(const Fields& fields) {
    // A missing path is logged and the service is not called; the empty reply is the same as for a
    // started recording.
    if (fields.size() < 2) {
        lark::log("start voice error params.");
        return kEmptyReply;
    }
    pelu::VoiceService::current().startVoice(fields[1]);
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::stopVoice(const Fields&) {
    pelu::VoiceService::current().stopVoice();
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::playVoice(const Fields& fields) {
    if (fields.size() < 2) {
        lark::log("play voice error params.");
        return kEmptyReply;
    }
    pelu::VoiceService::current().playVoice(fields[1]);
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::delFile(const Fields& fields) {
    if (fields.size() >= 2) {
        pelu::VoiceService::current().delFile(fields[1]);
    }
    return kEmptyReply;
}

// Starts a transfer only when the service finds the WAV file belonging to the path in field 2. The
// two early failures are reported as callback 171 with a text beginning "1,"; the reply is empty
// in every case, so a caller has to watch the callback.
BridgeReply BaseSDKFuncs::upload(const Fields& fields) {
    if (fields.size() < 3) {
        ZODudovozi::callback(171, "1,upload voice error params.");
        lark::log("upload voice error params.");
        return kEmptyReply;
    }
    pelu::VoiceService& voice = pelu::VoiceService::current();
    // The check is made on the name from getTmpFileName(): with the default service "/v/1.amr" is
    // looked up as "/v/1.wav", while the files map below still carries the path from field 2.
    if (!voice.isFileExits(voice.getTmpFileName(fields[2]))) {
        ZODudovozi::callback(171, "1,no file");
        return kEmptyReply;
    }
    std::map<std::string, std::string> files{{"zr_file", fields[2]}};
    std::map<std::string, std::string> params;
    if (fields.size() >= 4 && !fields[3].empty()) {
        // Field 3 holds pairs such as "a,1|b,2,x|c|a,9". Here "c" has no value and is dropped, the
        // "x" is ignored, and the second "a" overwrites the first, which leaves a=9 and b=2.
        for (const std::string& part : splitFormText(fields[3], '|')) {
            const std::vector<std::string> pieces = splitFormText(part, ',');
            if (pieces.size() >= 2) {
                params[pieces[0]] = pieces[1];
            }
        }
    }
    voice.upload(fields[1], files, params);
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::download(const Fields& fields) {
    // Needs both the address and the local path; a shorter command is dropped without a log line.
    if (fields.size() >= 3) {
        pelu::VoiceService::current().download(fields[1], fields[2]);
    }
    return kEmptyReply;
}

// Does not reach the voice service, although that has a method of the same name; the base class
// offers no speech recognition.
BridgeReply BaseSDKFuncs::startSpeechVoice(const Fields&) {
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::stopSpeechVoice(const Fields&) {
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::setVoiceVolume(const Fields& fields) {
    // An empty volume is ignored. Other text is passed on as it is, so checking its range is up to
    // the service.
    if (fields.size() >= 2 && !fields[1].empty()) {
        pelu::VoiceService::current().setVoiceVolume(fields[1]);
    }
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::playVoiceStop(const Fields&) {
    pelu::VoiceService::current().playVoiceStop();
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::pressCustomerService(const Fields&) {
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::pressSVIP(const Fields&) {
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::closeKeyBoard(const Fields&) {
    // The controller may not have been set, in which case there is no view whose editing could
    // end.
    if (_viewController != nullptr) {
        _viewController->view().endEditing();
    }
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::chkServerlist(const Fields&) {
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::chkANTI(const Fields&) {
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::showRrevent(const Fields&) {
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::vibrate(const Fields&) {
    lark::DeviceFeedback::getInstance()->playSystemSound(kVibrateSoundId);
    pelu::ShellJournal::shared().record("feedback: systemSound 4095");
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::isSupport(const Fields& fields) {
    if (fields.size() < 2) {
        return kEmptyReply;
    }
    const int32_t number = ZODudovozi::intValueOf(fields[1]);
    // A supported number is answered with the caller's own text and an unsupported one with empty
    // text, so the test is whether the reply is empty: "59" gives "59", "60" gives "".
    return number == 59 || number == 81 || number == 1000 || number == 1006 ? fields[1] : std::string();
}

BridgeReply BaseSDKFuncs::showKeyBoard(const Fields& fields) {
    if (fields.size() >= 2) {
        pelu::ZRKeyBoard2::ZRInstance().showkeyboardWithString(fields[1]);
    }
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::getScreenInfo(const Fields&) {
    pelu::RootView* view = _viewController != nullptr ? &_viewController->view() : nullptr;
    // The values do not come back in the reply: the monitor passes them to the block, which sends
    // them as callback 221. The view pointer is null when no controller is set.
    pelu::SafeMarginMonitor::shareInstance().getCurrentInfoWithView(view, &screenInfoBlock);
    return kEmptyReply;
}

// Looks up one value by its key. An unknown key and a missing key both give an empty text.
BridgeReply BaseSDKFuncs::getAppValue(const Fields& fields) {
    if (fields.size() < 2) {
        return kEmptyReply;
    }
    const std::string& key = fields[1];
    if (key == "imei") {
        return ZODudovoziID::getAdId();
    }
    if (key == "sh_ver") {
        return ZODudovoziID::getBigVersionCode();
    }
    if (key == "sh_vercode") {
        return ZODudovoziID::getShortVersionCode();
    }
    if (key == "dev_name") {
        return ZODudovoziID::getDeviceName();
    }
    if (key == "mac_address") {
        return ZODudovoziID::getMacAddress();
    }
    if (key == "app_name") {
        return ZODudovoziID::getAppName();
    }
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::setClipBoard(const Fields& fields) {
    if (fields.size() >= 2) {
        pelu::Pasteboard::setString(fields[1]);
    }
    return kEmptyReply;
}

BridgeReply BaseSDKFuncs::getClipBoard(const Fields&) {
    return pelu::Pasteboard::string();
}

BridgeReply BaseSDKFuncs::showBrowser(const Fields& fields) {
    if (fields.size() >= 2) {
        pelu::SystemApplication::openURL(fields[1]);
    }
    return kEmptyReply;
}

// --- operations without a command ----------------------------------------------

pelu::Reachability& BaseSDKFuncs::localReachbility() {
    // Created on first use and then reused, unlike the objects getNetworkState() requests for each
    // query. The reference stays valid only as long as this object.
    if (!_localReachbility) {
        _localReachbility = pelu::Reachability::reachabilityForInternetConnection();
    }
    return *_localReachbility;
}

BridgeReply BaseSDKFuncs::updateApp(const Fields&) {
    // Opens the store page in place of any download by the application itself.
    pelu::SystemApplication::openURL(kStoreReviewURL);
    return kEmptyReply;
}

// --- launch preparation --------------------------------------------------------

void BaseSDKFuncs::doBeforeInit() {
    pelu::RootView* view = _viewController != nullptr ? &_viewController->view() : nullptr;
    // Runs at launch before the scripts start, so the keyboard overlay and the margin monitor are
    // ready when the first command needs them. The monitor gets the same block as getScreenInfo(),
    // so both report in the same format.
    pelu::ZRKeyBoard2::ZRInstance().initzrKeyBoardWithView(view);
    pelu::SafeMarginMonitor::shareInstance().startWithView(view, &screenInfoBlock);
}

void BaseSDKFuncs::pushInit() {
    // The delegate is set before either registration begins, so that this object is already in
    // place for whatever follows from them.
    pelu::ZRPush::shareInstance().setDelegate(this);
    pelu::ZRPush::zrRegisterLocalNotify();
    const int appId = ZODudovozi::intValueOf(ZODudovoziID::parameter("pushId").value_or(""));
    const std::optional<std::string> appKey = ZODudovoziID::parameter("pushKey");
    pelu::ZRPush::zrRegisterRemoteNotifyWithAppID(appId, appKey.value_or(""));
    // The key appears by length only, and a missing key is logged as 0 bytes.
    lark::log("###pushid=%d,pushkey=%zu bytes", appId, appKey ? appKey->size() : 0);
    pelu::SystemApplication::setBadgeNumber(0);
}

// --- life cycle -------------------------------------------------------------------

bool BaseSDKFuncs::didFinishLaunchingWithOptions(const Options& options) {
    // Push has to be initialised before the launch options are handed to it on the next line.
    pushInit();
    pelu::ZRPush::zrRemoteHandleLaunching(options, nullptr, nullptr);
    lark::log("didFinishLaunchingWithOptions");
    // Stored before callback 104, so the options are already in place for code that reacts to that
    // callback.
    _launchOption = options;
    ZODudovozi::callback(104, "");
    return true;
}

void BaseSDKFuncs::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token) {
    // From here on notifyToken() can answer and regNotify() registers with a token. A new token
    // replaces the old one but does not trigger a new registration.
    _deviceToken = token;
    // The token identifies the device to the push service: its size only.
    lark::log("deviceTokenStr is %zu bytes", token.size());
    lark::log("didRegisterForRemoteNotificationsWithDeviceToken");
}

void BaseSDKFuncs::didRegisterUserNotificationSettings() {
    // Once the user's notification settings are known, the system is asked for a device token; a
    // successful answer arrives in didRegisterForRemoteNotificationsWithDeviceToken().
    pelu::SystemApplication::registerForRemoteNotifications();
}

void BaseSDKFuncs::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    lark::log("didFailToRegisterForRemoteNotificationsWithError, error:%s", error.c_str());
}

void BaseSDKFuncs::didReceiveRemoteNotificationWithCompletion(const Options& userInfo,
                                                              const std::function<void(int)>& completion) {
    lark::log("didReceiveRemoteNotification fetchCompletionHandler");
    pelu::ZRPush::zrRemoteHandleReceiveNotification(userInfo, nullptr, nullptr);
    // Called straight after the hand-over, without waiting for the push service, which gets null
    // handlers and so cannot report back here.
    if (completion) {
        completion(0);
    }
}

void BaseSDKFuncs::didReceiveRemoteNotification(const Options& userInfo) {
    lark::log("didReceiveRemoteNotification");
    pelu::ZRPush::zrRemoteHandleReceiveNotification(userInfo, nullptr, nullptr);
}

void BaseSDKFuncs::didReceiveLocalNotification(const Options& userInfo) {
    lark::log("###ZRPush %zu entries", userInfo.size());
}

bool BaseSDKFuncs::handleOpenURL(const std::string&) {
    // The URL is neither parsed nor logged; the event is simply claimed as handled.
    lark::log("#handleOpenUrl");
    return true;
}

bool BaseSDKFuncs::openURLWithSourceApplication(const std::string& url,
                                                const std::string& sourceApplication) {
    lark::log("openURL:%s, sourceApplication:%s", lark::printableName(url).c_str(),
              lark::printableName(sourceApplication).c_str());
    return true;
}

bool BaseSDKFuncs::openURLWithOptions(const std::string& url, const Options& options) {
    lark::log("openURL:%s, options:%zu", lark::printableName(url).c_str(), options.size());
    return true;
}

void BaseSDKFuncs::applicationWillTerminate() {
    lark::log("applicationWillTerminate");
    // Callbacks 101 to 104 are this class's life-cycle signals: active, terminating, resigning and
    // launched. Background and foreground have none here.
    ZODudovozi::callback(102, "");
}

void BaseSDKFuncs::applicationDidBecomeActive() {
    lark::log("applicationDidBecomeActive");
    ZODudovozi::callback(101, "");
}

void BaseSDKFuncs::applicationWillResignActive() {
    lark::log("applicationWillResignActive");
    ZODudovozi::callback(103, "");
}

void BaseSDKFuncs::applicationDidEnterBackground() {
    if (_viewController != nullptr) {
        // Hides the root view while in the background; applicationWillEnterForeground() has to
        // show it again, or the game would come back to a hidden view.
        _viewController->view().setHidden(true);
    }
    lark::log("applicationDidEnterBackground");
}

void BaseSDKFuncs::applicationWillEnterForeground() {
    // Coming back to the foreground clears the icon's badge, as pushInit() does at launch.
    pelu::SystemApplication::setBadgeNumber(0);
    if (_viewController != nullptr) {
        _viewController->view().setHidden(false);
    }
    lark::log("applicationWillEnterForeground");
}

int BaseSDKFuncs::supportedInterfaceOrientationsForWindow() {
    // AppController falls back to the same value when it has no target, so the two should be
    // changed together.
    return 24;
}

// --- notification-centre delegate ------------------------------------------------

void BaseSDKFuncs::zrLocalUserNotificationCenterDidReceiveResponse(
    pelu::UserNotificationCenter&, const pelu::UserNotificationCenter::Request& request,
    const std::function<void()>& completion) {
    // A tapped local notification is passed to the push service in the same way as a remote one,
    // but here with handlers that log the result.
    pelu::ZRPush::zrRemoteHandleReceiveNotification(
        request.userInfo, [] { lark::log("###ZRPush Handle receive success"); },
        [] { lark::log("###ZRPush Handle receive error"); });
    // The system is told right away that the response was dealt with; the push service's own
    // result may come later.
    if (completion) {
        completion();
    }
}

void BaseSDKFuncs::zrLocalUserNotificationCenterWillPresent(pelu::UserNotificationCenter&,
                                                            const pelu::UserNotificationCenter::Request&,
                                                            const std::function<void(int)>& completion) {
    // Answers with the shared alert options without looking at the request, so notifications
    // arriving in the foreground are all presented alike.
    if (completion) {
        completion(pelu::ZRPush::kAlertOptions);
    }
}
