/*
 * Binds a custom-event listener to one updater by using that updater's event name as the listener
 * id. create() hands its arguments to init(), which stores the manager and callback and registers
 * a forwarding lambda with the base class. checkAvailable() refuses a listener lacking either one,
 * and the destructor gives up the reference to the manager.
 */
#include "lark/extensions/EventListenerAssetsManagerEx.h"

#include "lark/extensions/AssetsManagerEx.h"
#include "lark/extensions/EventAssetsManagerEx.h"

namespace lark {
namespace extension {

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(const AssetsManagerEx* manager,
                                                                   const Callback& callback) {
    return createAutoreleased<EventListenerAssetsManagerEx>(&EventListenerAssetsManagerEx::init, manager,
                                                            callback);
}

EventListenerAssetsManagerEx::EventListenerAssetsManagerEx() = default;
EventListenerAssetsManagerEx::~EventListenerAssetsManagerEx() {
    setManager(nullptr);
}

void EventListenerAssetsManagerEx::setManager(const AssetsManagerEx* manager) {
    // Held while listened to: a clone reads the manager's event name.
    assignRetained(_assetsManagerEx, const_cast<AssetsManagerEx*>(manager));
}

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* manager, const Callback& callback) {
    setManager(manager);
    _onAssetsManagerExEvent = callback;
    const std::string id =
        manager != nullptr ? manager->getEventName() : std::string(AssetsManagerEx::kEventNamePrefix);
    // The lambda captures this listener, not the callback, so clone() goes through create() to
    // give the copy a lambda bound to itself. An event of another type reaches the callback as
    // null.
    return EventListenerCustom::init(id, [this](EventCustom* event) {
        if (_onAssetsManagerExEvent) _onAssetsManagerExEvent(dynamic_cast<EventAssetsManagerEx*>(event));
    });
}

bool EventListenerAssetsManagerEx::checkAvailable() {
    return EventListenerCustom::checkAvailable() && _assetsManagerEx != nullptr &&
           _onAssetsManagerExEvent != nullptr;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone() {
    return create(_assetsManagerEx, _onAssetsManagerExEvent);
}

}  // namespace extension
}  // namespace lark
