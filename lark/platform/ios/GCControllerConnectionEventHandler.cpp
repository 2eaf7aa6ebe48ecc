/*
 * Turns controller notifications into calls of two stored callbacks. The shared handler is made on
 * first request but is not subscribed to the default centre until observerConnection is called;
 * destroying it ends the subscription.
 */
#include "lark/platform/ios/GCControllerConnectionEventHandler.h"

#include <utility>

#include "lark/platform/standin/NotificationCenter.h"

namespace lark {

namespace {

GCControllerConnectionEventHandler* s_sharedHandler = nullptr;

}  // namespace

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance() {
    if (s_sharedHandler == nullptr) {
        s_sharedHandler = new GCControllerConnectionEventHandler();
    }
    return s_sharedHandler;
}

void GCControllerConnectionEventHandler::destroyInstance() {
    GCControllerConnectionEventHandler* handler = s_sharedHandler;
    // Cleared before the delete, so the shared pointer does not refer to a handler being
    // destroyed; the next getInstance makes a new one with no callbacks.
    s_sharedHandler = nullptr;
    delete handler;
}

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler() {
    // The subscribed lambdas capture this, so they must be removed before the object is gone.
    standin::NotificationCenter::getDefault()->removeObserver(this);
}

void GCControllerConnectionEventHandler::observerConnection(ControllerCallback connection,
                                                            ControllerCallback disconnection) {
    _connectionBlock = std::move(connection);
    _disconnectionBlock = std::move(disconnection);
    standin::NotificationCenter* center = standin::NotificationCenter::getDefault();
    // Observed once however often the callbacks are replaced.
    center->removeObserver(this);
    center->addObserver(this, kDidConnectNotification,
                        [this](const standin::Notification& n) { onControllerConnected(n); });
    center->addObserver(this, kDidDisconnectNotification,
                        [this](const standin::Notification& n) { onControllerDisconnected(n); });
}

void GCControllerConnectionEventHandler::onControllerConnected(const standin::Notification& notification) {
    // Either callback may be empty, and calling an empty std::function would throw.
    if (_connectionBlock) {
        _connectionBlock(notification.object);
    }
}

void GCControllerConnectionEventHandler::onControllerDisconnected(const standin::Notification& notification) {
    if (_disconnectionBlock) {
        _disconnectionBlock(notification.object);
    }
}

}  // namespace lark
