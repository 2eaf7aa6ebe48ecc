// The command bridge's texts: a script's command text and a service's
// notification values. A command splits into fields that join back to the
// same text, its number reads as a clamped 32-bit value, and dispatching
// it to the platform-operations object (every command of the table, with
// the process's exit, host resolution, sysfs and the services replaced by
// their stand-ins) replies without fault; a values text becomes JSON that
// reads back as the same text when it is UTF-8, and as "(null)" when not.
//
// Input: the whole input is the command text; it is also the values text.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ios/device/HostResolver.h"
#include "app/ios/services/PublisherService.h"
#include "app/ios/services/PushService.h"
#include "app/ios/shell/IOSSDKFuncs.h"
#include "app/ios/shell/MainDispatchQueue.h"
#include "app/ios/shell/RootViewController.h"
#include "app/ios/shell/ScriptNotifier.h"
#include "app/ios/shell/ShellJournal.h"
#include "app/ios/shell/Utf8Text.h"
#include "app/ios/shell/ZODudovozi.h"
#include "fuzz/FuzzChecks.h"
#include "lark/platform/standin/AppServices.h"
#include "lark/platform/standin/DeviceFeedback.h"

namespace lark {
namespace fuzz {
namespace {

constexpr const char* kBridgeTarget = "BridgeCommand";

// The platform's integer reading, written the plain way for comparison.
int64_t referenceIntValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i++] == '-';
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > (int64_t{1} << 32)) {
            value = int64_t{1} << 32;
        }
    }
    value = negative ? -value : value;
    return value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : value);
}

struct BridgeFuzzWorld {
    BridgeFuzzWorld() {
        ZODudovozi::setExitFunction([] {});
        pelu::HostResolver::setResolver(
            [](const std::string&, std::vector<pelu::HostResolver::Address>& out) {
                out.push_back({2, "10.0.0.1"});
                return 0;
            });
        ZODudovozi::setUIViewController(&controller, &target);
    }

    IOSSDKFuncs target;
    RootViewController controller{960, 640};
};

}  // namespace

void fuzzBridgeCommand(const uint8_t* data, size_t size) {
    static BridgeFuzzWorld world;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::optional<std::vector<std::string>> fields = ZODudovozi::strToList(&text);
    fuzzCheck(fields.has_value() && !fields->empty(), kBridgeTarget, "a text splits into at least one field");
    fuzzCheck(ZODudovozi::pkgParamsToStr(*fields) == text, kBridgeTarget, "the fields join back to the text");
    fuzzCheck(ZODudovozi::intValueOf(fields->front()) == referenceIntValue(fields->front()), kBridgeTarget,
              "the command number reads like the platform's conversion");
    // The dispatch reads the number from the whole text.
    fuzzCheck(ZODudovozi::intValueOf(text) == ZODudovozi::intValueOf(fields->front()), kBridgeTarget,
              "the text's number is its first field's");

    const pelu::BridgeReply reply = ZODudovozi::jsCall(text);
    if (reply) {
        volatile std::size_t length = reply->size();
        (void)length;
    }

    const bool utf8 = pelu::isWellFormedUtf8(text);
    const std::string values = utf8 ? text : std::string("(null)");
    const std::string json = pelu::ScriptNotifier::jsonText(-1, values);
    rapidjson::StringBuffer plain;
    rapidjson::Writer<rapidjson::StringBuffer> writer(plain);
    writer.StartObject();
    writer.Key("code");
    writer.String("-1");
    writer.Key("vals");
    writer.String(values.c_str(), static_cast<rapidjson::SizeType>(values.size()));
    writer.EndObject();
    fuzzCheck(json == std::string(plain.GetString(), plain.GetSize()), kBridgeTarget,
              "the notification is the text RapidJSON's writer gives");
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    fuzzCheck(!document.HasParseError() && document.IsObject() && document.HasMember("vals") &&
                  document["vals"].IsString(),
              kBridgeTarget, "the notification is one JSON object with a text value");
    fuzzCheck(std::string(document["vals"].GetString(), document["vals"].GetStringLength()) == values,
              kBridgeTarget, "the values read back unchanged");

    // What the command left behind goes, so runs stay independent.
    pelu::MainDispatchQueue::main().discardAll();
    pelu::ShellJournal::shared().clear();
    pelu::PublisherService::shared().reset();
    pelu::PushService::shared().takePending();
    standin::AppServices::getInstance()->clearOpenedURLs();
    DeviceFeedback::getInstance()->reset();
}

}  // namespace fuzz
}  // namespace lark
