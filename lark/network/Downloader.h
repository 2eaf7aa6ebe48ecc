// Downloads URLs into memory (data tasks) or into files (file tasks).
//
// Every callback runs on the main thread, from the director's scheduler:
// progress calls while bytes arrive, then exactly one of done or error per
// task. A file task writes into its target path followed by the hints' temp
// suffix and moves that file onto the target only when the whole body has
// arrived; a task cut short leaves the partial file (with the validator of
// the reply it came from beside it), and the next task for the same target
// asks the server for the rest, unless the server's file has changed since.
// Destroying the downloader stops its transfers at once; their callbacks
// never run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lark/network/DownloadTask.h"

namespace lark {
namespace network {

class IDownloaderImpl;

class Downloader {
public:
    Downloader();
    explicit Downloader(const DownloaderHints& hints);
    ~Downloader();

    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Null (after onError with ERROR_BAD_PARAMS, called before returning)
    // when the URL is empty or holds a NUL byte.
    std::shared_ptr<const DownloadTask> createDownloadDataTask(const std::string& srcUrl,
                                                               const std::string& identifier = "");
    // Null (after onError with ERROR_BAD_PARAMS) when the URL or the path is
    // empty or holds a NUL byte. A relative path is taken below the writable
    // directory.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "");

    std::function<void(const DownloadTask& task, std::vector<unsigned char>& data)> onDataTaskDone;
    std::function<void(const DownloadTask& task)> onFileTaskDone;
    // For a data task, bytesReceived is what it holds in memory so far; for
    // a file task, what arrived since the previous call.
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onProgress;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal,
                       const std::string& errorText)>
        onError;

private:
    std::shared_ptr<const DownloadTask> refuse(std::shared_ptr<DownloadTask> task, const char* text);

    std::unique_ptr<IDownloaderImpl> _impl;
};

}  // namespace network
}  // namespace lark
