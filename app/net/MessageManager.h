// MessageManager: the single-connection way for scripts to talk to a game
// server, dispatching each received message to the handler registered for
// its code. It connects on a short-lived thread, then does all socket work
// on the main thread once per frame: it flushes what send() queued, reads
// every whole frame (at most kMaxReadPerUpdate bytes of them) and hands each
// message to its handler.
//
// Connect attempts: one per create(). The attempt's thread is the only user
// of its socket until it reports; close(), send(), isConnect() and a new
// create() meanwhile never touch that socket (close and create cancel the
// attempt, which then returns at once and closes its socket itself; send
// drops its message; isConnect is false). One frame after the attempt
// ends, the connect function receives 1 (connected and alive) or 0.
//
// Main thread only, apart from the attempt's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/scene/ScreenCapture.h"

class GameSocket;
class MessageIn;
class MessageOut;

namespace lark {
class Scheduler;
}

class MessageManager : public lark::Ref {
public:
    using ConnectFunction = std::function<void(MessageManager* manager, int32_t result)>;
    // May throw: the failure is logged with the code and dispatch goes on.
    using Handler = std::function<void(MessageIn* message)>;

    static constexpr int32_t kConnectTimeoutSeconds = 30;
    static constexpr int32_t kMaxReadPerUpdate = 1 << 20;

    // The process-wide manager on the director's scheduler, made on first
    // use and never destroyed.
    static MessageManager* createManager();

    // A manager whose update runs every frame of the scheduler (retained).
    explicit MessageManager(lark::Scheduler* scheduler);
    ~MessageManager() override;

    // Starts a connect attempt to a numeric address; an attempt still
    // running is cancelled and the current socket closed. Always true.
    bool create(const std::string& host, int32_t port);
    void setCallback(ConnectFunction function) { _connectFunction = std::move(function); }
    void addSocketHandler(int32_t code, Handler handler) { _handlers[code] = std::move(handler); }
    void removeSocketHandler(int32_t code) { _handlers.erase(code); }

    // A new message of this code carrying the reference send consumes.
    MessageOut* getMessageOut(int32_t code);
    // Queues the frame for the next update's flush when connected; dropped
    // (logged) otherwise. A message whose frame cannot be made (a write into
    // it failed, or it is larger than a frame) is refused whole: nothing of
    // it is sent (logged with its code). Consumes the reference a message
    // from getMessageOut carries (MessageOut.h). True when queued.
    bool send(MessageOut* message);
    // Dispatches the message with the next update as if it had arrived; the
    // manager holds its own reference meanwhile. Null is ignored.
    void handleMessageIn(MessageIn* message);
    bool isConnect() const;
    // Drops the messages waiting for dispatch and closes the socket. The
    // handlers and the last attempt's report stay: messages handed in later
    // are still dispatched.
    void close();

    // Captures the next drawn frame (lark::utils::captureScreen): the
    // function receives success, the image (only without a file name, valid
    // during the call) and the path written.
    void captureScreen(lark::utils::CaptureCallback function, const std::string& filename);

    // Whole milliseconds since the epoch, as scripts take them: a number
    // (a double holds them exactly for many millennia), not decimal text.
    double getTime() const;
    void setVersion(const std::string& version) { _version = version; }
    const std::string& getVersion() const { return _version; }
    // No lookup: the host comes back unchanged.
    std::string getIPWithHost(const std::string& host) const { return host; }
    // Kept for scripts that still call them; they do nothing else.
    void setTickFunc(int32_t a, int32_t b) {
        _tickA = a;
        _tickB = b;
    }
    int32_t getNodeCount() const { return 0; }
    void displayTimers() {}
    void releaseTimers() {}

    // Every frame: reports an ended attempt once, then reads and dispatches.
    void update(float dt);

    MessageManager(const MessageManager&) = delete;
    MessageManager& operator=(const MessageManager&) = delete;

private:
    struct ConnectAttempt;

    void readFrames();
    void dispatch(MessageIn* message);
    void releaseIncoming();
    // Cancels a running attempt or drops the socket of an ended one.
    void abandonSocket();
    bool socketReady() const;

    lark::Scheduler* _scheduler;
    int32_t _tickB = 0;
    std::shared_ptr<GameSocket> _socket;
    std::map<int32_t, Handler> _handlers;
    std::vector<MessageIn*> _incoming;
    int32_t _tickA = 0;
    std::string _version;

    std::shared_ptr<ConnectAttempt> _attempt;
    bool _resultReported = false;
    ConnectFunction _connectFunction;
    // Moves on with every close(): a dispatch walk stops when it changes.
    uint32_t _closeCount = 0;
};
