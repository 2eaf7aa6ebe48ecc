// Observes game controllers connecting and disconnecting.
//
// One shared instance. observerConnection stores the two callbacks and
// starts observing "GCControllerDidConnectNotification" and
// "GCControllerDidDisconnectNotification" on the default notification
// centre; each notification calls its callback with the notification's
// object (the controller). Observing stops when the instance is destroyed.
// Nothing in the engine installs it. Main thread only.
#pragma once

#include <functional>

namespace lark {

namespace standin {
struct Notification;
}

class GCControllerConnectionEventHandler {
public:
    using ControllerCallback = std::function<void(void* controller)>;

    static constexpr const char kDidConnectNotification[] = "GCControllerDidConnectNotification";
    static constexpr const char kDidDisconnectNotification[] = "GCControllerDidDisconnectNotification";

    static GCControllerConnectionEventHandler* getInstance();
    static void destroyInstance();

    void observerConnection(ControllerCallback connection, ControllerCallback disconnection);

    void onControllerConnected(const standin::Notification& notification);
    void onControllerDisconnected(const standin::Notification& notification);

    GCControllerConnectionEventHandler(const GCControllerConnectionEventHandler&) = delete;
    GCControllerConnectionEventHandler& operator=(const GCControllerConnectionEventHandler&) = delete;

private:
    GCControllerConnectionEventHandler() = default;
    ~GCControllerConnectionEventHandler();

    ControllerCallback _connectionBlock;
    ControllerCallback _disconnectionBlock;
};

}  // namespace lark
