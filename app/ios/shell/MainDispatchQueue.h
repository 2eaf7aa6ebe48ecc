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
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "lark/platform/standin/RunLoop.h"

namespace pelu {

class MainDispatchQueue : public lark::standin::RunLoopSource {
public:
    using Block = std::function<void()>;
    // Time since an arbitrary start.
    using Clock = std::function<std::chrono::nanoseconds()>;

    static MainDispatchQueue& main();

    // Any thread.
    void async(Block block);
    void after(std::chrono::nanoseconds delay, Block block);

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

    struct Entry {
        std::chrono::nanoseconds due;
        uint64_t serial;
        Block block;
    };

    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
    uint64_t _nextSerial = 1;
    Clock _clock;
};

}  // namespace pelu
