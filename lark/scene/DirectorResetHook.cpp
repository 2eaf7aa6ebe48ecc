#include "lark/scene/DirectorResetHook.h"

#include <utility>

#include "lark/base/EventListenerCustom.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"

namespace lark {

DirectorResetHook::DirectorResetHook(std::function<void()> onReset)
    : _dispatcher(Director::getInstance()->getEventDispatcher()) {
    if (_dispatcher == nullptr) return;
    _dispatcher->retain();
    _listener = _dispatcher->addCustomEventListener(
        Director::EVENT_RESET, [onReset = std::move(onReset)](EventCustom*) { onReset(); });
    // The reset removes every listener; the hook still removes its own
    // (harmless once removed), so kept alive until then.
    if (_listener != nullptr) _listener->retain();
}

DirectorResetHook::~DirectorResetHook() {
    if (_dispatcher == nullptr) return;
    if (_listener != nullptr) {
        _dispatcher->removeEventListener(_listener);
        _listener->release();
    }
    _dispatcher->release();
}

}  // namespace lark
