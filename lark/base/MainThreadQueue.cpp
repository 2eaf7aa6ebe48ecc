/*
 * Holds one borrowed scheduler pointer behind a mutex and passes each posted function to whichever
 * scheduler is installed at that moment.
 */
#include "lark/base/MainThreadQueue.h"

#include <mutex>
#include <utility>

#include "lark/base/Log.h"
#include "lark/base/Scheduler.h"

namespace lark {

namespace {

struct InstalledScheduler {
    std::mutex mutex;
    Scheduler* scheduler = nullptr;
};

InstalledScheduler& installed() {
    static InstalledScheduler instance;
    return instance;
}

}  // namespace

void MainThreadQueue::setScheduler(Scheduler* scheduler) {
    InstalledScheduler& slot = installed();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.scheduler = scheduler;
}

Scheduler* MainThreadQueue::getScheduler() {
    InstalledScheduler& slot = installed();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // The lock covers only this read; nothing here keeps the scheduler installed once the pointer
    // is returned.
    return slot.scheduler;
}

bool MainThreadQueue::post(std::function<void()> function, const char* poster) {
    InstalledScheduler& slot = installed();
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        if (slot.scheduler != nullptr) {
            // Runs with the slot's mutex held, and that mutex is not recursive, so this call must
            // not come back into MainThreadQueue on the same thread.
            slot.scheduler->performFunctionInMainThread(std::move(function));
            return true;
        }
    }
    // Logged outside the lock: the log forwarder may take locks of its own.
    log("%s: no main-thread scheduler is installed; the result is dropped", poster);
    return false;
}

}  // namespace lark
