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
EventListenerAssetsManagerEx::~EventListenerAssetsManagerEx() = default;

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* manager, const Callback& callback) {
    _assetsManagerEx = manager;
    _onAssetsManagerExEvent = callback;
    const std::string id =
        manager != nullptr ? manager->getEventName() : std::string(AssetsManagerEx::kEventNamePrefix);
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
