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
    const std::chrono::nanoseconds current = _clock ? _clock() : steadyNow();
    const std::chrono::nanoseconds due = delay.count() > 0 ? current + delay : current;
    _entries.push_back(Entry{due, _nextSerial++, std::move(block)});
}

std::size_t MainDispatchQueue::drain() {
    std::vector<Entry> ready;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_entries.empty()) {
            return 0;
        }
        const std::chrono::nanoseconds current = _clock ? _clock() : steadyNow();
        const auto isDue = [current](const Entry& entry) { return entry.due <= current; };
        if (std::all_of(_entries.begin(), _entries.end(), isDue)) {
            // The usual case (blocks queued for now): all of them run, taken
            // whole instead of partitioned and moved one by one.
            ready.swap(_entries);
        } else {
            auto notDue = std::stable_partition(_entries.begin(), _entries.end(), isDue);
            ready.assign(std::make_move_iterator(_entries.begin()), std::make_move_iterator(notDue));
            _entries.erase(_entries.begin(), notDue);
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
        entry.block();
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
    }
    // The blocks die outside the lock: what they hold may queue again.
}

void MainDispatchQueue::setClock(Clock clock) {
    std::lock_guard<std::mutex> lock(_mutex);
    _clock = std::move(clock);
}

std::chrono::nanoseconds MainDispatchQueue::now() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _clock ? _clock() : steadyNow();
}

}  // namespace pelu
