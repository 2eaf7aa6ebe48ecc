// What a SocketManager reports on the main thread, and the delegate that
// turns the reports into two plain functions (the form script callbacks
// take): a status function receiving a status code and a message function
// receiving each message.
#pragma once

#include <cstdint>
#include <functional>

class MessageIn;

namespace lark {
namespace zarel {

class SocketManager;

// Status codes handed to a status function.
constexpr int32_t kSocketStatusOpen = 1;
constexpr int32_t kSocketStatusClosed = 3;
constexpr int32_t kSocketStatusError = 4;

class Delegate {
public:
    virtual ~Delegate() = default;
    virtual void onOpen(SocketManager* manager) = 0;
    // The message lives for the call; retain it to keep it.
    virtual void onMessage(SocketManager* manager, MessageIn* message) = 0;
    virtual void onClose(SocketManager* manager) = 0;
    virtual void onError(SocketManager* manager, int32_t& code) = 0;
};

class CallbackImpl : public Delegate {
public:
    using StatusFunction = std::function<void(SocketManager* manager, int32_t status)>;
    using MessageFunction = std::function<void(SocketManager* manager, MessageIn* message)>;

    CallbackImpl(StatusFunction status, MessageFunction message)
        : _status(std::move(status)), _message(std::move(message)) {}

    void onOpen(SocketManager* manager) override { reportStatus(manager, kSocketStatusOpen); }
    void onMessage(SocketManager* manager, MessageIn* message) override {
        if (_message) _message(manager, message);
    }
    void onClose(SocketManager* manager) override { reportStatus(manager, kSocketStatusClosed); }
    void onError(SocketManager* manager, int32_t&) override { reportStatus(manager, kSocketStatusError); }

private:
    void reportStatus(SocketManager* manager, int32_t status) {
        if (_status) _status(manager, status);
    }

    StatusFunction _status;
    MessageFunction _message;
};

}  // namespace zarel
}  // namespace lark
