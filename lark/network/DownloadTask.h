// One download as the caller sees it, the settings a downloader starts
// with, and the handle that the downloader's back end keeps in the task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lark {
namespace network {

// The back end's own state of one task; only the back end looks inside.
class IDownloadTask {
public:
    virtual ~IDownloadTask() = default;
};

struct DownloaderHints {
    // Tasks transferring at once; the others wait in creation order.
    uint32_t countOfMaxProcessingTasks = 6;
    // Seconds a connection may take to open or a reply may stay silent.
    uint32_t timeoutInSeconds = 45;
    // The partial file of a file task is its target path with this suffix;
    // a later task for the same target continues from it.
    std::string tempFileNameSuffix = ".tmp";
};

// Handed out as a shared pointer to a constant task: the caller and the
// back end share it until its last callback has run.
class DownloadTask {
public:
    static constexpr int ERROR_NONE = 0;
    static constexpr int ERROR_BAD_PARAMS = -1;
    static constexpr int ERROR_FILE_OPERATION = -2;
    static constexpr int ERROR_PLATFORM = -3;

    DownloadTask() = default;
    virtual ~DownloadTask() = default;
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

    std::string taskId;
    std::string sourceUrl;
    // Empty for a data task.
    std::string targetPath;

    std::unique_ptr<IDownloadTask> platformTask;
};

}  // namespace network
}  // namespace lark
