#include "lark/scripting/js-bindings/manual/UnhandledRejections.h"

#include <algorithm>

namespace {

// Fewer notes than this are never swept: reporting looks at each anyway.
constexpr std::size_t kFewestNotesSwept = 1024;

bool isStillUnhandled(JS::HandleObject promise) {
    return JS::GetPromiseState(promise) == JS::PromiseState::Rejected && !JS::GetPromiseIsHandled(promise);
}

}  // namespace

UnhandledRejections::UnhandledRejections(JSContext* cx) : _cx(cx), _pending(cx), _sweepAt(kFewestNotesSwept) {
    JS::SetPromiseRejectionTrackerCallback(cx, &UnhandledRejections::track, this);
}

UnhandledRejections::~UnhandledRejections() {
    JS::SetPromiseRejectionTrackerCallback(_cx, nullptr, nullptr);
}

void UnhandledRejections::track(JSContext*, bool, JS::HandleObject promise,
                                JS::PromiseRejectionHandlingState state, void* data) {
    // A handler attached later leaves its mark on the promise, which the
    // sweeps and the report read: searching the notes here would make
    // handling many rejections at once quadratic.
    if (state == JS::PromiseRejectionHandlingState::Unhandled) {
        static_cast<UnhandledRejections*>(data)->note(promise);
    }
}

void UnhandledRejections::note(JS::HandleObject promise) {
    if (_pending.length() >= _sweepAt && !_reporting) {
        sweepHandled();
    }
    // Out of memory: the rejection goes untold rather than the script failing.
    (void)_pending.append(promise);
}

void UnhandledRejections::sweepHandled() {
    _pending.keepFrom(0, isStillUnhandled);
    _sweepAt = std::max(kFewestNotesSwept, 2 * _pending.length());
}

void UnhandledRejections::forgetAll() {
    _pending.clear();
    _sweepAt = kFewestNotesSwept;
}

void UnhandledRejections::reportStillUnhandled(const std::function<void(JS::HandleObject promise)>& report) {
    // Reporting may note more (the notes are not swept meanwhile): those
    // wait for the next time.
    const std::size_t noted = _pending.length();
    _reporting = true;
    JS::RootedObject promise(_cx);
    for (std::size_t i = 0; i < noted; ++i) {
        promise = _pending.at(i);
        if (promise != nullptr && isStillUnhandled(promise)) {
            report(promise);
        }
    }
    _reporting = false;
    _pending.keepFrom(noted, [](JS::HandleObject) { return true; });
    _sweepAt = std::max(kFewestNotesSwept, 2 * _pending.length());
}
