// One HTTP request as a caller fills it for HttpClient: method, URL,
// headers, body, and the callback that receives the HttpResponse on the
// main thread.
//
// A request belongs to the main thread. The client copies what it sends
// when the request is handed over, so its worker threads never read the
// object nor touch its reference count; changing a request after handing
// it over changes nothing in flight.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "lark/base/Ref.h"

namespace lark {
namespace network {

class HttpClient;
class HttpResponse;

// The older callback form: a method of the target.
using HttpResponseSelector = void (Ref::*)(HttpClient* client, HttpResponse* response);
using HttpResponseCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

class HttpRequest : public Ref {
public:
    enum class Type : int {
        GET = 0,
        POST = 1,
        PUT = 2,
        DELETE = 3,
        UNKNOWN = 4,
    };

    HttpRequest();
    ~HttpRequest() override;

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // Copies `size` bytes; a null buffer clears the body.
    void setRequestData(const char* buffer, size_t size);
    const std::vector<char>& getRequestData() const { return _requestData; }
    size_t getRequestDataSize() const { return _requestData.size(); }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    // Kept for the caller; never read by the client.
    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    // Each text is a header name, ':' and the value.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

    // Retains the new target (when not null) and releases the previous one.
    void setResponseCallback(Ref* target, HttpResponseSelector selector);
    // Used instead of the target and selector when set.
    void setResponseCallback(const HttpResponseCallback& callback) { _callback = callback; }

    Ref* getTarget() const { return _target; }
    HttpResponseSelector getSelector() const { return _selector; }
    const HttpResponseCallback& getCallback() const { return _callback; }

    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

private:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _target = nullptr;
    HttpResponseSelector _selector = nullptr;
    HttpResponseCallback _callback;
    void* _userData = nullptr;
    std::vector<std::string> _headers;
};

}  // namespace network
}  // namespace lark
