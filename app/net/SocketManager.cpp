/*
 * Runs a connection across two threads. On the main thread, create starts a worker, send turns a
 * message into frame bytes and queues them, and close stops the worker and joins it. The worker
 * connects, then alternates receive passes with doSend until the connection ends or a stop is
 * requested. What it sees comes back as queued events, which onUIThreadReceiveMessage turns into
 * delegate calls. Both threads share the atomic state; the socket passes to the main thread
 * through the join.
 */
#include "app/net/SocketManager.h"

#include "app/net/GameSocket.h"
#include "app/net/MessageIn.h"
#include "app/net/MessageOut.h"
#include "lark/base/InjectedFailure.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"

namespace lark {
namespace zarel {

SocketManager::SocketManager(Scheduler* scheduler)
    : _scheduler(scheduler != nullptr ? scheduler : Director::getInstance()->getScheduler()) {
    _scheduler->retain();
    lark::log("#start a socketmanager");
}

SocketManager* SocketManager::createSocketManager() {
    return new SocketManager();
}

SocketManager::~SocketManager() {
    // Dropped before close(), which would otherwise report status 3 from inside the destructor.
    _delegate.reset();
    close();
    if (_companion != nullptr) _companion->release();
    _scheduler->release();
}

void SocketManager::create(const std::string& ip, int32_t port) {
    if (_companion != nullptr) {
        close();
        _companion->release();
        _companion = nullptr;
    }
    _ip = ip;
    _port = port;
    lark::log("[SocketManager::create] _ip: %s, _port: %d", lark::printableName(_ip).c_str(), _port);
    _socket.reset();
    _companion = new SocketThreadHelper(_scheduler);
    // Set before the worker starts, because connect() can only move the state to open from
    // connecting.
    _state.store(kConnecting);
    _companion->setManager(this);
    _companion->start();
}

void SocketManager::setCallback(CallbackImpl::StatusFunction status, CallbackImpl::MessageFunction message) {
    _delegate = std::make_shared<CallbackImpl>(std::move(status), std::move(message));
}

MessageOut* SocketManager::getMessageOut(int32_t code) {
    return MessageOut::createForSend(code);
}

bool SocketManager::send(MessageOut* message) {
    if (message == nullptr) return false;
    const int32_t code = message->getCode();
    // The state turns closed only when the closed event is delivered, so the two companion checks
    // cover a worker that has ended, or was told to stop, before that.
    if (_state.load() != kOpen || _companion == nullptr || _companion->workerEnded() ||
        _companion->stopRequested()) {
        lark::log("SocketManager::send: not connected; message %d dropped", code);
        consumeMessageForSend(message, nullptr);
        return false;
    }
    std::vector<uint8_t> frame;
    if (!consumeMessageForSend(message, &frame)) return false;
    // With 1048500 bytes waiting, a frame of 100 would make 1048600, above the bound of 1048576,
    // and is refused. The stop then ends the worker, whose closed event brings status 3.
    if (!_companion->appendSend(std::move(frame))) {
        lark::log("#send queue full (%lld bytes waiting): the server is not reading; connection dropped",
                  static_cast<long long>(SocketThreadHelper::kMaxPendingSendBytes));
        _companion->requestStop();
        return false;
    }
    return true;
}

int32_t SocketManager::getReadyState() const {
    // A connection that ended by itself is closed already while its status 3
    // is still on its way to the main thread.
    if (_companion != nullptr && _companion->workerEnded()) return kClosed;
    return _state.load();
}

void SocketManager::endConnection() {
    // Stored first so that a connect still in progress cannot move the state to open. The socket
    // is dropped after the join, as the worker may use it until then.
    _state.store(kClosed);
    if (_companion != nullptr) {
        _companion->requestStop();
        _companion->join();
    }
    if (_socket) _socket->drop();
}

void SocketManager::close() {
    // Discards events still queued, including a closed one, so status 3 is not reported a second
    // time.
    if (_companion != nullptr) _companion->stopDelivery();
    // Closed already, by an earlier close or by the connection's own end,
    // which reported its status 3.
    if (_state.load() == kClosed) return;
    endConnection();
    // The local copy keeps the delegate alive if its callback replaces it.
    std::shared_ptr<Delegate> delegate = _delegate;
    if (delegate) delegate->onClose(this);
}

void SocketManager::connect() {
    auto socket = std::make_unique<GameSocket>();
    const bool connected =
        socket->connect(_ip.c_str(), _port, kConnectTimeoutSeconds, false, _companion->wakeDescriptor());
    _socket = std::move(socket);
    int32_t connecting = kConnecting;
    // close() may have moved the state on meanwhile; it wins.
    if (connected && _state.compare_exchange_strong(connecting, kOpen)) {
        _companion->appendEvent(SocketEvent::kOpened);
    } else {
        // With the stop flag raised, the worker skips its receive loop and goes straight to
        // onClosed().
        _companion->requestStop();
    }
}

bool SocketManager::receive() {
    if (!_socket || !_socket->isValid()) return true;
    lark::InjectedFailure::at("SocketManager.receive");
    if (!_socket->flush()) return true;
    // Bytes taken in this pass but not yet appended: with 1048000 waiting, taking 600 more reaches
    // the bound and ends the loop.
    int64_t pending = 0;
    // The bound counts the frames taken in this pass with those already
    // waiting, so one pass never lands a second bound's worth on top.
    while (!_companion->stopRequested() && !_companion->receiveFull(pending)) {
        int32_t length = 0;
        FrameBlock block(_socket->takeFrame(&length));
        if (!block) {
            // No block with a positive length means the frame's memory could not be had; with
            // length 0 there is nothing more to take now.
            if (length > 0) {
                lark::log("SocketManager::receive: out of memory for a frame of %d bytes; connection dropped",
                          length);
                _socket->drop();
            }
            break;
        }
        _received.push_back(SocketEvent{SocketEvent::kMessage, std::move(block), length});
        pending += length;
    }
    // Appended before the validity check, so frames read ahead of a drop are still queued before
    // the closed event.
    _companion->appendEvents(_received);
    if (!_socket->isValid()) return true;
    _companion->waitForWork(_socket.get(), _sleepTime.load());
    return false;
}

bool SocketManager::doSend(const std::vector<uint8_t>& frame) {
    // True removes the frame from the worker's queue, so on a dead connection it is discarded
    // rather than retried.
    if (_state.load() != kOpen || !_socket || !_socket->isValid()) return true;
    const auto count = static_cast<int32_t>(frame.size());
    // A full but valid socket gives false, which keeps this frame at the front and preserves the
    // sending order.
    if (!_socket->canQueue(count)) return !_socket->isValid();
    _socket->queueSend(frame.data(), count);
    return true;
}

void SocketManager::onClosed() {
    _companion->appendEvent(SocketEvent::kClosed);
}

void SocketManager::onUIThreadReceiveMessage(SocketEvent& event) {
    std::shared_ptr<Delegate> delegate = _delegate;
    switch (event.kind) {
        case SocketEvent::kOpened:
            if (delegate) delegate->onOpen(this);
            break;
        case SocketEvent::kMessage: {
            // The message takes over the block, so the event must give up its ownership here.
            MessageIn* message = MessageIn::createWithFrame(event.frame.release(), event.length);
            if (delegate) delegate->onMessage(this, message);
            message->release();
            break;
        }
        case SocketEvent::kError: {
            int32_t code = 1;
            if (delegate) delegate->onError(this, code);
            break;
        }
        case SocketEvent::kClosed:
            // The worker has ended: the state follows before the script hears
            // of it, and a later close() has nothing left to report.
            endConnection();
            if (delegate) delegate->onClose(this);
            break;
        default:
            lark::log("#onUIThreadReceiveMessage none handle");
            break;
    }
}

}  // namespace zarel
}  // namespace lark
