// One HTTP request carried out through libcurl, the stand-in for the
// platform's URL connection: it collects the status, the header fields and
// the body of the last response (after redirects), and tells a connection
// that failed from an answer with a bad HTTP status.
//
// Server trust: the peer's certificate chain and host name are always
// verified. Without a certificate file the system's anchors decide; with
// one, that certificate is the only trusted anchor, and a file that cannot
// be read fails the request rather than trusting anything else.
//
// Hostile servers cannot grow memory without bound: the header fields of a
// response and its body are capped, redirects are limited in number and to
// http and https, and a request ends when no byte arrives for the timeout
// or when its deadline has passed, however slowly bytes still arrive.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lark/network/HttpResponseHeaderParser.h"

namespace lark {
namespace network {

// What the client hands to the connection: a checked request.
struct HttpPlatformRequest {
    std::string method;  // "GET", "POST", "PUT" or "DELETE"
    std::string url;
    HttpHeaderFields headers;  // sent in order, values verbatim
    bool hasBody = false;
    std::vector<char> body;
    // Seconds to connect, and seconds without a byte before giving up.
    long timeoutSeconds = 30;
    // Seconds the whole request may take; 0 for no limit.
    long deadlineSeconds = 0;
    // Cookie-file lines stored in the shared cookie store before sending.
    std::vector<std::string> cookies;
    // When given, the transfer stops at its next progress check once it is
    // true; it must outlive the request.
    const std::atomic<bool>* cancelled = nullptr;
};

// The libcurl handle of one thread. The connections it keeps open serve
// the thread's next request.
class HttpConnectionHandle {
public:
    HttpConnectionHandle();
    ~HttpConnectionHandle();
    CURL* get() const { return _handle; }

    HttpConnectionHandle(const HttpConnectionHandle&) = delete;
    HttpConnectionHandle& operator=(const HttpConnectionHandle&) = delete;

private:
    CURL* _handle;
};

class HttpAsynConnection {
public:
    static constexpr size_t kMaxHeaderBytes = 256 * 1024;
    static constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;

    explicit HttpAsynConnection(const std::string& srcURL) : _srcURL(srcURL) {}

    // Full path of the certificate to trust alone (DER or PEM); empty for
    // the system's anchors.
    void setSslFile(const std::string& path) { _sslFile = path; }

    // Carries the request out on the calling thread and returns once it has
    // finished, through the calling thread's handle.
    void startRequest(const HttpPlatformRequest& request, HttpConnectionHandle& connectionHandle);

    bool isFinished() const { return _finish; }
    const std::string& getSrcURL() const { return _srcURL; }

    int64_t getResponseCode() const { return _responseCode; }
    const std::string& getStatusString() const { return _statusString; }
    // The last response's fields in arrival order; repeated names joined
    // with ", " into the first.
    const HttpHeaderFields& getResponseHeader() const { return _responseHeader; }
    const std::vector<char>& getResponseData() const { return _responseData; }
    // Moves the body out, leaving none: a caller done with the connection
    // need not copy a body of up to the size bound.
    std::vector<char> takeResponseData() { return std::move(_responseData); }
    int64_t getDataTime() const { return _getDataTime; }

    // Set when the status is outside 200..299 ("Bad HTTP Response Code").
    bool hasResponseError() const { return !_responseError.empty(); }
    const std::string& getResponseError() const { return _responseError; }
    // Set when the connection itself failed; the description.
    bool hasConnError() const { return !_connError.empty(); }
    const std::string& getConnError() const { return _connError; }

    // The shared cookie store's records after the request, as cookie-file
    // lines.
    const std::vector<std::string>& getCookieLines() const { return _cookieLines; }

    HttpAsynConnection(const HttpAsynConnection&) = delete;
    HttpAsynConnection& operator=(const HttpAsynConnection&) = delete;

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onData(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    size_t receiveHeaderLine(const char* data, size_t length);
    size_t receiveData(const char* data, size_t length);
    bool configureTrust(CURL* handle);
    void readCookies(CURL* handle);
    void fail(const std::string& description);

    std::string _srcURL;
    std::string _sslFile;
    bool _finish = false;
    int64_t _responseCode = 0;
    std::string _statusString;
    HttpHeaderFields _responseHeader;
    std::vector<char> _responseData;
    int64_t _getDataTime = 0;
    std::string _responseError;
    std::string _connError;
    std::vector<std::string> _cookieLines;

    HttpResponseHeaderParser _headerParser{kMaxHeaderBytes};
    std::string _limitError;
};

}  // namespace network
}  // namespace lark
