/*
 * Makes one HTTP GET with libcurl on a thread of its own and hands the outcome to the main thread.
 * The constructor starts the thread, where perform runs the transfer; the curl callbacks fill a
 * Transfer on that thread's stack, and perform turns its flags into ok or an error text. The reply
 * function then posts the result to MainThreadQueue. The cancelled flag is the state both threads
 * share: the destructor sets it, and the progress callback, reply and the posted function read it.
 * It is held by shared_ptr because a posted function can outlive the request.
 */
#include "lark/network/SocketIOHandshakeRequest.h"

#include <curl/curl.h>

#include <utility>

#include "lark/base/CaughtWork.h"
#include "lark/base/InjectedFailure.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/ThreadStart.h"
#include "lark/network/CurlSetup.h"
#include "lark/network/HttpResponseHeaderParser.h"

namespace lark {
namespace network {

namespace {

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kTransferTimeoutSeconds = 30;

struct Transfer {
    std::string body;
    bool tooLong = false;
    HttpResponseHeaderParser head{SocketIOHandshakeRequest::kMaxHeadBytes};
    bool headRefused = false;
    // A callback threw, which ended the transfer; the cause, when it could
    // be kept.
    bool threw = false;
    std::string thrownCause;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

void keepThrown(Transfer* transfer, const char* cause) {
    // Set before the copy, which can itself fail for lack of memory: the transfer then still
    // counts as failed, with an empty cause.
    transfer->threw = true;
    transfer->thrownCause = cause;
}

// Each callback that throws ends the transfer (0 bytes taken), which then
// fails with the cause.
size_t readHeadLine(char* bytes, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    return callbackCaught(
        size_t{0},
        [transfer, bytes, size, count]() -> size_t {
            InjectedFailure::at("SocketIO.header");
            const size_t length = size * count;
            if (!transfer->head.addLine(bytes, length)) {
                transfer->headRefused = true;
                return 0;  // ends the transfer
            }
            return length;
        },
        [transfer](const char* cause) { keepThrown(transfer, cause); });
}

size_t collectBody(char* bytes, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    return callbackCaught(
        size_t{0},
        [transfer, bytes, size, count]() -> size_t {
            const size_t length = size * count;
            // Checked before appending, so body never grows past the limit: with 65,000 bytes
            // held, a chunk of 1,000 would make 66,000, more than 65,536, and none of it is kept.
            // Returning fewer bytes than were offered makes curl stop with a write error.
            if (transfer->body.size() + length > SocketIOHandshakeRequest::kMaxBodyBytes) {
                transfer->tooLong = true;
                return 0;  // ends the transfer
            }
            transfer->body.append(bytes, length);
            return length;
        },
        [transfer](const char* cause) { keepThrown(transfer, cause); });
}

// curl aborts the transfer on a non-zero result, so a cancelled request stops here, and so does
// one whose check threw.
int checkCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return callbackCaught(
        1, [user] { return *static_cast<Transfer*>(user)->cancelled ? 1 : 0; }, [](const char*) {});
}

// Runs on the request's thread.
void perform(const std::string& url, Transfer* transfer, bool* ok, std::string* error) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        *error = "cannot start an HTTP transfer";
        return;
    }
    // Starts empty because curl may fail without writing a text; curl_easy_strerror supplies one
    // then.
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    restrictToWeb(curl);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, readHeadLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer);
    // Progress callbacks are off by default in curl; without this line checkCancelled would not
    // run and the destructor could wait out the whole transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    // The callbacks' own flags come before curl's result: when a callback ends the transfer, curl
    // reports just a generic write error. The status is tested last because curl counts a 404
    // reply as CURLE_OK.
    if (transfer->threw) {
        *error = "reading the handshake reply failed: " + transfer->thrownCause;
    } else if (transfer->headRefused) {
        *error = transfer->head.refusal() == HttpResponseHeaderParser::Refusal::CONFLICTING_CONTENT_LENGTH
                     ? std::string("handshake reply with conflicting Content-Length fields")
                     : "handshake reply header fields longer than " +
                           std::to_string(SocketIOHandshakeRequest::kMaxHeadBytes) + " bytes";
    } else if (transfer->tooLong) {
        *error = "handshake reply longer than " + std::to_string(SocketIOHandshakeRequest::kMaxBodyBytes) +
                 " bytes";
    } else if (result != CURLE_OK) {
        *error = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
    } else if (status < 200 || status > 299) {
        *error = "HTTP status " + std::to_string(status);
    } else {
        *ok = true;
    }
}

}  // namespace

SocketIOHandshakeRequest::SocketIOHandshakeRequest(const std::string& url, Callback callback)
    : _cancelled(std::make_shared<std::atomic<bool>>(false)) {
    initCurlOnce();
    auto reply = [callback = std::move(callback), cancelled = _cancelled](bool ok, std::string body,
                                                                          std::string error) {
        if (*cancelled) return;
        MainThreadQueue::post(
            [callback, cancelled, ok, body = std::move(body), error = std::move(error)]() {
                // Tested again because the request may be deleted between the post and this run.
                if (!*cancelled) callback(ok, body, error);
            },
            "SocketIO handshake");
    };
    std::string cause;
    const bool started = ThreadStart::start(
        _thread, "SocketIO",
        [url, reply, cancelled = _cancelled]() {
            Transfer transfer;
            transfer.cancelled = cancelled;
            bool ok = false;
            std::string error;
            perform(url, &transfer, &ok, &error);
            reply(ok, std::move(transfer.body), std::move(error));
        },
        // Failed like a handshake that found no server.
        [reply](const char* thrown) { reply(false, std::string(), thrown); }, &cause);
    if (!started) {
        // Failed like a handshake that found no server, and as late.
        reply(false, std::string(), "cannot start a thread for the handshake: " + cause);
    }
}

SocketIOHandshakeRequest::~SocketIOHandshakeRequest() {
    *_cancelled = true;
    // The flag must be set first: join would otherwise wait for the transfer to end by itself, up
    // to its timeout of 30 seconds. A thread that did not start is not joinable, and joining it
    // would throw.
    if (_thread.joinable()) _thread.join();
}

}  // namespace network
}  // namespace lark
