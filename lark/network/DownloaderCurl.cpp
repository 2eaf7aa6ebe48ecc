#include "lark/network/DownloaderCurl.h"

#include <mutex>
#include <utility>

#include "lark/base/CaughtWork.h"
#include "lark/base/InjectedFailure.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ThreadStart.h"
#include "lark/network/CurlSetup.h"
#include "lark/network/DownloadTransfer.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"

namespace lark {
namespace network {

namespace {

// Where a file task's file goes: an absolute path as given, a local file
// URL's path, anything else below the writable directory. Empty when the
// text names no local file.
std::string resolveTargetPath(const std::string& targetPath) {
    if (targetPath[0] == '/') return targetPath;
    static const std::string kFileScheme = "file://";
    if (targetPath.compare(0, kFileScheme.size(), kFileScheme) == 0) {
        const std::string path = targetPath.substr(kFileScheme.size());
        return !path.empty() && path[0] == '/' ? path : std::string();
    }
    return FileUtils::getInstance()->getWritablePath() + targetPath;
}

}  // namespace

DownloaderCurl::DownloaderCurl(const DownloaderHints& hints)
    : _hints(hints), _scheduler(Director::getInstance()->getScheduler()) {
    initCurlOnce();
    _scheduler->retain();
    _multi = curl_multi_init();
    // Refused now, it is tried again with the next task.
    startWorker(nullptr);
}

DownloaderCurl::~DownloaderCurl() {
    _liveness->alive = false;
    _stopping = true;
    curl_multi_wakeup(_multi);
    if (_worker.joinable()) _worker.join();
    curl_multi_cleanup(_multi);
    _scheduler->release();
}

std::unique_ptr<IDownloadTask> DownloaderCurl::createPlatformTask(
    const std::shared_ptr<const DownloadTask>& task) {
    const std::string filePath =
        task->targetPath.empty() ? std::string() : resolveTargetPath(task->targetPath);
    auto transfer = std::make_shared<DownloadTransfer>(task, filePath, _hints);
    std::weak_ptr<DownloadTransfer> weak = transfer;
    std::string cause;
    auto failUnstarted = [this, &task, &cause] {
        postFinish(task, {DownloadTask::ERROR_PLATFORM,
                          CURLE_FAILED_INIT,
                          "cannot start the download thread: " + cause,
                          {}});
    };
    if (!startWorker(&cause)) {
        failUnstarted();
        return std::unique_ptr<IDownloadTask>(new DownloadTaskCurl(weak));
    }
    transfer->onReportDue = [this, weak] {
        if (auto alive = weak.lock()) postProgress(alive);
    };
    bool workerEnded = false;
    {
        std::lock_guard<std::mutex> guard(_inboxLock);
        _inbox.push_back(transfer);
        workerEnded = _workerEnded.load();
    }
    // A worker that failed since it was checked took nothing of this task:
    // another one takes it.
    if (workerEnded && !startWorker(&cause)) {
        {
            std::lock_guard<std::mutex> guard(_inboxLock);
            _inbox.clear();
        }
        failUnstarted();
    }
    curl_multi_wakeup(_multi);
    return std::unique_ptr<IDownloadTask>(new DownloadTaskCurl(weak));
}

bool DownloaderCurl::startWorker(std::string* cause) {
    if (_worker.joinable()) {
        if (!_workerEnded.load()) return true;
        // It failed and ended: a new one takes the next tasks.
        _worker.join();
        _workerEnded = false;
    }
    return ThreadStart::start(
        _worker, "Downloader", [this] { run(); },
        // The worker's body threw outside its passes: the tasks it had
        // fail, and the next task starts another worker.
        [this](const char* thrown) {
            failEveryTransfer(thrown);
            // Marked ended with the inbox taken, under its lock: a task
            // queued later finds the mark and starts another worker.
            std::deque<std::shared_ptr<DownloadTransfer>> late;
            {
                std::lock_guard<std::mutex> guard(_inboxLock);
                late.swap(_inbox);
                _workerEnded = true;
            }
            for (auto& transfer : late) failTransfer(transfer, thrown);
        },
        cause);
}

void DownloaderCurl::run() {
    while (!_stopping) {
        // A pass that throws (an allocation failure) fails the transfers it
        // had in hand; the worker goes on with the next tasks.
        runCaught(
            "Downloader: a pass over the transfers", [this] { servicePass(); },
            [this](const char* cause) { failEveryTransfer(cause); });
    }
    // Transfers stopped here keep their partial files for a later task.
    for (auto& running : _running) curl_multi_remove_handle(_multi, running.first);
    _running.clear();
    _waiting.clear();
    std::lock_guard<std::mutex> guard(_inboxLock);
    _inbox.clear();
}

void DownloaderCurl::servicePass() {
    {
        std::lock_guard<std::mutex> guard(_inboxLock);
        while (!_inbox.empty()) {
            _waiting.push_back(std::move(_inbox.front()));
            _inbox.pop_front();
        }
    }
    if (!_waiting.empty()) InjectedFailure::at("Downloader.pass");
    admitWaiting();
    int stillRunning = 0;
    curl_multi_perform(_multi, &stillRunning);
    collectFinished();
    if (_stopping) return;
    // Wakes for sockets, libcurl's own timers, a new task or the stop.
    curl_multi_poll(_multi, nullptr, 0, 1000, nullptr);
}

void DownloaderCurl::failEveryTransfer(const char* cause) {
    for (auto& running : _running) {
        curl_multi_remove_handle(_multi, running.first);
        failTransfer(running.second, cause);
    }
    _running.clear();
    for (auto& waiting : _waiting) failTransfer(waiting, cause);
    _waiting.clear();
}

void DownloaderCurl::failTransfer(const std::shared_ptr<DownloadTransfer>& transfer, const char* cause) {
    runCaught("Downloader: reporting a failed transfer", [this, cause, &transfer] {
        postFinish(transfer->task(), {DownloadTask::ERROR_PLATFORM,
                                      CURLE_OUT_OF_MEMORY,
                                      std::string("the download failed: ") + cause,
                                      {}});
    });
}

void DownloaderCurl::admitWaiting() {
    // A hint of 0 would leave every task waiting for ever.
    const size_t limit = _hints.countOfMaxProcessingTasks > 0 ? _hints.countOfMaxProcessingTasks : 1;
    for (auto next = _waiting.begin(); _running.size() < limit && next != _waiting.end();) {
        // A task whose partial file is being written waits for that task;
        // those behind it may go first.
        if (!(*next)->claimPartialFile()) {
            ++next;
            continue;
        }
        std::shared_ptr<DownloadTransfer> transfer = std::move(*next);
        next = _waiting.erase(next);
        DownloadOutcome failure;
        CURL* handle = transfer->start(&failure);
        if (handle == nullptr || curl_multi_add_handle(_multi, handle) != CURLM_OK) {
            if (handle != nullptr) {
                failure = {DownloadTask::ERROR_PLATFORM,
                           CURLE_FAILED_INIT,
                           curl_easy_strerror(CURLE_FAILED_INIT),
                           {}};
            }
            postFinish(transfer->task(), std::move(failure));
            continue;
        }
        _running.emplace(handle, std::move(transfer));
    }
}

void DownloaderCurl::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(_multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* handle = message->easy_handle;
        const CURLcode result = message->data.result;
        auto found = _running.find(handle);
        if (found == _running.end()) continue;
        std::shared_ptr<DownloadTransfer> transfer = std::move(found->second);
        _running.erase(found);
        curl_multi_remove_handle(_multi, handle);
        postFinish(transfer->task(), transfer->finish(result));
    }
    admitWaiting();
}

void DownloaderCurl::postProgress(const std::shared_ptr<DownloadTransfer>& transfer) {
    std::shared_ptr<const DownloadTask> task = transfer->task();
    std::shared_ptr<DownloadProgress> progress = transfer->progress();
    const bool isFileTask = transfer->isFileTask();
    std::shared_ptr<Liveness> liveness = _liveness;
    _scheduler->performFunctionInMainThread([this, liveness, task, progress, isFileTask] {
        if (!liveness->alive) return;
        int64_t received, total, expected;
        {
            std::lock_guard<std::mutex> guard(progress->lock);
            received = progress->bytesReceived;
            total = progress->totalBytesReceived;
            expected = progress->totalBytesExpected;
            progress->reportPending = false;
            if (isFileTask) progress->bytesReceived = 0;
        }
        TransferDataToBuffer transferData;
        if (!isFileTask) {
            transferData = [progress](void* buffer, int64_t length) {
                return progress->transferDataToBuffer(buffer, length);
            };
        }
        auto handler = progressHandler;
        if (handler) handler(*task, received, total, expected, transferData);
    });
}

void DownloaderCurl::postFinish(const std::shared_ptr<const DownloadTask>& task, DownloadOutcome outcome) {
    std::shared_ptr<Liveness> liveness = _liveness;
    auto shared = std::make_shared<DownloadOutcome>(std::move(outcome));
    _scheduler->performFunctionInMainThread([this, liveness, task, shared] {
        if (!liveness->alive) return;
        if (shared->code != DownloadTask::ERROR_NONE) {
            log("Downloader: %s failed (%d, %d): %s", printableName(task->sourceUrl).c_str(), shared->code,
                shared->internalCode, shared->text.c_str());
        }
        auto handler = finishHandler;
        if (handler) handler(*task, shared->code, shared->internalCode, shared->text, shared->data);
    });
}

}  // namespace network
}  // namespace lark
