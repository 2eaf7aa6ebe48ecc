// The downloader's back end on libcurl: one worker thread per downloader
// drives every transfer through one multi handle; results go to the main
// thread through the director's scheduler.
//
// Tasks start in creation order, never more at once than the hints allow;
// the others wait until a running one ends. Functions posted to the main
// thread check that the back end still lives before they touch it, so a
// downloader destroyed with tasks under way hears nothing more of them; the
// destructor stops the worker (waking it from its wait) and joins it. A
// worker the system refuses to start is tried again with the next task;
// a task created while it cannot start fails (ERROR_PLATFORM) on the main
// thread.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lark/network/DownloaderImpl.h"

namespace lark {

class Scheduler;

namespace network {

class DownloadTransfer;
struct DownloadOutcome;

// The back end's state of one task: its transfer while it lasts.
class DownloadTaskCurl : public IDownloadTask {
public:
    explicit DownloadTaskCurl(std::weak_ptr<DownloadTransfer> transfer) : transfer(std::move(transfer)) {}
    std::weak_ptr<DownloadTransfer> transfer;
};

class DownloaderCurl : public IDownloaderImpl {
public:
    // Main thread: takes the director's scheduler as the way back.
    explicit DownloaderCurl(const DownloaderHints& hints);
    ~DownloaderCurl() override;

    std::unique_ptr<IDownloadTask> createPlatformTask(
        const std::shared_ptr<const DownloadTask>& task) override;

    const DownloaderHints& getHints() const { return _hints; }

private:
    struct Liveness {
        bool alive = true;
    };

    // Main thread. True when the worker runs; false, with the cause, when
    // the system refuses it.
    bool startWorker(std::string* cause);
    void run();
    void servicePass();
    // Worker thread: the transfers in hand fail with the cause.
    void failEveryTransfer(const char* cause);
    void failTransfer(const std::shared_ptr<DownloadTransfer>& transfer, const char* cause);
    void admitWaiting();
    void collectFinished();
    void postProgress(const std::shared_ptr<DownloadTransfer>& transfer);
    void postFinish(const std::shared_ptr<const DownloadTask>& task, DownloadOutcome outcome);

    const DownloaderHints _hints;
    Scheduler* _scheduler;
    // Read and cleared on the main thread only.
    std::shared_ptr<Liveness> _liveness = std::make_shared<Liveness>();
    CURLM* _multi;

    std::mutex _inboxLock;
    std::deque<std::shared_ptr<DownloadTransfer>> _inbox;
    std::atomic<bool> _stopping{false};
    // Set, under the inbox lock, by a worker whose body failed and ended.
    std::atomic<bool> _workerEnded{false};

    // Worker thread only.
    std::deque<std::shared_ptr<DownloadTransfer>> _waiting;
    std::map<CURL*, std::shared_ptr<DownloadTransfer>> _running;

    std::thread _worker;
};

}  // namespace network
}  // namespace lark
