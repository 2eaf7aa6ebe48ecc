// The main dispatch queue (stand-in for the platform's): blocks queued from
// any thread run on the main thread, in the order they were queued; a
// delayed block runs once its time has come on the queue's clock.
//
// The queue is a source of the main run loop, so it is drained every turn,
// also while the director's animation is stopped (the application in the
// background still hears from its services). Tests drain it themselves and
// may replace the clock to step delays. Blocks queued while the queue
// drains run at the next drain, so a block that queues another cannot keep
// one drain going for ever.
//
// Work raised in bursts (the bridge's notifications) can be queued as items
// of a batch: an item joins the batch that is the last thing queued, so a
// burst costs one queued block instead of one each, and every item still
// runs where a block of its own would have run among the other blocks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "lark/platform/standin/RunLoop.h"

namespace pelu {

// Items a queued batch runs together, in the order they joined.
class DispatchBatch {
public:
    virtual ~DispatchBatch() = default;
    // Main thread, once.
    virtual void run() = 0;
};

class MainDispatchQueue : public lark::standin::RunLoopSource {
public:
    using Block = std::function<void()>;
    // Time since an arbitrary start.
    using Clock = std::function<std::chrono::nanoseconds()>;

    static MainDispatchQueue& main();

    // Any thread.
    void async(Block block);
    void after(std::chrono::nanoseconds delay, Block block);
    // Any thread. Calls add(batch) with the Batch queued last, when it is
    // the last block queued, has not begun and no delayed block has come
    // due since it was queued; otherwise with a new Batch queued now. `add`
    // runs under the queue's lock: it only stores its item.
    template <typename Batch, typename Add>
    void asyncInBatch(Add&& add);

    // Main thread: runs the blocks that are due, in due time then queueing
    // order. Returns how many ran.
    std::size_t drain();
    void poll() override { drain(); }

    std::size_t pendingCount() const;
    // Forgets every queued block (tests, and the end of the process).
    void discardAll();

    // Null restores the steady clock.
    void setClock(Clock clock);
    std::chrono::nanoseconds now() const;

private:
    MainDispatchQueue() = default;

    // A block, or a batch in its place.
    struct Entry {
        std::chrono::nanoseconds due;
        uint64_t serial;
        Block block;
        std::unique_ptr<DispatchBatch> batch;
    };

    template <typename Batch>
    static const void* batchKind() {
        static const char kind = 0;
        return &kind;
    }

    // Under the lock.
    std::chrono::nanoseconds currentLocked() const;
    void pushLocked(std::chrono::nanoseconds due, Block block, std::unique_ptr<DispatchBatch> batch);
    DispatchBatch* joinableBatchLocked(const void* kind) const;
    void openBatchLocked(std::unique_ptr<DispatchBatch> batch, const void* kind);

    static constexpr std::chrono::nanoseconds kNever = std::chrono::nanoseconds::max();

    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
    uint64_t _nextSerial = 1;
    Clock _clock;
    // The batch that is the last entry and may still take items (null once
    // anything else is queued or a drain has taken it), and its kind.
    DispatchBatch* _openBatch = nullptr;
    const void* _openBatchKind = nullptr;
    // The earliest due time of the pending delayed blocks (kNever: none).
    std::chrono::nanoseconds _earliestDelayedDue = kNever;
};

template <typename Batch, typename Add>
void MainDispatchQueue::asyncInBatch(Add&& add) {
    std::lock_guard<std::mutex> lock(_mutex);
    DispatchBatch* batch = joinableBatchLocked(batchKind<Batch>());
    if (batch == nullptr) {
        auto fresh = std::make_unique<Batch>();
        batch = fresh.get();
        openBatchLocked(std::move(fresh), batchKind<Batch>());
    }
    add(static_cast<Batch&>(*batch));
}

}  // namespace pelu
