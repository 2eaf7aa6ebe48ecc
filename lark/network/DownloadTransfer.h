// One task's transfer on the downloader's worker thread: the libcurl handle,
// where the body goes (memory, or the task's partial file), whether the
// transfer continues a partial file, and the outcome once libcurl is done.
//
// A partial file is continued only together with the validator of the reply
// that began it (DownloadValidator), asked for with "If-Range"; a partial
// file without one is downloaded again from the start.
//
// The progress record is shared with the main thread, which reads the
// counters (and, for a data task, may take the pieces held in memory)
// whenever the worker has asked for a report. A report is asked for only
// when the previous one has been read, so a fast transfer cannot fill the
// main thread's queue.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lark/network/DownloadReplyHeaders.h"
#include "lark/network/DownloadTask.h"
#include "lark/network/DownloadValidator.h"

namespace lark {
namespace network {

struct DownloadProgress {
    // Copies whole pieces, in order, while they fit; removes them and
    // returns the bytes copied.
    int64_t transferDataToBuffer(void* buffer, int64_t length);

    std::mutex lock;
    std::deque<std::vector<unsigned char>> pieces;
    // Data task: bytes held in pieces. File task: bytes since the last report.
    int64_t bytesReceived = 0;
    int64_t totalBytesReceived = 0;
    int64_t totalBytesExpected = -1;
    bool reportPending = false;
};

struct DownloadOutcome {
    int code = DownloadTask::ERROR_NONE;
    int internalCode = 0;
    std::string text;
    std::vector<unsigned char> data;
};

class DownloadTransfer {
public:
    // The largest body a data task keeps in memory.
    static constexpr int64_t kMaxDataBytes = int64_t(256) << 20;
    // Header bytes a reply (its redirects included) may take.
    static constexpr size_t kMaxHeaderBytes = size_t(1) << 20;

    // filePath: where a file task's file goes (empty for a data task);
    // timeoutSeconds: 0 takes the platform's default of 60 s.
    DownloadTransfer(std::shared_ptr<const DownloadTask> task, std::string filePath,
                     const DownloaderHints& hints);
    // A transfer ended early keeps its partial file (a later task continues
    // from it) unless its name was private.
    ~DownloadTransfer();

    DownloadTransfer(const DownloadTransfer&) = delete;
    DownloadTransfer& operator=(const DownloadTransfer&) = delete;

    const std::shared_ptr<const DownloadTask>& task() const { return _task; }
    const std::shared_ptr<DownloadProgress>& progress() const { return _progress; }
    bool isFileTask() const { return _isFileTask; }

    // Called on the worker when a report is due.
    std::function<void()> onReportDue;

    // False while another transfer of this process writes the same partial
    // file; true once this one holds it (until it is destroyed).
    bool claimPartialFile();
    // The handle to add to the multi handle; null with the reason in
    // *failure when the transfer cannot begin.
    CURL* start(DownloadOutcome* failure);
    // The outcome once libcurl has ended the transfer with `result`.
    DownloadOutcome finish(CURLcode result);

private:
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    size_t receiveHeaderLine(const char* data, size_t length);
    // A callback threw (an allocation failure): the transfer fails with it.
    void failThrown(const char* cause);

    size_t receive(const char* data, size_t length);
    void askToContinue(int64_t offset);
    bool beginBody();
    bool openPartialFile(bool append);
    void dropPartialFile();
    void noteProgress(size_t length);
    void fail(int code, int internalCode, std::string text);
    void failFile(const char* what);
    void finishFile(DownloadOutcome* outcome);
    void closeFile();
    long responseCode() const;

    std::shared_ptr<const DownloadTask> _task;
    std::shared_ptr<DownloadProgress> _progress = std::make_shared<DownloadProgress>();
    const std::string _url;
    const std::string _filePath;
    const bool _isFileTask;
    std::string _partialPath;
    bool _partialIsPrivate = false;
    bool _partialClaimed = false;
    std::string _claimedPath;
    long _timeoutSeconds;

    CURL* _handle = nullptr;
    char _errorText[CURL_ERROR_SIZE] = {};
    DownloadReplyHeaders _headers;
    FILE* _file = nullptr;
    int64_t _resumeOffset = 0;
    // The partial file's validator, when the transfer continues it.
    DownloadValidator _validator;
    curl_slist* _requestHeaders = nullptr;
    bool _bodyStarted = false;
    bool _httpFailed = false;
    // Set when the transfer was stopped for a reason of ours.
    DownloadOutcome _failure;
    bool _failed = false;
};

}  // namespace network
}  // namespace lark
