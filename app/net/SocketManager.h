// SocketManager: the threaded game-server connection. One manager per
// connection, one worker thread per create(): the worker connects, receives
// frames, writes the messages sent to it and reports what happens as events;
// a per-frame update on the main thread hands the events to the delegate.
// Nothing on the main thread ever blocks on the network: close() wakes the
// worker (even in the middle of a connect attempt) and waits only for it to
// notice.
//
// States: 3 closed (new, after close, or once the connection ended by
// itself), 0 connecting, 1 open. A connection that ends by itself (refused,
// peer closed, fatal error, send queue full) reads 3 from the moment its
// worker has ended, and reports status 3 through the delegate once; from
// then on send() refuses messages and close() reports nothing more. Each
// create() thus gets exactly one status 3: from the worker's end, or from a
// close() that came first.
//
// Main thread: every public operation and every delegate call. Worker:
// connect, receive, doSend, onClosed; it alone touches the socket while it
// runs, and close() touches it only after the worker has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/net/SocketDelegate.h"
#include "app/net/SocketThreadHelper.h"
#include "lark/base/Ref.h"

class GameSocket;
class MessageOut;

namespace lark {

class Scheduler;

namespace zarel {

class SocketManager : public Ref {
public:
    enum State : int32_t { kConnecting = 0, kOpen = 1, kClosed = 3 };
    static constexpr int32_t kConnectTimeoutSeconds = 30;
    static constexpr int32_t kDefaultSleepTime = 50;

    // Events are delivered by the scheduler's per-frame update; null means
    // the director's scheduler.
    explicit SocketManager(Scheduler* scheduler = nullptr);
    // A manager on the director's scheduler that is not autoreleased: it
    // lives until its owner releases it.
    static SocketManager* createSocketManager();
    // Closes the connection without calling the delegate.
    ~SocketManager() override;

    // Starts connecting to a numeric address on a new worker. A connection
    // still running is closed first (its status 3 is reported).
    void create(const std::string& ip, int32_t port);
    void setDelegate(std::shared_ptr<Delegate> delegate) { _delegate = std::move(delegate); }
    // Replaces the delegate with a CallbackImpl over the two functions.
    void setCallback(CallbackImpl::StatusFunction status, CallbackImpl::MessageFunction message);

    // A new message of this code carrying the reference send consumes; not
    // autoreleased.
    MessageOut* getMessageOut(int32_t code);
    // Queues the message's frame for the worker when the connection is open;
    // otherwise it is dropped (logged). A message whose frame cannot be made
    // (a write into it failed, or it is larger than a frame) is refused
    // whole: nothing of it is sent (logged with its code). Consumes the
    // reference a message from getMessageOut carries (MessageOut.h). True
    // when queued.
    bool send(MessageOut* message);
    void close();

    // 3 as soon as the worker has ended, before its status 3 is delivered.
    int32_t getReadyState() const;
    // The worker's longest pause between passes, in milliseconds; 0 makes it
    // poll without pausing. Taken at the worker's next pause.
    void setSocketSleepTime(int32_t milliseconds) { _sleepTime.store(milliseconds); }
    int32_t getSocketSleepTime() const { return _sleepTime.load(); }
    // No lookup: the host comes back unchanged.
    std::string getIPWithHost(const std::string& host) const { return host; }

    // Worker side, called by the companion.
    virtual void connect();
    // One pass: flush, read every whole frame, wait for work. True when the
    // connection has ended.
    virtual bool receive();
    virtual void onClosed();
    // False when the socket cannot take the frame yet (it stays queued).
    virtual bool doSend(const std::vector<uint8_t>& frame);
    // Main side: hands one event to the delegate.
    virtual void onUIThreadReceiveMessage(SocketEvent& event);

    SocketManager(const SocketManager&) = delete;
    SocketManager& operator=(const SocketManager&) = delete;

private:
    // The worker has ended (or is told to stop): closed, its socket dropped.
    void endConnection();

    std::atomic<int32_t> _state{kClosed};
    std::string _ip;
    int32_t _port = 80;
    std::shared_ptr<Delegate> _delegate;
    // Made by the worker; touched by the main thread only after it ended.
    std::unique_ptr<GameSocket> _socket;
    // Worker only: the frames of one receive pass, kept between passes (the
    // companion empties it) so that a pass allocates no new list.
    std::vector<SocketEvent> _received;
    std::atomic<int32_t> _sleepTime{kDefaultSleepTime};
    SocketThreadHelper* _companion = nullptr;
    Scheduler* _scheduler;
};

}  // namespace zarel
}  // namespace lark
