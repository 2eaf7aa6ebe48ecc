// SocketThreadHelper: the companion of one SocketManager connection. It runs
// the worker thread and carries the two lists between the threads:
//
//   events  worker -> main: opened, a received frame, closed. A per-frame
//           update on the main thread takes the whole list and hands each
//           event to the manager, in order.
//   sends   main -> worker: finished frame bytes, written into the socket by
//           the worker on its next pass.
//
// Only bytes cross threads: the worker never makes or destroys an engine
// object (a received frame becomes a MessageIn on the main thread). Each
// list has its own mutex, held only to append or to take the whole list,
// never both at once. Both directions are bounded: the worker stops reading
// while undelivered frames exceed kMaxPendingReceiveBytes (the peer is then
// slowed by TCP itself), and the manager drops the connection when unsent
// frames would exceed kMaxPendingSendBytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/net/WakePipe.h"
#include "lark/base/Ref.h"

class GameSocket;

namespace lark {

class Scheduler;

namespace zarel {

class SocketManager;

struct FreeDeleter {
    void operator()(uint8_t* block) const { std::free(block); }
};
// A frame's bytes in a block from the C heap, as a MessageIn adopts them.
using FrameBlock = std::unique_ptr<uint8_t, FreeDeleter>;

struct SocketEvent {
    enum Kind : int32_t { kOpened = 1, kMessage = 2, kError = 3, kClosed = 4 };
    int32_t kind;
    FrameBlock frame;
    int32_t length = 0;
};

class SocketThreadHelper : public Ref {
public:
    static constexpr int64_t kMaxPendingReceiveBytes = 1 << 20;
    static constexpr int64_t kMaxPendingSendBytes = 1 << 20;

    // Schedules update() on the scheduler (retained) at priority 0.
    explicit SocketThreadHelper(Scheduler* scheduler);
    // Stops delivery, waits for a worker still running, discards what was
    // not delivered.
    ~SocketThreadHelper() override;

    // Main thread, before start(); not retained (the manager owns this).
    void setManager(SocketManager* manager) { _manager = manager; }
    SocketManager* getManager() const { return _manager; }

    // Starts the worker thread running run().
    void start();
    // The worker: connect, then receive passes and send drains until the
    // stop flag is raised or the connection ends, then the closed event.
    void run();
    // Main thread, every frame: delivers every event appended so far.
    void update(float dt);

    // Main thread. Unschedules update(); events not delivered yet never are,
    // even when this is called from inside a delivery.
    void stopDelivery();
    // Any thread: ends the worker loop at its next check and wakes it.
    void requestStop();
    bool stopRequested() const { return _stop.load(); }
    // Main thread: waits for the worker to end.
    void join();
    bool workerEnded() const { return _workerEnded.load(); }

    // Worker side.
    void appendEvents(std::vector<SocketEvent>& events);
    void appendEvent(int32_t kind);
    // Whether frames of `taking` more bytes, taken but not yet appended,
    // would reach the bound with those already waiting for delivery.
    bool receiveFull(int64_t taking) const {
        return _pendingReceiveBytes.load() + taking >= kMaxPendingReceiveBytes;
    }
    bool receivePaused() const { return receiveFull(0); }
    // Moves the frames appended by the main thread to the worker's own queue
    // and writes as many as the socket takes (SocketManager::doSend).
    void drainSendQueue();
    bool hasUnsentFrames() const { return !_unsent.empty(); }
    // Waits at most sleepMilliseconds for the socket or a wake-up.
    void waitForWork(GameSocket* socket, int32_t sleepMilliseconds);
    int wakeDescriptor() const { return _wake.readDescriptor(); }

    // Main side: false, with nothing queued, when the bytes would pass the
    // bound.
    bool appendSend(std::vector<uint8_t> frame);

    SocketThreadHelper(const SocketThreadHelper&) = delete;
    SocketThreadHelper& operator=(const SocketThreadHelper&) = delete;

private:
    Scheduler* _scheduler;
    SocketManager* _manager = nullptr;

    std::mutex _eventLock;
    std::vector<SocketEvent> _events;
    // Main thread only: the events being delivered, kept between frames so
    // that taking the list allocates nothing.
    std::vector<SocketEvent> _taken;
    std::mutex _sendLock;
    std::vector<std::vector<uint8_t>> _sends;
    // Worker only: frames taken from _sends that the socket could not take
    // yet.
    std::deque<std::vector<uint8_t>> _unsent;

    std::atomic<int64_t> _pendingReceiveBytes{0};
    std::atomic<int64_t> _pendingSendBytes{0};
    std::atomic<bool> _stop{false};
    std::atomic<bool> _workerEnded{false};
    bool _delivering = true;

    WakePipe _wake;
    std::thread _worker;
};

}  // namespace zarel
}  // namespace lark
