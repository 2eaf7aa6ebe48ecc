#include "app/ios/shell/ZODudovozi.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "app/ios/shell/BaseSDKFuncs.h"
#include "app/ios/shell/BridgeCommandTable.h"
#include "app/ios/shell/MainDispatchQueue.h"
#include "app/ios/shell/ScriptNotifier.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBBridgeRegistry.h"

namespace {

BaseSDKFuncs* s_bridgeTarget = nullptr;
RootViewController* s_bridgeViewController = nullptr;
std::function<void()> s_exitFunction;

// Read on any thread (callback), written on the main thread (command 5).
// The version changes with every store, so a reader that keeps a copy
// knows without the lock whether the copy still holds; callback asks only
// whether there is a name.
std::mutex s_callbackNameMutex;
std::string s_callbackName;
std::atomic<uint64_t> s_callbackNameVersion{1};
std::atomic<bool> s_hasCallbackName{false};

void setCallbackName(std::string name) {
    std::lock_guard<std::mutex> lock(s_callbackNameMutex);
    s_callbackName = std::move(name);
    s_hasCallbackName = !s_callbackName.empty();
    s_callbackNameVersion.fetch_add(1, std::memory_order_release);
}

// The stored name as a notification's delivery reads it: copied again only
// after a store, so a burst of notifications copies it once.
class CallbackNameReader {
public:
    const std::string& current() {
        if (s_callbackNameVersion.load(std::memory_order_acquire) != _version) {
            std::lock_guard<std::mutex> lock(s_callbackNameMutex);
            _name = s_callbackName;
            _version = s_callbackNameVersion.load(std::memory_order_relaxed);
        }
        return _name;
    }

private:
    std::string _name;
    uint64_t _version = 0;
};

// The length of ZODudovozi::kFieldSeparator.
constexpr std::size_t kSeparatorSize = 3;

// How much of a command text the log shows.
constexpr std::size_t kLoggedCommandBytes = 256;

// Scripts call the bridge many times a frame: a line per command and per
// notification (a formatted, flushed write each) would cost more than the
// commands themselves, so the trace is off unless asked for.
std::atomic<bool> s_bridgeTrace{std::getenv("LARK_BRIDGE_TRACE") != nullptr};

void traceCommand(int32_t number, const std::string& text) {
    if (text.size() <= kLoggedCommandBytes) {
        lark::log("#jsCall:%d, %s", number, text.c_str());
    } else {
        lark::log("#jsCall:%d, %.*s... (%zu bytes)", number, static_cast<int>(kLoggedCommandBytes),
                  text.c_str(), text.size());
    }
}

// Field `index` of a list being refilled: the string already there is
// reused, and left alone when it holds those bytes (scripts send the same
// commands over and over).
void storeCommandField(pelu::BridgeFields* fields, std::size_t index, const char* bytes, std::size_t length) {
    if (index == fields->size()) {
        fields->emplace_back(bytes, length);
        return;
    }
    std::string& field = (*fields)[index];
    if (field.size() != length || std::memcmp(field.data(), bytes, length) != 0) {
        field.assign(bytes, length);
    }
}

// The text's fields at "#@$": `fields` becomes exactly those.
void splitCommandFields(const std::string& text, pelu::BridgeFields* fields) {
    std::string::size_type start = 0;
    std::size_t count = 0;
    while (true) {
        const std::string::size_type found = text.find(ZODudovozi::kFieldSeparator, start, kSeparatorSize);
        const std::string::size_type end = found == std::string::npos ? text.size() : found;
        storeCommandField(fields, count++, text.data() + start, end - start);
        if (found == std::string::npos) {
            break;
        }
        start = found + kSeparatorSize;
    }
    fields->resize(count);
}

// A command's field list. Scripts send commands over and over, so the list
// of the last one is kept (per thread) and refilled, and a command
// allocates none; a command sent from inside another gets a list of its
// own.
class CommandFieldList {
public:
    CommandFieldList() { _fields.swap(spare()); }
    ~CommandFieldList() {
        // Kept with its texts, unless one is too long to keep around.
        constexpr std::size_t kKeptFieldBytes = 4096;
        for (const std::string& field : _fields) {
            if (field.capacity() > kKeptFieldBytes) {
                _fields.clear();
                break;
            }
        }
        if (spare().capacity() <= _fields.capacity()) {
            spare().swap(_fields);
        }
    }
    CommandFieldList(const CommandFieldList&) = delete;
    CommandFieldList& operator=(const CommandFieldList&) = delete;

    // The text's fields, in the kept list.
    const pelu::BridgeFields& split(const std::string& text) {
        splitCommandFields(text, &_fields);
        return _fields;
    }

private:
    static pelu::BridgeFields& spare() {
        thread_local pelu::BridgeFields s_spare;
        return s_spare;
    }

    pelu::BridgeFields _fields;
};

void storeCallbackName(const pelu::BridgeFields& fields) {
    if (fields.size() < 2) {
        // Nothing to store: the name notifications go to stays as it was.
        lark::log("#jsCall:5 without a function name; ignored");
        return;
    }
    setCallbackName(fields[1]);
}

// The notifications raised since the last block was queued, delivered by
// one block in the order raised.
class NotificationBatch : public pelu::DispatchBatch {
public:
    void add(pelu::NotificationJson json) { _notifications.push_back(std::move(json)); }

    void run() override {
        CallbackNameReader reader;
        for (pelu::NotificationJson& json : _notifications) {
            // Read for each: a notification's function may send command 5,
            // which redirects those not yet delivered.
            const std::string& name = reader.current();
            if (name.empty()) {
                continue;
            }
            // The values may hold a login text or a token: only their size.
            if (s_bridgeTrace) {
                lark::log("#callback %d (%zu bytes of JSON) to %s", json.code(), json.size(),
                          lark::printableName(name).c_str());
            }
            pelu::ScriptNotifier::deliverJson(name, json);
        }
    }

private:
    std::vector<pelu::NotificationJson> _notifications;
};

}  // namespace

int32_t ZODudovozi::intValueOf(const std::string& text) {
    const char* at = text.data();
    const char* const end = at + text.size();
    // The C locale's white space, without a call per character.
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (at != end && isSpace(*at)) {
        ++at;
    }
    bool negative = false;
    if (at != end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    // Held at the 32-bit limits rather than wrapped: "4294967297" is not 1.
    int64_t value = 0;
    for (; at != end && *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + (*at - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) {
            value = static_cast<int64_t>(INT32_MAX) + 1;
        }
    }
    if (negative) {
        return value > static_cast<int64_t>(INT32_MAX) ? INT32_MIN : static_cast<int32_t>(-value);
    }
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

std::optional<std::vector<std::string>> ZODudovozi::strToList(const std::string* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> fields;
    splitCommandFields(*text, &fields);
    return fields;
}

std::string ZODudovozi::pkgParamsToStr(const std::vector<std::string>& fields) {
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            joined += kFieldSeparator;
        }
        joined += fields[i];
    }
    return joined;
}

BaseSDKFuncs* ZODudovozi::target(BaseSDKFuncs* object) {
    if (s_bridgeTarget == nullptr && object != nullptr) {
        s_bridgeTarget = object;
        initSDKFuncs();
    }
    return s_bridgeTarget;
}

void ZODudovozi::setUIViewController(RootViewController* controller, BaseSDKFuncs* object) {
    s_bridgeViewController = controller;
    BaseSDKFuncs* stored = target(object);
    if (stored != nullptr) {
        stored->setUIViewController(controller);
    }
}

void ZODudovozi::initSDKFuncs() {
    if (s_bridgeTarget != nullptr) {
        s_bridgeTarget->setUIViewController(s_bridgeViewController);
    }
}

RootViewController* ZODudovozi::viewController() {
    return s_bridgeViewController;
}

pelu::BridgeReply ZODudovozi::jsCall(const std::string* text) {
    BaseSDKFuncs* stored = target(s_bridgeTarget);
    if (text == nullptr || stored == nullptr) {
        return std::string();
    }
    // The number is read from the text in place: its reading stops at the
    // separator's '#' as at field 0's end, so it is field 0's. The fields
    // are split only for operations that take them.
    const int32_t number = intValueOf(*text);
    if (s_bridgeTrace) {
        traceCommand(number, *text);
    }
    if (number == 5) {
        CommandFieldList list;
        storeCallbackName(list.split(*text));
        return std::string();
    }
    const pelu::BridgeCommand* command = pelu::findBridgeCommand(number);
    if (command == nullptr) {
        return std::string();
    }
    if (!command->readsFields) {
        static const pelu::BridgeFields s_noFields;
        return command->perform(*stored, s_noFields);
    }
    CommandFieldList list;
    return command->perform(*stored, list.split(*text));
}

void ZODudovozi::callback(int code, const std::string& values) {
    if (!s_hasCallbackName) {
        return;
    }
    // The JSON text does not depend on the function it goes to: written
    // here, it is the one copy of the values the queue holds, and the
    // script string takes it over.
    pelu::NotificationJson json(code, values);
    pelu::MainDispatchQueue::main().asyncInBatch<NotificationBatch>(
        [&json](NotificationBatch& batch) { batch.add(std::move(json)); });
}

void ZODudovozi::callback(int code, std::string&& values) {
    const std::string& text = values;
    callback(code, text);
}

std::string ZODudovozi::callbackFunctionName() {
    std::lock_guard<std::mutex> lock(s_callbackNameMutex);
    return s_callbackName;
}

void ZODudovozi::doExit() {
    if (s_exitFunction) {
        s_exitFunction();
        return;
    }
    _exit(0);
}

void ZODudovozi::setExitFunction(std::function<void()> exitFunction) {
    s_exitFunction = std::move(exitFunction);
}

void ZODudovozi::registerWithScriptBridge() {
    JSBBridgeMethod method;
    method.parameters = {JSBBridgeParameter::kObject};
    method.returnType = "@";
    method.call = [](const std::vector<JSBBridgeObject>& arguments) {
        const JSBBridgeObject& argument = arguments.front();
        if (argument.kind() != JSBBridgeObject::Kind::kString) {
            // A null command text replies ""; a number is not a command text.
            return JSBBridgeObject::string(std::string());
        }
        pelu::BridgeReply reply = jsCall(&argument.text());
        return reply ? JSBBridgeObject::string(std::move(*reply)) : JSBBridgeObject::nil();
    };
    JSBBridgeRegistry::getInstance().addClassMethod("ZODudovozi", "jsCall:", std::move(method));
}

void ZODudovozi::setTraceEnabled(bool enabled) {
    s_bridgeTrace = enabled;
}

void ZODudovozi::reset() {
    s_bridgeTarget = nullptr;
    s_bridgeViewController = nullptr;
    setCallbackName(std::string());
}
