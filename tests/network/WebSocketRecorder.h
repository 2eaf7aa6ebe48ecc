// A WebSocket delegate for tests: notes every call ("open", "message",
// "close", "error <code>") with the thread it came on, and keeps the
// messages received.
#pragma once

#include <deque>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lark/network/WebSocket.h"

namespace lark {
namespace test {

// Records what a WebSocket tells its delegate, so that a test can compare it afterwards. Each
// callback passes through note(), which stores the event's text and the thread it came on;
// onMessage also copies the payload into a queue that takeMessage empties from the front. The
// counting methods read the stored texts, and the thread checks compare with the thread that built
// the recorder.
class WebSocketRecorder : public network::WebSocket::Delegate {
public:
    struct Message {
        std::string bytes;
        ssize_t length = 0;
        bool binary = false;
        bool zeroAfterText = false;
    };

    void onOpen(network::WebSocket*) override { note("open"); }
    void onMessage(network::WebSocket*, const network::WsPayload& payload) override {
        note("message");
        Message message;
        // Copied by length, so zero bytes inside a message are kept.
        message.bytes.assign(payload.bytes, static_cast<size_t>(payload.length));
        message.length = payload.length;
        message.binary = payload.isBinary;
        // Reads the byte just past the text, so a text payload must have one more readable byte
        // than its length. For binary payloads the test stops before that read.
        message.zeroAfterText = !payload.isBinary && payload.bytes[payload.length] == '\0';
        _messages.push_back(std::move(message));
    }
    void onClose(network::WebSocket*) override {
        note("close");
        _lastCloseThread = std::this_thread::get_id();
    }
    void onError(network::WebSocket*, int code) override { note("error " + std::to_string(code)); }

    bool opened() const { return count("open") > 0; }
    int closeCount() const { return count("close"); }
    int errorCount() const {
        int errors = 0;
        // Errors carry their code, as in "error 1", so they are matched by the 6 characters of
        // "error " where count() compares whole texts.
        for (const auto& event : _events) errors += event.compare(0, 6, "error ") == 0 ? 1 : 0;
        return errors;
    }
    size_t messageCount() const { return _messages.size(); }
    // Needs a waiting message, since front() on an empty queue is undefined; wait for
    // messageCount() first.
    Message takeMessage() {
        Message message = _messages.front();
        _messages.pop_front();
        return message;
    }
    const std::vector<std::string>& events() const { return _events; }
    bool allOnMainThread() const {
        for (const auto& id : _threads) {
            if (id != _mainThread) return false;
        }
        return true;
    }
    // Before the first close the stored id is the default one, which belongs to no running thread,
    // so the result is false.
    bool lastCloseOnCallingThread() const { return _lastCloseThread == _mainThread; }
    std::string summary() const {
        std::ostringstream text;
        text << "events:";
        for (const auto& event : _events) text << " [" << event << "]";
        return text.str();
    }

private:
    void note(const std::string& event) {
        _events.push_back(event);
        _threads.push_back(std::this_thread::get_id());
    }
    int count(const std::string& event) const {
        int n = 0;
        for (const auto& e : _events) n += e == event ? 1 : 0;
        return n;
    }

    // Taken when the recorder is built, so it has to be built on the main thread for the thread
    // checks to mean what they say.
    std::thread::id _mainThread = std::this_thread::get_id();
    std::thread::id _lastCloseThread;
    std::vector<std::string> _events;
    std::vector<std::thread::id> _threads;
    std::deque<Message> _messages;
};

}  // namespace test
}  // namespace lark
