/*
 * Builds the sorted list that pairs command numbers with callables, and an index that turns a
 * number straight into its entry. An entry either calls a BaseSDKFuncs method on the target passed
 * in, asks ZODudovoziID and ignores the target, or runs a small lambda written in place. Both the
 * list and the index are function-local statics made on first use, the index from the list. The
 * index stores addresses of the list's entries, so the list must stay constant once built.
 */
#include "app/ios/shell/BridgeCommandTable.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/ios/shell/BaseSDKFuncs.h"
#include "app/ios/shell/ShellJournal.h"
#include "app/ios/shell/ZODudovozi.h"
#include "app/ios/shell/ZODudovoziID.h"
#include "lark/base/Log.h"
#include "lark/platform/standin/DeviceFeedback.h"

namespace pelu {

namespace {

using Fields = BridgeFields;

// An operation of the platform-operations object.
BridgeCommand targetCommand(int number, const char* operation,
                            BridgeReply (BaseSDKFuncs::*method)(const Fields&)) {
    // The lambda keeps just the method pointer; the object arrives with each call. The operations
    // are virtual, so &BaseSDKFuncs::pay performed on an IOSSDKFuncs runs IOSSDKFuncs::pay.
    // readsFields keeps its default of true.
    return BridgeCommand{number, operation, [method](BaseSDKFuncs& target, const Fields& fields) {
                             return (target.*method)(fields);
                         }};
}

// A class operation of ZODudovoziID, called directly (scripts ask for
// these facts over and over).
template <auto Query>
BridgeCommand deviceCommand(int number, const char* operation) {
    // Query is a template argument, so the lambda captures nothing, and its result converts to a
    // BridgeReply whether it is plain text or optional. The trailing false clears readsFields, so
    // a query used here must not depend on fields.
    return BridgeCommand{number, operation, [](BaseSDKFuncs&, const Fields&) { return BridgeReply(Query()); },
                         false};
}

// Rules for a new entry: its number must not be negative, since it becomes a vector index, and
// must be unique, since a second entry with the same number would overwrite the first one's slot
// in the index. Gaps are fine. The list must not become empty, because the index reads its last
// element.
std::vector<BridgeCommand> buildCommandTable() {
    std::vector<BridgeCommand> table = {
        deviceCommand<&ZODudovoziID::getBigVersionCode>(1, "getBigVersionCode"),
        deviceCommand<&ZODudovoziID::getAppName>(2, "getAppName"),
        deviceCommand<&ZODudovoziID::getAppPackageName>(3, "getAppPackageName"),
        // 5 stores the callback function's name: the bridge itself.
        {6, "sdkId",
         [](BaseSDKFuncs&, const Fields&) {
             // A missing parameter is passed on as a null reply, so the script receives no value.
             // The log line needs its own "(null)" text because there is no string to take c_str()
             // from.
             const std::optional<std::string> sdkId = ZODudovoziID::parameter("sdkId");
             lark::log("###sdkId=%s", sdkId ? sdkId->c_str() : "(null)");
             return BridgeReply(sdkId);
         }},
        targetCommand(7, "chgHostToIP:", &BaseSDKFuncs::chgHostToIP),
        targetCommand(9, "doExit:", &BaseSDKFuncs::doExit),
        targetCommand(12, "getNetworkState:", &BaseSDKFuncs::getNetworkState),
        {13, "idleTimerDisabled",
         [](BaseSDKFuncs&, const Fields&) {
             // Commands 13 and 14 are a pair that set the same flag to true and false. Both reply
             // with a present but empty text, which differs from the null reply.
             lark::DeviceFeedback::getInstance()->setIdleTimerDisabled(true);
             ShellJournal::shared().record("idleTimer: disabled");
             return BridgeReply("");
         }},
        {14, "idleTimerEnabled",
         [](BaseSDKFuncs&, const Fields&) {
             lark::DeviceFeedback::getInstance()->setIdleTimerDisabled(false);
             ShellJournal::shared().record("idleTimer: enabled");
             return BridgeReply("");
         }},
        targetCommand(17, "getWifi:", &BaseSDKFuncs::getWifi),
        targetCommand(18, "getMonitorBatteryLevel:", &BaseSDKFuncs::getMonitorBatteryLevel),
        targetCommand(19, "getBrightness:", &BaseSDKFuncs::getBrightness),
        targetCommand(20, "setBrightness:", &BaseSDKFuncs::setBrightness),
        targetCommand(21, "myBeginSDK:", &BaseSDKFuncs::myBeginSDK),
        targetCommand(22, "showLoginPage:", &BaseSDKFuncs::showLoginPage),
        targetCommand(23, "enterSNSCenter:", &BaseSDKFuncs::enterSNSCenter),
        targetCommand(24, "pay:", &BaseSDKFuncs::pay),
        targetCommand(25, "sendData:", &BaseSDKFuncs::sendData),
        targetCommand(26, "logout:", &BaseSDKFuncs::logout),
        targetCommand(27, "hasUserCenter:", &BaseSDKFuncs::hasUserCenter),
        targetCommand(28, "hasLoginOut:", &BaseSDKFuncs::hasLoginOut),
        targetCommand(29, "getChildChannel:", &BaseSDKFuncs::getChildChannel),
        targetCommand(30, "confirmUserName:", &BaseSDKFuncs::confirmUserName),
        {31, "suffix",
         [](BaseSDKFuncs&, const Fields&) { return BridgeReply(ZODudovoziID::parameter("suffix")); }},
        targetCommand(41, "regNotify:", &BaseSDKFuncs::regNotify),
        targetCommand(42, "unregNotify:", &BaseSDKFuncs::unregNotify),
        targetCommand(43, "notifyToken:", &BaseSDKFuncs::notifyToken),
        targetCommand(44, "setNotify:", &BaseSDKFuncs::setNotify),
        targetCommand(45, "cleanNotify:", &BaseSDKFuncs::cleanNotify),
        targetCommand(46, "setTag:", &BaseSDKFuncs::setTag),
        targetCommand(47, "delTag:", &BaseSDKFuncs::delTag),
        targetCommand(48, "notifyAppId:", &BaseSDKFuncs::notifyAppId),
        targetCommand(49, "notifyAppKey:", &BaseSDKFuncs::notifyAppKey),
        targetCommand(50, "startVoice:", &BaseSDKFuncs::startVoice),
        targetCommand(51, "stopVoice:", &BaseSDKFuncs::stopVoice),
        targetCommand(52, "playVoice:", &BaseSDKFuncs::playVoice),
        targetCommand(53, "delFile:", &BaseSDKFuncs::delFile),
        targetCommand(54, "upload:", &BaseSDKFuncs::upload),
        targetCommand(55, "download:", &BaseSDKFuncs::download),
        targetCommand(56, "startSpeechVoice:", &BaseSDKFuncs::startSpeechVoice),
        targetCommand(57, "stopSpeechVoice:", &BaseSDKFuncs::stopSpeechVoice),
        targetCommand(58, "setVoiceVolume:", &BaseSDKFuncs::setVoiceVolume),
        targetCommand(59, "playVoiceStop:", &BaseSDKFuncs::playVoiceStop),
        targetCommand(61, "pressCustomerService:", &BaseSDKFuncs::pressCustomerService),
        targetCommand(62, "pressSVIP:", &BaseSDKFuncs::pressSVIP),
        deviceCommand<&ZODudovoziID::getDeviceName>(71, "getDeviceName"),
        deviceCommand<&ZODudovoziID::getMacAddress>(72, "getMacAddress"),
        deviceCommand<&ZODudovoziID::getTotalMemory>(73, "getTotalMemory"),
        deviceCommand<&ZODudovoziID::getUsedMemory>(74, "getUsedMemory"),
        targetCommand(76, "closeKeyBoard:", &BaseSDKFuncs::closeKeyBoard),
        targetCommand(77, "chkServerlist:", &BaseSDKFuncs::chkServerlist),
        targetCommand(81, "chkANTI:", &BaseSDKFuncs::chkANTI),
        targetCommand(82, "showRrevent:", &BaseSDKFuncs::showRrevent),
        targetCommand(98, "vibrate:", &BaseSDKFuncs::vibrate),
        targetCommand(99, "isSupport:", &BaseSDKFuncs::isSupport),
        targetCommand(1000, "showKeyBoard:", &BaseSDKFuncs::showKeyBoard),
        targetCommand(1001, "getScreenInfo:", &BaseSDKFuncs::getScreenInfo),
        targetCommand(1002, "getAppValue:", &BaseSDKFuncs::getAppValue),
        targetCommand(1003, "setClipBoard:", &BaseSDKFuncs::setClipBoard),
        targetCommand(1004, "getClipBoard:", &BaseSDKFuncs::getClipBoard),
        targetCommand(1006, "showBrowser:", &BaseSDKFuncs::showBrowser),
    };
    // findBridgeCommand sizes its index from the last entry, so the highest number has to end up
    // there. The sort guarantees this whatever order the entries above are written in.
    std::sort(table.begin(), table.end(),
              [](const BridgeCommand& a, const BridgeCommand& b) { return a.number < b.number; });
    return table;
}

}  // namespace

const std::vector<BridgeCommand>& bridgeCommandTable() {
    // Built once, on the first call, and never changed, so references and entry addresses stay
    // valid for as long as the program uses them.
    static const std::vector<BridgeCommand> table = buildCommandTable();
    return table;
}

const BridgeCommand* findBridgeCommand(int number) {
    // Scripts send commands many times a frame: the number indexes a list
    // of the table's entries directly (the numbers are small).
    static const std::vector<const BridgeCommand*> byNumber = [] {
        // Taken by reference, not copied: the index keeps pointers to these very entries, and
        // pointers into a local copy would dangle.
        const std::vector<BridgeCommand>& table = bridgeCommandTable();
        // One slot more than the highest number, so that number is itself a valid index: with 1006
        // as the last entry there are 1007 slots. Slots without a command stay null.
        std::vector<const BridgeCommand*> index(static_cast<std::size_t>(table.back().number) + 1, nullptr);
        for (const BridgeCommand& command : table) {
            index[static_cast<std::size_t>(command.number)] = &command;
        }
        return index;
    }();
    // The sign is tested before the cast to an unsigned type. For example -1 and 1007 fail the
    // range test, 60 is in range but its slot is null, and 61 gives the pressCustomerService:
    // entry; the caller sees null in the first three cases.
    return number >= 0 && static_cast<std::size_t>(number) < byNumber.size()
               ? byNumber[static_cast<std::size_t>(number)]
               : nullptr;
}

}  // namespace pelu
