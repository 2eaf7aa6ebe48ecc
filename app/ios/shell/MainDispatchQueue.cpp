#include "app/ios/shell/MainDispatchQueue.h"

#include <algorithm>
#include <utility>

namespace pelu {

namespace {

std::chrono::nanoseconds steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

MainDispatchQueue& MainDispatchQueue::main() {
    static MainDispatchQueue queue;
    return queue;
}

void MainDispatchQueue::async(Block block) {
    after(std::chrono::nanoseconds(0), std::move(block));
}

void MainDispatchQueue::after(std::chrono::nanoseconds delay, Block block) {
    if (!block) {
        return;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    const std::chrono::nanoseconds current = currentLocked();
    const std::chrono::nanoseconds due = delay.count() > 0 ? current + delay : current;
    if (due > current) {
        _earliestDelayedDue = std::min(_earliestDelayedDue, due);
    }
    pushLocked(due, std::move(block), nullptr);
}

std::chrono::nanoseconds MainDispatchQueue::currentLocked() const {
    return _clock ? _clock() : steadyNow();
}

void MainDispatchQueue::pushLocked(std::chrono::nanoseconds due, Block block,
                                   std::unique_ptr<DispatchBatch> batch) {
    _entries.push_back(Entry{due, _nextSerial++, std::move(block), std::move(batch)});
    // Whatever comes after the open batch closes it: an item raised later
    // must run after this entry.
    _openBatch = nullptr;
}

DispatchBatch* MainDispatchQueue::joinableBatchLocked(const void* kind) const {
    if (_openBatch == nullptr || _openBatchKind != kind) {
        return nullptr;
    }
    // A delayed block that came due after the batch was queued runs before
    // an item raised now, so the item cannot join the batch that runs
    // before it. The usual case has no delayed block and reads no clock.
    if (_earliestDelayedDue != kNever && _earliestDelayedDue <= currentLocked()) {
        return nullptr;
    }
    return _openBatch;
}

void MainDispatchQueue::openBatchLocked(std::unique_ptr<DispatchBatch> batch, const void* kind) {
    DispatchBatch* opened = batch.get();
    pushLocked(currentLocked(), nullptr, std::move(batch));
    _openBatch = opened;
    _openBatchKind = kind;
}

std::size_t MainDispatchQueue::drain() {
    std::vector<Entry> ready;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_entries.empty()) {
            return 0;
        }
        // A batch taken to run takes no more items.
        _openBatch = nullptr;
        const std::chrono::nanoseconds current = currentLocked();
        const auto isDue = [current](const Entry& entry) { return entry.due <= current; };
        if (std::all_of(_entries.begin(), _entries.end(), isDue)) {
            // The usual case (blocks queued for now): all of them run, taken
            // whole instead of partitioned and moved one by one.
            ready.swap(_entries);
            _earliestDelayedDue = kNever;
        } else {
            auto notDue = std::stable_partition(_entries.begin(), _entries.end(), isDue);
            ready.assign(std::make_move_iterator(_entries.begin()), std::make_move_iterator(notDue));
            _entries.erase(_entries.begin(), notDue);
            _earliestDelayedDue = kNever;
            for (const Entry& entry : _entries) {
                _earliestDelayedDue = std::min(_earliestDelayedDue, entry.due);
            }
        }
    }
    const auto earlier = [](const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.serial < b.serial;
    };
    // Blocks queued for now come in order already.
    if (!std::is_sorted(ready.begin(), ready.end(), earlier)) {
        std::sort(ready.begin(), ready.end(), earlier);
    }
    for (Entry& entry : ready) {
        if (entry.batch) {
            entry.batch->run();
        } else {
            entry.block();
        }
    }
    return ready.size();
}

std::size_t MainDispatchQueue::pendingCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _entries.size();
}

void MainDispatchQueue::discardAll() {
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        dropped.swap(_entries);
        _openBatch = nullptr;
        _earliestDelayedDue = kNever;
    }
    // The blocks die outside the lock: what they hold may queue again.
}

void MainDispatchQueue::setClock(Clock clock) {
    std::lock_guard<std::mutex> lock(_mutex);
    _clock = std::move(clock);
}

std::chrono::nanoseconds MainDispatchQueue::now() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return currentLocked();
}

}  // namespace pelu
