#include "lark/scripting/js-bindings/manual/UnhandledRejections.h"

#include <utility>

UnhandledRejections::UnhandledRejections(JSContext* cx) : _cx(cx), _pending(cx) {
    JS::SetPromiseRejectionTrackerCallback(cx, &UnhandledRejections::track, this);
}

UnhandledRejections::~UnhandledRejections() {
    JS::SetPromiseRejectionTrackerCallback(_cx, nullptr, nullptr);
}

void UnhandledRejections::track(JSContext*, bool, JS::HandleObject promise,
                                JS::PromiseRejectionHandlingState state, void* data) {
    auto* self = static_cast<UnhandledRejections*>(data);
    if (state == JS::PromiseRejectionHandlingState::Handled) {
        self->_pending.eraseIfEqual(promise.get());
        return;
    }
    // Out of memory: the rejection goes untold rather than the script failing.
    (void)self->_pending.append(promise);
}

void UnhandledRejections::reportStillUnhandled(const std::function<void(JS::HandleObject promise)>& report) {
    JS::RootedVector<JSObject*> noted(_cx);
    // Reporting may note more: those wait for the next time.
    std::swap(noted.get(), _pending.get());
    JS::RootedObject promise(_cx);
    for (JSObject* each : noted) {
        promise = each;
        if (JS::GetPromiseState(promise) == JS::PromiseState::Rejected && !JS::GetPromiseIsHandled(promise)) {
            report(promise);
        }
    }
}
