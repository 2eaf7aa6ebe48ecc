// The two transfers of voice messages over libcurl, each run to its end on
// the calling thread (a transfer thread of VoiceUtils). Only http and https
// URLs are fetched (a script's URL never reads local files), redirects
// included. A transfer that receives nothing for the idle timeout fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/ios/voice/MultipartForm.h"

namespace pelu {

struct VoiceTransferLimits {
    std::chrono::milliseconds uploadIdle{10000};
    std::chrono::milliseconds downloadIdle{60000};
    // A voice message is a minute of 1.6 KB/s AMR; anything far bigger is
    // not one and is not stored.
    uint64_t downloadCap = 16u << 20;
};

struct UploadOutcome {
    // A 2xx status.
    bool delivered = false;
    // The reply body (delivered) or why it failed.
    std::string text;
};

struct DownloadOutcome {
    enum class Result { Written, WriteFailed, TransferFailed };
    Result result = Result::TransferFailed;
    // Why the transfer failed; empty for an empty body (no error to tell).
    std::string error;
};

// Posts the form; the reply's body whatever the status.
UploadOutcome postVoiceForm(const std::string& url, const MultipartForm& form,
                            const VoiceTransferLimits& limits);

// Fetches the URL into `path` (replacing it only when the whole body of a
// 2xx reply arrived and holds at least one byte).
DownloadOutcome fetchVoiceFile(const std::string& url, const std::string& path,
                               const VoiceTransferLimits& limits);

}  // namespace pelu
