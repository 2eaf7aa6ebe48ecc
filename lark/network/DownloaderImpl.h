// The seam between the downloader and the service that transfers: the
// downloader installs the two handlers, the back end makes its own state for
// each task and calls the handlers on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lark/network/DownloadTask.h"

namespace lark {
namespace network {

class IDownloaderImpl {
public:
    // Copies received bytes that are still held in memory into the buffer
    // (whole pieces only, in order) and returns how many it copied.
    using TransferDataToBuffer = std::function<int64_t(void* buffer, int64_t length)>;
    using ProgressHandler =
        std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                           int64_t totalBytesExpected, TransferDataToBuffer& transferDataToBuffer)>;
    using FinishHandler = std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal,
                                             const std::string& errorText, std::vector<unsigned char>& data)>;

    virtual ~IDownloaderImpl() = default;

    // Starts the task (or queues it behind the running ones) and returns the
    // back end's state of it.
    virtual std::unique_ptr<IDownloadTask> createPlatformTask(
        const std::shared_ptr<const DownloadTask>& task) = 0;

    ProgressHandler progressHandler;
    FinishHandler finishHandler;
};

}  // namespace network
}  // namespace lark
