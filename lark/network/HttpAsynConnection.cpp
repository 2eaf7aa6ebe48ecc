/*
 * Carries out one HTTP request at a time on a curl handle that the caller supplies, and leaves the
 * outcome in members. startRequest sets the options and blocks in curl_easy_perform, during which
 * the static callbacks pass header lines and body pieces to the receive methods. A transfer that
 * breaks off ends in _connError, while a complete reply with a status outside 200 to 299 sets
 * _responseError and keeps its headers and body. A callback that stops the transfer on a limit or
 * an exception records the cause in _limitError, which is reported in place of curl's own message.
 */
#include "lark/network/HttpAsynConnection.h"

#include <strings.h>

#include <fstream>
#include <iterator>

#include "lark/base/CaughtWork.h"
#include "lark/base/InjectedFailure.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/network/CurlSetup.h"
#include "lark/network/HttpSharedStore.h"
#include "lark/network/HttpStatusText.h"

namespace lark {
namespace network {

namespace {

constexpr const char* kBadStatus = "Bad HTTP Response Code";

// Three bytes form 24 bits that are read as four 6-bit indexes: "Man" is 0x4D616E, which gives 19,
// 22, 5 and 46, so "TWFu".
std::string base64Encode(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned value = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                               static_cast<unsigned char>(bytes[i + 2]);
        text += kAlphabet[(value >> 18) & 63];
        text += kAlphabet[(value >> 12) & 63];
        text += kAlphabet[(value >> 6) & 63];
        text += kAlphabet[value & 63];
    }
    // One or two bytes are left over and padding fills the group to four characters: "M" becomes
    // "TQ==" and "Ma" becomes "TWE=". A length divisible by three adds nothing.
    if (i < bytes.size()) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        text += kAlphabet[(value >> 18) & 63];
        text += kAlphabet[(value >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

// libcurl's TLS back end reads anchors in PEM; a DER certificate is wrapped.
std::string asPem(const std::string& certificate) {
    // The marker is ten characters long and must stand at the very start; other content is encoded
    // as it is, without a check that it is a certificate.
    if (certificate.compare(0, 10, "-----BEGIN") == 0) return certificate;
    const std::string encoded = base64Encode(certificate);
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    // PEM text is broken into lines of 64 characters; 100 characters give one line of 64 and one
    // of 36.
    for (size_t at = 0; at < encoded.size(); at += 64) pem += encoded.substr(at, 64) + "\n";
    return pem + "-----END CERTIFICATE-----\n";
}

}  // namespace

// The comma operator obtains the shared store first, then makes the handle and keeps only that.
// The handle may be null, which startRequest reports as a failure.
HttpConnectionHandle::HttpConnectionHandle() : _handle((HttpSharedStore::get(), curl_easy_init())) {}

HttpConnectionHandle::~HttpConnectionHandle() {
    if (_handle != nullptr) curl_easy_cleanup(_handle);
}

// An empty description is replaced, so _connError is never empty after a failure. _finish means
// that the request is over, not that it succeeded.
void HttpAsynConnection::fail(const std::string& description) {
    _connError = description.empty() ? std::string("The request failed") : description;
    _finish = true;
}

bool HttpAsynConnection::configureTrust(CURL* handle) {
    // The peer and the host name are checked with or without a certificate file; the file only
    // changes which anchors count.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (_sslFile.empty()) return true;
    std::ifstream in(_sslFile, std::ios::binary);
    const std::string certificate((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without the end-of-file bit.
    if (!in.good() && !in.eof()) {
        fail("The certificate file " + _sslFile + " cannot be read");
        return false;
    }
    // Without this test an empty file would be wrapped into a certificate block with no content.
    if (certificate.empty()) {
        fail("The certificate file " + _sslFile + " cannot be read");
        return false;
    }
    const std::string pem = asPem(certificate);
    // The text is local to this method and gone before the transfer starts, so curl has to take
    // its own copy.
    curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    // The certificate is the only anchor: no system directory beside it.
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    return true;
}

void HttpAsynConnection::startRequest(const HttpPlatformRequest& request,
                                      HttpConnectionHandle& connectionHandle) {
    CURL* handle = connectionHandle.get();
    _finish = false;
    _responseData.clear();
    _getDataTime = 0;
    _responseError.clear();
    _connError.clear();
    _headerParser.clear();
    _limitError.clear();
    if (handle == nullptr) {
        fail("No HTTP connection could be made");
        return;
    }

    // A reset forgets the cookie-file list without freeing it: clear it
    // first (the shared cookies stay).
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, nullptr);
    // Drops the previous request's options, such as its method, body and deadline, while open
    // connections stay with the handle for reuse.
    curl_easy_reset(handle);
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    applyWebTransferLimits(handle, request.timeoutSeconds);
    // The deadline bounds the whole transfer, in seconds; zero or less sets none here.
    if (request.deadlineSeconds > 0) curl_easy_setopt(handle, CURLOPT_TIMEOUT, request.deadlineSeconds);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HttpAsynConnection::onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HttpAsynConnection::onData);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    if (request.cancelled != nullptr) {
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &HttpAsynConnection::onProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancelled));
        // curl leaves the progress function uncalled unless this option is turned off. The flag is
        // read throughout the transfer, so it must outlive this call.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }
    if (!configureTrust(handle)) return;

    CURLSH* share = HttpSharedStore::get().share();
    // Attached before the cookie lines below are added, so that they go to the shared cookies and
    // not to a set of the handle's own.
    if (share != nullptr) curl_easy_setopt(handle, CURLOPT_SHARE, share);
    // An empty file name switches the cookie engine on and reads nothing.
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
    for (const std::string& line : request.cookies)
        curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str());

    if (request.method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
    } else {
        // This changes only the method word; a PUT with a body still gets its bytes from the post
        // fields below.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.hasBody) {
        // The explicit size lets the body contain NUL bytes. curl keeps only a pointer to the
        // data, so the request must stay unchanged until the transfer ends.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    } else if (request.method == "POST") {
        // Without a size and data, curl would ask its read callback for the body, which by default
        // reads standard input.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
    }

    // The caller's headers only: libcurl's own content type and expectation
    // are switched off unless the caller sets them.
    curl_slist* headers = nullptr;
    bool ownContentType = false;
    bool ownExpect = false;
    for (const auto& field : request.headers) {
        // Header names ignore case, so a caller's "content-type" also counts as its own.
        ownContentType = ownContentType || strcasecmp(field.first.c_str(), "Content-Type") == 0;
        ownExpect = ownExpect || strcasecmp(field.first.c_str(), "Expect") == 0;
        // "Name:" would remove the header; "Name;" sends it empty.
        const std::string line = field.second.empty() ? field.first + ";" : field.first + ":" + field.second;
        headers = curl_slist_append(headers, line.c_str());
    }
    if (!ownContentType) headers = curl_slist_append(headers, "Content-Type:");
    if (!ownExpect) headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);

    // Blocks until the transfer ends; the header, body and progress callbacks run inside this call
    // on the same thread.
    const CURLcode result = curl_easy_perform(handle);
    // curl uses the list without copying it, so it can be freed only once the transfer is over.
    curl_slist_free_all(headers);

    // Done before the result is checked, so cookies that arrived before a failure can still be
    // read.
    readCookies(handle);
    if (result != CURLE_OK) {
        // When a callback refuses data, curl reports only a general write error; _limitError holds
        // the actual reason.
        if (!_limitError.empty()) {
            fail(_limitError);
        } else {
            fail(errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(curl_easy_strerror(result)));
        }
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
        return;
    }
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);

    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    _responseCode = code;
    _statusString = httpStatusText(code);
    _responseHeader = _headerParser.fields();
    // A 404, for example, is a completed transfer: the code, headers and body are kept and
    // _connError stays empty.
    if (code < 200 || code > 299) _responseError = kBadStatus;
    _finish = true;
}

// Copies each line, because the list belongs to this call and is freed at its end. The lines have
// the form that CURLOPT_COOKIELIST accepts, so they can be passed in with a later request.
void HttpAsynConnection::readCookies(CURL* handle) {
    _cookieLines.clear();
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &cookies) != CURLE_OK) return;
    for (curl_slist* entry = cookies; entry != nullptr; entry = entry->next)
        _cookieLines.emplace_back(entry->data);
    curl_slist_free_all(cookies);
}

// A callback that throws stops the transfer (0 bytes taken), and the
// request fails with the cause.
size_t HttpAsynConnection::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* connection = static_cast<HttpAsynConnection*>(self);
    return callbackCaught(
        size_t{0},
        [connection, data, size, count] {
            InjectedFailure::at("HttpClient.header");
            return connection->receiveHeaderLine(data, size * count);
        },
        [connection](const char* cause) { connection->_limitError = cause; });
}

// A non-zero result makes curl abort the transfer. No cause is recorded here, so a cancelled
// request fails with curl's own message.
int HttpAsynConnection::onProgress(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return callbackCaught(
        1, [cancelled] { return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0; },
        [](const char*) {});
}

size_t HttpAsynConnection::onData(char* data, size_t size, size_t count, void* self) {
    auto* connection = static_cast<HttpAsynConnection*>(self);
    return callbackCaught(
        size_t{0},
        [connection, data, size, count] {
            InjectedFailure::at("HttpClient.body");
            return connection->receiveData(data, size * count);
        },
        [connection](const char* cause) { connection->_limitError = cause; });
}

size_t HttpAsynConnection::receiveHeaderLine(const char* data, size_t length) {
    // Returning 0 for a line that has bytes tells curl to stop, so a refused header ends the
    // request before more is read.
    if (!_headerParser.addLine(data, length)) {
        _limitError = _headerParser.refusal() == HttpResponseHeaderParser::Refusal::CONFLICTING_CONTENT_LENGTH
                          ? std::string("The response has conflicting Content-Length fields")
                          : "The response header fields exceed " + std::to_string(kMaxHeaderBytes) + " bytes";
        log("HttpAsynConnection: %s: %s", printableName(_srcURL).c_str(), _limitError.c_str());
        return 0;
    }
    // A later response (after an interim answer or a redirect) starts a
    // fresh body.
    if (_headerParser.startedResponse()) _responseData.clear();
    return length;
}

size_t HttpAsynConnection::receiveData(const char* data, size_t length) {
    // Tested before the piece is stored, so the body never grows past the limit. With 10 bytes of
    // room left, a piece of 10 is taken, and one of 11 stops the transfer with none of it stored.
    if (_responseData.size() + length > kMaxBodyBytes) {
        _limitError = "The response body exceeds " + std::to_string(kMaxBodyBytes) + " bytes";
        log("HttpAsynConnection: %s: %s", printableName(_srcURL).c_str(), _limitError.c_str());
        return 0;
    }
    _responseData.insert(_responseData.end(), data, data + length);
    // Counts accepted pieces, not bytes or time. A later response within the same request clears
    // the body but not this count.
    ++_getDataTime;
    return length;
}

}  // namespace network
}  // namespace lark
