// The native side of a script's XMLHttpRequest: one HTTP request in its
// lifetime, always asynchronous, carried out by HttpClient on a thread of
// its own; the response comes back on the main thread, where the object
// reads the header block, keeps status and body and calls the script's
// handlers. A per-frame update on the director's scheduler watches the
// optional timeout.
//
// Event order: success onloadstart, onreadystatechange, onload, onloadend
// (any HTTP status, 404 included); failure (no status) onloadstart,
// onerror, onloadend; timeout onloadstart, ontimeout; abort onabort. A
// response after a timeout or an abort is ignored.
//
// send hands the engine request to the HTTP client and gives it up, so a
// second open, send or setRequestHeader is refused (sent() tells). The
// request holds the object (its response target) until the response has
// been handled; a script keeping the object longer calls `retain`. When
// the script engine is released (a restart), every request still in flight
// is cancelled (cancelAllInFlight): the old game hears nothing more of it,
// and its objects go without waiting for the server.
// Main thread only.
#pragma once

#include <jsapi.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"
#include "lark/scripting/js-bindings/manual/ScriptPlace.h"
#include "lark/scripting/js-bindings/manual/network/XhrResponseHeaders.h"

namespace lark {
class Scheduler;
namespace network {
class HttpClient;
class HttpRequest;
class HttpResponse;
}  // namespace network
}  // namespace lark

class MinXmlHttpRequest : public lark::Ref {
public:
    enum class ResponseType { kText, kArrayBuffer, kJson };
    enum class Handler { kLoadStart, kAbort, kError, kLoad, kLoadEnd, kTimeout, kReadyStateChange, kCount };

    static constexpr int kUnsent = 0;
    static constexpr int kOpened = 1;
    static constexpr int kDone = 4;

    MinXmlHttpRequest();
    ~MinXmlHttpRequest() override;

    // open: stores method and url, chooses json for a url ending in
    // ".json", gives the engine request its method code and url.
    void open(const std::string& method, const std::string& url, bool async);
    // Joins a repeated name's values with ",". False (nothing stored) for
    // an empty name or a name or value holding CR, LF or NUL.
    bool setRequestHeader(const std::string& name, const std::string& value);
    // Starts the request with the body (used for POST and PUT only).
    void send(const std::vector<char>& body);
    void abort();
    // True once send has handed the request over.
    bool sent() const { return _request == nullptr; }

    // The handler property: the stored function, or null.
    JS::Value handler(Handler which) const;
    // A function replaces the stored one; anything else leaves it.
    void setHandler(Handler which, JS::HandleValue function);

    int readyState() const { return _readyState; }
    int status() const { return _status; }
    const std::string& statusText() const { return _headers.statusText(); }
    bool errorFlag() const { return _errorFlag; }
    ResponseType responseType() const { return _responseType; }
    void setResponseType(ResponseType type) { _responseType = type; }
    uint64_t timeout() const { return _timeout; }
    void setTimeout(uint64_t milliseconds) { _timeout = milliseconds; }
    bool withCredentials() const { return _withCredentials; }
    void setWithCredentials(bool value) { _withCredentials = value; }
    const std::vector<char>& body() const { return _body; }
    const XhrResponseHeaders& responseHeaders() const { return _headers; }

    // The timeout watch (scheduled by send when a timeout is set).
    void update(float dt);
    // The engine request's response target.
    void handleResponse(lark::network::HttpClient* client, lark::network::HttpResponse* response);

    // Cancels every request sent and not yet answered; called as the
    // script engine's context goes.
    static void cancelAllInFlight();

    MinXmlHttpRequest(const MinXmlHttpRequest&) = delete;
    MinXmlHttpRequest& operator=(const MinXmlHttpRequest&) = delete;

private:
    void call(Handler which);
    void stopWatch();
    // No longer in flight: answered, cancelled or destroyed.
    void forgetInFlight();

    std::string _url;
    std::string _method;
    std::vector<char> _body;
    JSBPersistentValue _handlers[static_cast<int>(Handler::kCount)];
    // Where each handler was set: the place of an error no script frame places.
    ScriptPlace _handlerPlaces[static_cast<int>(Handler::kCount)];
    int _readyState = kUnsent;
    int _status = 0;
    ResponseType _responseType = ResponseType::kText;
    uint64_t _timeout = 0;
    float _elapsed = 0;
    // Whether the timeout watch is scheduled.
    bool _watching = false;
    bool _async = false;
    lark::network::HttpRequest* _request = nullptr;
    // The request sent, while the client holds it and has not answered.
    lark::network::HttpRequest* _inFlight = nullptr;
    bool _withCredentials = true;
    bool _errorFlag = false;
    bool _aborted = false;
    XhrResponseHeaders _headers;
    std::unordered_map<std::string, std::string> _requestHeaders;
    lark::Scheduler* _scheduler = nullptr;
};
