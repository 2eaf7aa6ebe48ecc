#include "app/net/SocketThreadHelper.h"

#include <poll.h>

#include <cerrno>

#include "app/net/GameSocket.h"
#include "app/net/SocketManager.h"
#include "lark/base/Log.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ThreadStart.h"

namespace lark {
namespace zarel {

SocketThreadHelper::SocketThreadHelper(Scheduler* scheduler) : _scheduler(scheduler) {
    _scheduler->retain();
    _scheduler->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
}

SocketThreadHelper::~SocketThreadHelper() {
    stopDelivery();
    requestStop();
    join();
    _scheduler->release();
}

void SocketThreadHelper::start() {
    std::string cause;
    if (!lark::ThreadStart::start(
            _worker, "SocketManager", [this] { run(); },
            // A connection whose thread's work throws (an allocation
            // failure) ends as one the server closed: status 3. The main
            // thread drops its socket once it has joined this thread.
            [this](const char*) {
                _manager->onClosed();
                _workerEnded.store(true);
            },
            &cause)) {
        // Ends as a connection that could not be made: status 3 in the next
        // frame.
        lark::log("SocketManager: cannot start the connection's thread: %s", cause.c_str());
        _manager->onClosed();
        _workerEnded.store(true);
    }
}

void SocketThreadHelper::run() {
    _manager->connect();
    while (!_stop.load()) {
        if (_manager->receive()) break;
        drainSendQueue();
    }
    _manager->onClosed();
    _workerEnded.store(true);
}

void SocketThreadHelper::update(float) {
    if (!_delivering) return;
    {
        std::lock_guard<std::mutex> guard(_eventLock);
        if (_events.empty()) return;
        _taken.swap(_events);
    }
    int64_t bytes = 0;
    for (const SocketEvent& event : _taken) bytes += event.length;
    const bool wasPaused = receivePaused();
    _pendingReceiveBytes.fetch_sub(bytes);
    if (wasPaused) _wake.wake();

    // A callback may close the connection or drop the last reference to the
    // manager (and so to this companion): both stay alive until the walk
    // ends, and a close stops it.
    retain();
    for (SocketEvent& event : _taken) {
        if (!_delivering || _manager == nullptr) break;
        SocketManager* manager = _manager;
        manager->retain();
        manager->onUIThreadReceiveMessage(event);
        manager->release();
    }
    _taken.clear();
    release();
}

void SocketThreadHelper::stopDelivery() {
    _delivering = false;
    _scheduler->unscheduleUpdate(this);
}

void SocketThreadHelper::requestStop() {
    _stop.store(true);
    _wake.wake();
}

void SocketThreadHelper::join() {
    if (_worker.joinable()) _worker.join();
}

void SocketThreadHelper::appendEvents(std::vector<SocketEvent>& events) {
    if (events.empty()) return;
    int64_t bytes = 0;
    for (const SocketEvent& event : events) bytes += event.length;
    _pendingReceiveBytes.fetch_add(bytes);
    std::lock_guard<std::mutex> guard(_eventLock);
    for (SocketEvent& event : events) _events.push_back(std::move(event));
    events.clear();
}

void SocketThreadHelper::appendEvent(int32_t kind) {
    std::lock_guard<std::mutex> guard(_eventLock);
    _events.push_back(SocketEvent{kind, nullptr, 0});
}

bool SocketThreadHelper::appendSend(std::vector<uint8_t> frame) {
    const auto size = static_cast<int64_t>(frame.size());
    if (_pendingSendBytes.fetch_add(size) + size > kMaxPendingSendBytes) {
        _pendingSendBytes.fetch_sub(size);
        return false;
    }
    bool first;
    {
        std::lock_guard<std::mutex> guard(_sendLock);
        first = _sends.empty();
        _sends.push_back(std::move(frame));
    }
    // Frames appended behind others ride on the wake-up the first one gave:
    // the worker takes the whole list at once.
    if (first) _wake.wake();
    return true;
}

void SocketThreadHelper::drainSendQueue() {
    {
        std::lock_guard<std::mutex> guard(_sendLock);
        for (auto& frame : _sends) _unsent.push_back(std::move(frame));
        _sends.clear();
    }
    while (!_unsent.empty() && _manager->doSend(_unsent.front())) {
        _pendingSendBytes.fetch_sub(static_cast<int64_t>(_unsent.front().size()));
        _unsent.pop_front();
    }
}

void SocketThreadHelper::waitForWork(GameSocket* socket, int32_t sleepMilliseconds) {
    if (sleepMilliseconds < 1) return;
    pollfd descriptors[2] = {{_wake.readDescriptor(), POLLIN, 0}, {-1, 0, 0}};
    if (socket != nullptr && socket->isValid()) {
        if (!receivePaused()) descriptors[1].events |= POLLIN;
        if (socket->pendingSendBytes() > 0) descriptors[1].events |= POLLOUT;
        // Left out while there is nothing to wait for on it: a hung-up
        // socket would otherwise end every wait at once.
        if (descriptors[1].events != 0) descriptors[1].fd = socket->descriptor();
    }
    if (::poll(descriptors, 2, sleepMilliseconds) > 0 && (descriptors[0].revents & POLLIN) != 0)
        _wake.drain();
}

}  // namespace zarel
}  // namespace lark
