/*
 * Runs one HTTP upload or download with libcurl and blocks until it has ended. Both start from
 * voiceRequest, which sets the options they share, and then add their own body handling. An upload
 * collects the reply in memory, while a download streams it through VoiceDownloadSink into a
 * ReplacingFile. Failures come back in the outcome structs, sorted by curl code, HTTP status and
 * the sink's flags. Calls share no state apart from libcurl's one-time initialisation, so several
 * threads can transfer at once.
 */
#include "app/ios/voice/VoiceTransfers.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/ios/voice/ReplacingFile.h"
#include "lark/base/CaughtWork.h"
#include "lark/base/Log.h"

namespace pelu {

namespace {

// Lets each early return below release its handle without a cleanup call.
struct VoiceCurlCloser {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct VoiceHeaderListCloser {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using VoiceCurl = std::unique_ptr<CURL, VoiceCurlCloser>;
using VoiceHeaderList = std::unique_ptr<curl_slist, VoiceHeaderListCloser>;

// Gives a null handle when libcurl cannot be initialised or has no handle to give; callers test
// for that before setting options.
VoiceCurl voiceRequest(const std::string& url, std::chrono::milliseconds idle) {
    // A local static is initialised once even when two transfer threads arrive together. A failure
    // is remembered too, and every later request then fails.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    VoiceCurl handle(initialised ? curl_easy_init() : nullptr);
    if (!handle) {
        return handle;
    }
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps libcurl from using signals for its timeouts, which would be unsound with transfers on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const long idleMs = static_cast<long>(idle.count());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, idleMs);
    // Idle, not total: a slow reply that keeps coming is not cut off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The option counts whole seconds, so the value is rounded up: 1500 ms gives 2499 / 1000 = 2.
    // At least 1 is passed because 0 would switch the check off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (idleMs + 999) / 1000));
    return handle;
}

// A callback that throws (an allocation failure) ends the transfer, which
// then fails with libcurl's write error.
size_t collectVoiceReply(char* data, size_t size, size_t count, void* into) {
    return lark::callbackCaught(
        size_t{0},
        [data, size, count, into] {
            static_cast<std::string*>(into)->append(data, size * count);
            return size * count;
        },
        [](const char* cause) { lark::log("VoiceUtils: receiving a reply failed: %s", cause); });
}

// What storeVoiceBytes needs during a download and what it leaves for fetchVoiceFile. The file is
// borrowed from the ReplacingFile. The two flags exist because libcurl reports a stop by the
// callback as the same write error whatever the reason.
struct VoiceDownloadSink {
    FILE* file = nullptr;
    uint64_t received = 0;
    uint64_t cap = 0;
    bool overCap = false;
    bool writeFailed = false;
};

size_t storeVoiceBytes(char* data, size_t size, size_t count, void* sinkPointer) {
    auto* sink = static_cast<VoiceDownloadSink*>(sinkPointer);
    return lark::callbackCaught(
        size_t{0},
        [data, size, count, sink]() -> size_t {
            const size_t bytes = size * count;
            // Checked before writing, so the file never grows past the cap: with a cap of 10 and 8
            // received, a chunk of 3 is refused whole. This also covers replies that declare no
            // length.
            if (sink->received + bytes > sink->cap) {
                sink->overCap = true;
                return 0;
            }
            // A destination that could not be opened shows up here, at the first chunk of the
            // body.
            if (sink->file == nullptr || fwrite(data, 1, bytes, sink->file) != bytes) {
                sink->writeFailed = true;
                return 0;
            }
            sink->received += bytes;
            return bytes;
        },
        [sink](const char*) { sink->writeFailed = true; });
}

long voiceStatus(CURL* curl) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace

UploadOutcome postVoiceForm(const std::string& url, const MultipartForm& form,
                            const VoiceTransferLimits& limits) {
    UploadOutcome outcome;
    VoiceCurl handle = voiceRequest(url, limits.uploadIdle);
    if (!handle) {
        outcome.text = "cannot make a request";
        return outcome;
    }
    CURL* curl = handle.get();
    VoiceHeaderList headers(curl_slist_append(nullptr, ("Content-Type: " + form.contentType()).c_str()));
    // A server that never answers "100 Continue" would hold the body back.
    curl_slist_append(headers.get(), "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so the form must stay alive and unchanged until
    // the transfer ends. The explicit size below lets the body hold zero bytes, as audio does.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.body.size()));
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectVoiceReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    const CURLcode code = curl_easy_perform(curl);
    // Only transport failures end here. A 404 or 500 still counts as CURLE_OK and is sorted out by
    // its status below.
    if (code != CURLE_OK) {
        outcome.text = curl_easy_strerror(code);
        return outcome;
    }
    const long status = voiceStatus(curl);
    outcome.delivered = status >= 200 && status < 300;
    outcome.text = outcome.delivered ? reply : "HTTP status " + std::to_string(status);
    return outcome;
}

DownloadOutcome fetchVoiceFile(const std::string& url, const std::string& path,
                               const VoiceTransferLimits& limits) {
    DownloadOutcome outcome;
    VoiceCurl handle = voiceRequest(url, limits.downloadIdle);
    if (!handle) {
        outcome.error = "cannot make a request";
        return outcome;
    }
    CURL* curl = handle.get();
    ReplacingFile output(path);
    VoiceDownloadSink sink;
    sink.file = output.file();
    sink.cap = limits.downloadCap;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, storeVoiceBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // A declared length over the cap fails before any byte is taken.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.downloadCap));
    // Statuses of 400 and above fail the transfer, so an error page is not stored as a voice file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    const CURLcode code = curl_easy_perform(curl);
    // The sink's flags are looked at before the curl code, which would only say that writing
    // failed.
    if (sink.writeFailed) {
        outcome.result = DownloadOutcome::Result::WriteFailed;
        return outcome;
    }
    if (sink.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        outcome.error = "voice file over " + std::to_string(limits.downloadCap) + " bytes";
        return outcome;
    }
    if (code != CURLE_OK) {
        const long status = voiceStatus(curl);
        outcome.error = code == CURLE_HTTP_RETURNED_ERROR ? "HTTP status " + std::to_string(status)
                                                          : std::string(curl_easy_strerror(code));
        return outcome;
    }
    const long status = voiceStatus(curl);
    // Catches what passes the option above without being a success, such as a 304.
    if (status < 200 || status >= 300) {
        outcome.error = "HTTP status " + std::to_string(status);
        return outcome;
    }
    // The result stays TransferFailed with an empty error, which tells the caller that the body
    // was empty.
    if (sink.received == 0) {
        return outcome;
    }
    // The one place that commits; each return above leaves the ReplacingFile uncommitted.
    outcome.result =
        output.commit() ? DownloadOutcome::Result::Written : DownloadOutcome::Result::WriteFailed;
    return outcome;
}

}  // namespace pelu
