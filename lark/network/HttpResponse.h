// The answer to one HttpRequest, handed to the request's callback on the
// main thread. It keeps its request alive from construction to destruction.
//
// succeeded is false only when no HTTP answer arrived (no route, timeout,
// refused request, broken reply); an HTTP error status still succeeds and
// callers tell it by the response code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/Ref.h"

namespace lark {
namespace network {

class HttpRequest;

class HttpResponse : public Ref {
public:
    // Retains the request (when not null).
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _request; }

    bool isSucceed() const { return _succeeded; }
    void setSucceed(bool succeeded) { _succeeded = succeeded; }

    std::vector<char>* getResponseData() { return &_responseData; }
    void setResponseData(const std::vector<char>& data) { _responseData = data; }

    // The status line and the header lines, '\n'-separated, no terminator.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    void setResponseHeader(const std::vector<char>& header) { _responseHeader = header; }

    // The HTTP status, or -1 when the request failed before any answer.
    int64_t getResponseCode() const { return _responseCode; }
    void setResponseCode(int64_t code) { _responseCode = code; }

    const std::string& getErrorBuffer() const { return _errorText; }
    void setErrorBuffer(const std::string& text) { _errorText = text; }

    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

private:
    HttpRequest* _request;
    bool _succeeded = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    int64_t _responseCode = -1;
    std::string _errorText;
};

}  // namespace network
}  // namespace lark
