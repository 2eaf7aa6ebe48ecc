/*
 * Runs one game-server connection from the scheduler's per-frame update, with only the connecting
 * done on another thread. create starts an attempt, whose done flag hands the socket over to the
 * main thread; update first reports the result, and from the following frame on flushes, reads
 * frames into _incoming and dispatches them by code. _incoming owns one reference to each message
 * in it, whether read from the socket or handed in. Closing or creating again while an attempt
 * runs only marks it cancelled and wakes its thread.
 */
#include "app/net/MessageManager.h"

#include <sys/time.h>

#include <atomic>
#include <mutex>

#include "app/net/GameSocket.h"
#include "app/net/MessageIn.h"
#include "app/net/MessageOut.h"
#include "app/net/WakePipe.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ThreadStart.h"
#include "lark/scene/Director.h"

namespace {

// The server team reads these two lines in GBK: "no handler registered for
// code %d" and "%d: the handler failed".
constexpr const char* kNoHandlerLine = "\xCE\xB4\xCC\xED\xBC\xD3\xD6\xA1\xCC\xFD\xD0\xAD\xD2\xE9\xA3\xBA%d";
constexpr const char* kHandlerFailedLine = "%d:\xD0\xAD\xD2\xE9\xB1\xA8\xB4\xED";

const char* const kUpdateKey = "MessageManager::update";

}  // namespace

// Shared by the manager and the attempt's thread; the lock orders the
// thread's report against a cancellation.
struct MessageManager::ConnectAttempt {
    // Held by shared pointer, so the socket lives on for the thread after the manager has let go
    // of it.
    std::shared_ptr<GameSocket> socket = std::make_shared<GameSocket>();
    lark::zarel::WakePipe cancel;
    std::mutex lock;
    bool cancelled = false;
    std::atomic<bool> done{false};
    int32_t result = 0;

    static void run(const std::shared_ptr<ConnectAttempt>& attempt, const std::string& host, int32_t port) {
        GameSocket& socket = *attempt->socket;
        // Runs without the lock: abandonSocket takes the same lock on the main thread and would
        // otherwise stall for as long as the connect lasts.
        const bool connected = socket.connect(host.c_str(), port, kConnectTimeoutSeconds, false,
                                              attempt->cancel.readDescriptor());
        // The peer may have accepted and closed at once.
        const int32_t result = connected && socket.checkAlive() ? 1 : 0;
        // Under the lock there are two outcomes: a cancellation came first and this thread drops
        // the socket, or done is set first and abandonSocket drops it. done is stored last, since
        // from then on the main thread may use the socket.
        std::lock_guard<std::mutex> guard(attempt->lock);
        if (attempt->cancelled) socket.drop();
        attempt->result = attempt->cancelled ? 0 : result;
        attempt->done.store(true);
    }

    static void fail(const std::shared_ptr<ConnectAttempt>& attempt) {
        std::lock_guard<std::mutex> guard(attempt->lock);
        attempt->socket->drop();
        attempt->result = 0;
        attempt->done.store(true);
    }
};

MessageManager* MessageManager::createManager() {
    static MessageManager* manager = [] {
        auto* made = new MessageManager(lark::Director::getInstance()->getScheduler());
        made->retain();
        return made;
    }();
    return manager;
}

MessageManager::MessageManager(lark::Scheduler* scheduler) : _scheduler(scheduler) {
    _scheduler->retain();
    // The callback holds a bare pointer to the manager, so the destructor must unschedule it with
    // the same key and target.
    _scheduler->schedule([this](float dt) { update(dt); }, this, 0.0f, lark::kRepeatForever, 0.0f, false,
                         kUpdateKey);
}

MessageManager::~MessageManager() {
    _scheduler->unschedule(kUpdateKey, this);
    _scheduler->release();
    abandonSocket();
    releaseIncoming();
}

// Messages already waiting in _incoming survive, unlike with close, and a dispatch walk in
// progress goes on. The thread gets its own copies of host and port and a share of the attempt, so
// it may outlast this manager.
bool MessageManager::create(const std::string& host, int32_t port) {
    abandonSocket();
    auto attempt = std::make_shared<ConnectAttempt>();
    _socket = attempt->socket;
    _attempt = attempt;
    _resultReported = false;
    std::string cause;
    if (!lark::ThreadStart::startDetached(
            "MessageManager", [attempt, host, port] { ConnectAttempt::run(attempt, host, port); },
            // An attempt whose work throws (an allocation failure) failed.
            [attempt](const char*) { ConnectAttempt::fail(attempt); }, &cause)) {
        // Reported as a connection that failed, in the next update.
        lark::log("MessageManager::create: cannot start a thread to connect to %s:%d: %s",
                  lark::printableName(host).c_str(), port, cause.c_str());
        std::lock_guard<std::mutex> guard(attempt->lock);
        attempt->result = 0;
        attempt->done.store(true);
    }
    return true;
}

// _attempt stays set: after close, a cancelled attempt still reports 0 through update. One
// replaced by create is never reported, because update looks only at the newest.
void MessageManager::abandonSocket() {
    if (_attempt) {
        std::lock_guard<std::mutex> guard(_attempt->lock);
        if (!_attempt->done.load()) {
            // The attempt's thread closes its socket when it notices.
            _attempt->cancelled = true;
            _attempt->cancel.wake();
        } else if (_socket) {
            _socket->drop();
        }
    } else if (_socket) {
        _socket->drop();
    }
    _socket.reset();
}

// Until done is set the socket belongs to the attempt's thread, so callers must test this before
// they touch it.
bool MessageManager::socketReady() const {
    return _socket && _attempt && _attempt->done.load();
}

MessageOut* MessageManager::getMessageOut(int32_t code) {
    return MessageOut::createForSend(code);
}

bool MessageManager::send(MessageOut* message) {
    if (message == nullptr) return false;
    if (!socketReady() || !_socket->isValid()) {
        // The code is read before the message is consumed, as the object may be gone afterwards.
        lark::log("MessageManager::send: not connected; message %d dropped", message->getCode());
        consumeMessageForSend(message, nullptr);
        return false;
    }
    std::vector<uint8_t> frame;
    if (!consumeMessageForSend(message, &frame)) return false;
    return _socket->queueSend(frame.data(), static_cast<int32_t>(frame.size()));
}

void MessageManager::handleMessageIn(MessageIn* message) {
    if (message == nullptr) return;
    message->retain();
    _incoming.push_back(message);
}

bool MessageManager::isConnect() const {
    return socketReady() && _socket->isValid();
}

void MessageManager::close() {
    // Stops a dispatch walk that is calling this from a handler; update itself releases the
    // messages that walk had taken.
    ++_closeCount;
    releaseIncoming();
    abandonSocket();
}

void MessageManager::releaseIncoming() {
    std::vector<MessageIn*> messages;
    // Emptied first, so that code run by a release finds no pointer here that is about to go.
    messages.swap(_incoming);
    for (MessageIn* message : messages) message->release();
}

void MessageManager::captureScreen(lark::utils::CaptureCallback function, const std::string& filename) {
    lark::utils::captureScreen(function, filename);
}

double MessageManager::getTime() const {
    timeval now{};
    gettimeofday(&now, nullptr);
    // Widened before multiplying, as seconds times 1000 overflow 32 bits. 1700000000 s and 123456
    // us give 1700000000123.
    return static_cast<double>(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000);
}

// Works in steps across frames: nothing until the attempt has ended, then one frame for the report
// alone, then reading and dispatching. Messages handed in earlier wait in _incoming until that
// point.
void MessageManager::update(float) {
    if (!_attempt || !_attempt->done.load()) return;
    if (!_resultReported) {
        int32_t result;
        {
            std::lock_guard<std::mutex> guard(_attempt->lock);
            result = _attempt->result;
            _attempt->result = 0;
        }
        _resultReported = true;
        // The function may close or create again: nothing of this update
        // follows it.
        ConnectFunction function = _connectFunction;
        if (function) function(this, result);
        return;
    }
    if (_socket) readFrames();
    if (_incoming.empty()) return;

    std::vector<MessageIn*> dispatching;
    // Handlers may hand in further messages; those land in the emptied _incoming and wait for the
    // next update, so the walk is finite and its vector does not change.
    dispatching.swap(_incoming);
    // A handler may drop the last outside reference to the manager.
    retain();
    const uint32_t closeCount = _closeCount;
    for (MessageIn* message : dispatching) {
        if (_closeCount != closeCount) break;
        dispatch(message);
    }
    // Covers the messages skipped after a close as well. The manager's own reference goes last,
    // since that release may destroy it.
    for (MessageIn* message : dispatching) message->release();
    release();
}

void MessageManager::readFrames() {
    _socket->flush();
    int64_t taken = 0;
    // The limit is tested before each frame, so the last one may pass it: with 1048000 bytes
    // taken, a frame of 2000 is still read. What remains is left for the next update.
    while (taken < kMaxReadPerUpdate && _socket->isValid()) {
        int32_t length = 0;
        uint8_t* block = _socket->takeFrame(&length);
        if (block == nullptr) {
            // A positive length with no block means memory ran out, while 0 means no whole frame
            // is there.
            if (length > 0) {
                lark::log("MessageManager: out of memory for a frame of %d bytes; connection dropped",
                          length);
                _socket->drop();
            }
            break;
        }
        // The message adopts the block, and its initial reference becomes the one _incoming owns.
        _incoming.push_back(MessageIn::createWithFrame(block, length));
        taken += length;
    }
}

void MessageManager::dispatch(MessageIn* message) {
    const int32_t code = message->getCode();
    const auto found = _handlers.find(code);
    // A handler registered as an empty function counts as none; calling it would throw.
    if (found == _handlers.end() || !found->second) {
        lark::log(kNoHandlerLine, code);
        return;
    }
    // The handler may remove or replace itself while it runs.
    const Handler handler = found->second;
    // An exception leaving here would skip the remaining messages and the releases at the end of
    // update.
    try {
        handler(message);
    } catch (...) {
        lark::log(kHandlerFailedLine, code);
    }
}
