/*
 * Shows and hides a node by cutting the duration into equal slices, one for each blink.
 * startWithTarget saves the visibility that stop puts back.
 */
#include "lark/actions/Blink.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/scene/Node.h"

namespace lark {

Blink* Blink::create(float duration, int32_t blinks) {
    return createAutoreleased<Blink>(&Blink::initWithDuration, duration, blinks);
}

bool Blink::initWithDuration(float duration, int32_t blinks) {
    if (blinks < 0) {
        log("Blink::initWithDuration error:blinks should be >= 0");
        return false;
    }
    ActionInterval::initWithDuration(duration);
    _times = blinks;
    return true;
}

Blink* Blink::clone() const {
    return create(_duration, _times);
}

Blink* Blink::reverse() const {
    return create(_duration, _times);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _originalState = target->isVisible();
    }
}

void Blink::stop() {
    if (_target != nullptr) {
        // Restored before the base stop, while _target can still be used.
        _target->setVisible(_originalState);
    }
    ActionInterval::stop();
}

void Blink::update(float t) {
    // The last step leaves the visibility to stop(), which restores it.
    if (_target == nullptr || isDone()) {
        return;
    }
    // Each slice is hidden in its first half and visible in its second. With 2 blinks a slice is
    // 0.5: t = 0.1 hides the node, t = 0.3 shows it.
    const float slice = 1.0f / static_cast<float>(_times);
    const float m = std::fmod(t, slice);
    _target->setVisible(m > slice / 2.0f);
}

}  // namespace lark
