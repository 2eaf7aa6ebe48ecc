/*
 * Blends a node's colour channel by channel from the colour it had at start. TintTo keeps an end
 * colour and TintBy signed deltas; both compute each update from the stored start colour, not the
 * node's present one, so rounding does not add up. For the same reason two tints on one node
 * overwrite each other, and the last update wins.
 */
#include "lark/actions/TintActions.h"

#include <algorithm>

#include "lark/scene/Node.h"

namespace lark {

namespace {

// Held within 0..255 too: eases that overshoot (back, elastic) pass
// progress beyond 0..1, and a value outside a byte does not convert.
uint8_t tintChannel(uint8_t from, uint8_t to, float t) {
    // From 200 to 100 at t = 0.25 gives 175; the floats carry the negative difference of a falling
    // channel.
    const float value = (static_cast<float>(to) - static_cast<float>(from)) * t + static_cast<float>(from);
    return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, value)));
}

// Held within 0..255: letting the low byte wrap would turn a brightening
// tint dark (200 + 100 would show as 44).
uint8_t shiftedChannel(int16_t from, int16_t delta, float t) {
    // Worked out as an int so that it can leave the byte range before the clamp: 10 with a delta
    // of -40 at t = 0.5 gives -10, held at 0.
    const int value = static_cast<int>(static_cast<float>(delta) * t + static_cast<float>(from));
    return static_cast<uint8_t>(std::min(255, std::max(0, value)));
}

}  // namespace

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return createAutoreleased<TintTo>(&TintTo::initWithDuration, duration, red, green, blue);
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    return create(duration, color.r, color.g, color.b);
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const {
    return create(_duration, _to);
}

TintTo* TintTo::reverse() const {
    // The colour to go back to is known only at start, so there is nothing to build a reverse
    // from; callers must expect null.
    return nullptr;
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _from = target->getColor();
    }
}

void TintTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    _target->setColor(Color3B(tintChannel(_from.r, _to.r, t), tintChannel(_from.g, _to.g, t),
                              tintChannel(_from.b, _to.b, t)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    return createAutoreleased<TintBy>(&TintBy::initWithDuration, duration, deltaRed, deltaGreen, deltaBlue);
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    ActionInterval::initWithDuration(duration);
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const {
    return create(_duration, _deltaR, _deltaG, _deltaB);
}

TintBy* TintBy::reverse() const {
    // Undoes the tint only where no channel was clamped: 200 + 100 stops at 255, and the reverse
    // then ends at 155.
    return create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                  static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        const Color3B& color = target->getColor();
        _fromR = color.r;
        _fromG = color.g;
        _fromB = color.b;
    }
}

void TintBy::update(float t) {
    if (_target == nullptr) {
        return;
    }
    _target->setColor(Color3B(shiftedChannel(_fromR, _deltaR, t), shiftedChannel(_fromG, _deltaG, t),
                              shiftedChannel(_fromB, _deltaB, t)));
}

}  // namespace lark
