/*
 * Carries one HTTP request from the script's settings to the client and reports the outcome
 * through the script's handlers. open and setRequestHeader collect the settings; send hands the
 * engine request over and gives up its own reference, so an object sends once. From then on the
 * object stands in the in-flight set until handleResponse, its destructor or cancelAllInFlight
 * takes it out. The scheduler's update calls count the time towards a timeout. Neither abort nor a
 * timeout cancels the transfer: they set the state that makes handleResponse drop the late answer.
 */
#include "lark/scripting/js-bindings/manual/network/MinXmlHttpRequest.h"

#include <limits>
#include <unordered_set>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Scheduler.h"
#include "lark/network/HttpClient.h"
#include "lark/network/HttpRequest.h"
#include "lark/network/HttpResponse.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

using lark::network::HttpRequest;

namespace {

// Only the all-upper and all-lower spellings are known.
HttpRequest::Type methodCode(const std::string& method) {
    if (method == "GET" || method == "get") {
        return HttpRequest::Type::GET;
    }
    if (method == "POST" || method == "post") {
        return HttpRequest::Type::POST;
    }
    if (method == "PUT" || method == "put") {
        return HttpRequest::Type::PUT;
    }
    if (method == "DELETE" || method == "delete") {
        return HttpRequest::Type::DELETE;
    }
    return HttpRequest::Type::UNKNOWN;
}

// Accepts the same spellings as methodCode, so "Post" is an unknown method and its body is not
// attached either.
bool carriesBody(const std::string& method) {
    return method == "POST" || method == "post" || method == "PUT" || method == "put";
}

bool holdsLineBreakOrNul(const std::string& text) {
    // The length 3 is needed: without it the literal would end at its NUL, and a NUL in the text
    // would not be found.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool endsWith(const std::string& text, const std::string& end) {
    // The sizes are compared first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The objects whose request is in flight.
std::unordered_set<MinXmlHttpRequest*>& inFlightRequests() {
    static std::unordered_set<MinXmlHttpRequest*> requests;
    return requests;
}

// A code outside the range of int becomes 0, not the nearest limit: with a 32-bit int, 3000000000
// gives 0 and 404 stays 404.
int clampStatus(int64_t code) {
    if (code > std::numeric_limits<int>::max() || code < std::numeric_limits<int>::min()) {
        return 0;
    }
    return static_cast<int>(code);
}

}  // namespace

MinXmlHttpRequest::MinXmlHttpRequest() : _request(new HttpRequest()) {
    _requestHeaders.max_load_factor(1.0f);
    if (lark::Director* director = lark::Director::getInstance()) {
        _scheduler = director->getScheduler();
    }
    if (_scheduler != nullptr) {
        // Held for the life of this object, so that stopWatch can still unschedule it in the
        // destructor.
        _scheduler->retain();
    }
}

MinXmlHttpRequest::~MinXmlHttpRequest() {
    // The set holds plain pointers without a reference, so a dying object must take itself out or
    // cancelAllInFlight would reach freed memory. stopWatch has to run before the scheduler is
    // released, since it uses it.
    forgetInFlight();
    stopWatch();
    if (_scheduler != nullptr) {
        _scheduler->release();
    }
    if (_request != nullptr) {
        _request->release();
    }
}

void MinXmlHttpRequest::open(const std::string& method, const std::string& url, bool async) {
    _url = url;
    _method = method;
    _async = async;
    // "a.json" switches to JSON; ".json" alone (5 characters) and "a.json?v=1" do not. This
    // replaces a responseType set before open, while one set afterwards stands.
    if (_url.size() > 5 && endsWith(_url, ".json")) {
        _responseType = ResponseType::kJson;
    }
    _request->setRequestType(methodCode(method));
    _request->setUrl(url);
    lark::log("[XMLHttpRequest] %s %s", lark::printableName(method).c_str(),
              lark::printableName(url).c_str());
    _readyState = kOpened;
    _status = 0;
    _aborted = false;
}

bool MinXmlHttpRequest::setRequestHeader(const std::string& name, const std::string& value) {
    // A line break would end the header line and start another the script
    // chose; a NUL would cut the line where the library reads it.
    if (name.empty() || holdsLineBreakOrNul(name) || holdsLineBreakOrNul(value)) {
        return false;
    }
    auto found = _requestHeaders.find(name);
    if (found != _requestHeaders.end()) {
        // A repeated name is joined into one header: "a" and then "b" are sent as "a,b".
        found->second += "," + value;
    } else {
        _requestHeaders.emplace(name, value);
    }
    return true;
}

void MinXmlHttpRequest::send(const std::vector<char>& body) {
    _headers.clear();
    _errorFlag = false;
    if (carriesBody(_method) && !body.empty()) {
        _request->setRequestData(body.data(), body.size());
    }
    if (!_requestHeaders.empty()) {
        std::vector<std::string> lines;
        lines.reserve(_requestHeaders.size());
        for (const auto& header : _requestHeaders) {
            lines.push_back(header.first + ": " + header.second);
        }
        _request->setHeaders(lines);
    }
    _request->setResponseCallback(
        this, static_cast<lark::network::HttpResponseSelector>(&MinXmlHttpRequest::handleResponse));
    lark::network::HttpClient::getInstance()->sendOnOwnThread(_request);
    // A plain pointer, kept only so that cancelAllInFlight can name the request to the client. The
    // null set below keeps the destructor from releasing the reference a second time.
    _inFlight = _request;
    inFlightRequests().insert(this);
    _request->release();
    _request = nullptr;
    call(Handler::kLoadStart);
    if (_timeout != 0 && _scheduler != nullptr) {
        _scheduler->scheduleUpdate(this, 0, false);
        _watching = true;
    }
}

void MinXmlHttpRequest::abort() {
    _aborted = true;
    _readyState = kUnsent;
    // A late timeout after the abort would report a request that is over.
    stopWatch();
    call(Handler::kAbort);
}

void MinXmlHttpRequest::stopWatch() {
    _elapsed = 0;
    if (_watching && _scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
    }
    _watching = false;
}

void MinXmlHttpRequest::update(float dt) {
    _elapsed += dt;
    // With a timeout of 100 and frames of 0.04 s, the sums are 40, 80 and 120 ms, so the third
    // call fires it.
    if (_elapsed * 1000.0f < static_cast<float>(_timeout)) {
        return;
    }
    // A handler may release the last reference to this object.
    retain();
    call(Handler::kTimeout);
    // Set after the handler, which still sees the earlier state. From here on handleResponse
    // ignores an answer.
    _readyState = kUnsent;
    stopWatch();
    release();
}

void MinXmlHttpRequest::forgetInFlight() {
    _inFlight = nullptr;
    inFlightRequests().erase(this);
}

void MinXmlHttpRequest::cancelAllInFlight() {
    std::unordered_set<MinXmlHttpRequest*> requests;
    // Emptied by the swap before the loop, because a cancel can destroy an object whose destructor
    // erases itself from the shared set. Erasing from the set being walked would break the
    // iteration.
    requests.swap(inFlightRequests());
    for (MinXmlHttpRequest* request : requests) {
        lark::network::HttpRequest* sent = request->_inFlight;
        request->_inFlight = nullptr;
        // Lets go of this object (the callback's target): nothing is touched
        // afterwards.
        lark::network::HttpClient::getInstance()->cancel(sent);
    }
}

void MinXmlHttpRequest::handleResponse(lark::network::HttpClient*, lark::network::HttpResponse* response) {
    forgetInFlight();
    stopWatch();
    if (_aborted || _readyState == kUnsent || response == nullptr) {
        return;
    }
    const int64_t code = response->getResponseCode();
    // Only a failure without a real HTTP status is an error. A 404 goes on below and ends in
    // onload with status 404, even if the client calls it unsuccessful.
    if (!response->isSucceed() && (code == 0 || code == -1)) {
        _errorFlag = true;
        _status = 0;
        _headers.clear();
        call(Handler::kError);
        call(Handler::kLoadEnd);
        return;
    }
    // Headers, status, state and body are all stored before the first handler runs, because
    // handlers read them through the getters.
    const std::vector<char>& head = *response->getResponseHeader();
    _headers.parse(head.data(), head.size());
    _status = clampStatus(code);
    _readyState = kDone;
    _body = *response->getResponseData();
    call(Handler::kReadyStateChange);
    call(Handler::kLoad);
    call(Handler::kLoadEnd);
}

JS::Value MinXmlHttpRequest::handler(Handler which) const {
    const JS::Value value = _handlers[static_cast<int>(which)].get();
    return value.isObject() ? value : JS::NullValue();
}

void MinXmlHttpRequest::setHandler(Handler which, JS::HandleValue function) {
    if (jsb_is_function(function)) {
        _handlers[static_cast<int>(which)].set(function);
        ScriptingCore* host = ScriptingCore::getInstance();
        // Remembers where the script set the handler; call passes this place along when it runs
        // the function.
        _handlerPlaces[static_cast<int>(which)] =
            jsb_caller_place(host != nullptr ? host->getGlobalContext() : nullptr);
    }
}

void MinXmlHttpRequest::call(Handler which) {
    const JS::Value stored = _handlers[static_cast<int>(which)].get();
    // Nothing is called when no handler is set, or when no script object is tied to this native
    // any more.
    if (!stored.isObject() || jsb_find_proxy_by_native(this) == nullptr) {
        return;
    }
    JSBHostRealm entered;
    if (!entered.ok()) {
        return;
    }
    JSContext* cx = entered.cx();
    // Rooted on its own, as the handler may replace itself or trigger a garbage collection while
    // it runs.
    JS::RootedValue function(cx, stored);
    JS::RootedValue result(cx);
    // No `this`: handlers reach the request through their own variables.
    ScriptingCore::getInstance()->callFunction(JS::UndefinedHandleValue, function,
                                               JS::HandleValueArray::empty(), &result,
                                               _handlerPlaces[static_cast<int>(which)]);
}
