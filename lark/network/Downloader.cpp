/*
 * Checks the arguments of a new task, hands it to the curl back end and turns the back end's two
 * handlers into the public callbacks. An accepted task reports its end through finishHandler,
 * while a refused one calls onError before the create call returns and never reaches the back end.
 * The public callbacks are looked up at the time of each call, so they can be set or replaced
 * after construction.
 */
#include "lark/network/Downloader.h"

#include <utility>

#include "lark/network/DownloaderCurl.h"

namespace lark {
namespace network {

namespace {

// The transfer and the file calls read a text up to its first NUL: the URL
// would name another resource, the path another file (one that the task
// would overwrite, and leave destroyed if it failed).
bool holdsNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

}  // namespace

Downloader::Downloader() : Downloader(DownloaderHints()) {}

// The back end may start its worker before the handlers below are installed; no task can exist
// until this constructor returns, so none is missed.
Downloader::Downloader(const DownloaderHints& hints) : _impl(new DownloaderCurl(hints)) {
    // Each callback is copied before the call: a caller may destroy the
    // downloader from inside its own callback.
    _impl->progressHandler = [this](const DownloadTask& task, int64_t bytesReceived,
                                    int64_t totalBytesReceived, int64_t totalBytesExpected,
                                    IDownloaderImpl::TransferDataToBuffer&) {
        auto callback = onProgress;
        if (callback) callback(task, bytesReceived, totalBytesReceived, totalBytesExpected);
    };
    _impl->finishHandler = [this](const DownloadTask& task, int errorCode, int errorCodeInternal,
                                  const std::string& errorText, std::vector<unsigned char>& data) {
        // The error code is tested first, so a failed file task goes to onError. After that an
        // empty target path is enough to mark a data task, because createDownloadFileTask refuses
        // empty paths.
        if (errorCode != DownloadTask::ERROR_NONE) {
            auto callback = onError;
            if (callback) callback(task, errorCode, errorCodeInternal, errorText);
        } else if (!task.targetPath.empty()) {
            auto callback = onFileTaskDone;
            if (callback) callback(task);
        } else {
            auto callback = onDataTaskDone;
            if (callback) callback(task, data);
        }
    };
}

// Defined here because the header only declares IDownloaderImpl, and deleting it through the
// unique_ptr needs the complete type.
Downloader::~Downloader() = default;

std::shared_ptr<const DownloadTask> Downloader::createDownloadDataTask(const std::string& srcUrl,
                                                                       const std::string& identifier) {
    auto task = std::make_shared<DownloadTask>();
    // Filled in before the checks, so that onError can tell which URL and identifier were refused.
    task->sourceUrl = srcUrl;
    task->taskId = identifier;
    if (srcUrl.empty()) return refuse(std::move(task), "URL or is empty.");
    if (holdsNul(srcUrl)) return refuse(std::move(task), "URL holds a NUL byte.");
    task->platformTask = _impl->createPlatformTask(task);
    return task;
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier) {
    auto task = std::make_shared<DownloadTask>();
    task->sourceUrl = srcUrl;
    task->targetPath = storagePath;
    task->taskId = identifier;
    if (srcUrl.empty() || storagePath.empty())
        return refuse(std::move(task), "URL or storage path is empty.");
    if (holdsNul(srcUrl) || holdsNul(storagePath))
        return refuse(std::move(task), "URL or storage path holds a NUL byte.");
    // The platform task refers to its transfer weakly; the back end's own queues keep the transfer
    // alive.
    task->platformTask = _impl->createPlatformTask(task);
    return task;
}

// Owns the task until the callback has returned, and touches no member afterwards, since the
// callback may destroy the downloader.
std::shared_ptr<const DownloadTask> Downloader::refuse(std::shared_ptr<DownloadTask> task, const char* text) {
    auto callback = onError;
    if (callback) callback(*task, DownloadTask::ERROR_BAD_PARAMS, 0, text);
    return nullptr;
}

}  // namespace network
}  // namespace lark
