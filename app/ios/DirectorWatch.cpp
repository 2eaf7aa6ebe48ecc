/*
 * Counts a director's frames and restarts through a listener on its reset event. A reset clears
 * _listener, and after a restart poll adds a new one. At an end, or on stop, the count is frozen
 * in _framesAtEnd and _director becomes null, after which poll and stop do nothing.
 */
#include "DirectorWatch.h"

#include "lark/base/EventListenerCustom.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"

namespace pelu {

DirectorWatch::DirectorWatch(lark::Director* director)
    : _director(director), _framesBefore(director->getTotalFrames()) {
    listen();
}

DirectorWatch::~DirectorWatch() {
    stop();
}

void DirectorWatch::listen() {
    _listener = lark::EventListenerCustom::create(lark::Director::EVENT_RESET,
                                                  [this](lark::EventCustom*) { onReset(); });
    _director->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
}

void DirectorWatch::onReset() {
    // The reset removes this listener whatever comes after it.
    _listener = nullptr;
    if (_director->isShuttingDown()) {
        // drawnFrames asks the director only while _director is set, so the count must be taken
        // before the pointer is cleared.
        _framesAtEnd = drawnFrames();
        _director = nullptr;
    } else {
        ++_restarts;
    }
}

void DirectorWatch::poll() {
    if (_director != nullptr && _listener == nullptr) {
        listen();
    }
}

int DirectorWatch::drawnFrames() const {
    return _director != nullptr ? static_cast<int>(_director->getTotalFrames() - _framesBefore)
                                : _framesAtEnd;
}

void DirectorWatch::stop() {
    if (_director == nullptr) {
        return;
    }
    _framesAtEnd = drawnFrames();
    if (_listener != nullptr) {
        _director->getEventDispatcher()->removeEventListener(_listener);
        _listener = nullptr;
    }
    _director = nullptr;
}

}  // namespace pelu
