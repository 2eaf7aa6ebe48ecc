/*
 * Blends a node's opacity from the value read at start to a destination. Paired fades find each
 * other through a small shared cell: it holds the fade's address while the fade lives and null
 * afterwards. A paired fade reads its partner's starting opacity when it starts itself, so the
 * partner has to have started first.
 */
#include "lark/actions/FadeActions.h"

#include <algorithm>

#include "lark/scene/Node.h"

namespace lark {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return createAutoreleased<FadeTo>(&FadeTo::initWithDuration, duration, opacity);
}

FadeTo::~FadeTo() {
    // Partners may still hold the cell, so it is cleared here; otherwise they would follow a
    // pointer to a destroyed fade.
    if (_lifeHandle) {
        *_lifeHandle = nullptr;
    }
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const {
    return create(_duration, _toOpacity);
}

FadeTo* FadeTo::reverse() const {
    return nullptr;
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _fromOpacity = target->getOpacity();
    }
}

// From 200 to 0, progress 0.25 sets 150. From 55 to 255, an overshoot to 1.1 would give 275 and is
// held at 255.
void FadeTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    const float to = static_cast<float>(_toOpacity);
    const float from = static_cast<float>(_fromOpacity);
    // Held within an opacity: eases that overshoot (back, elastic) pass
    // progress beyond 0..1, and a value outside a byte does not convert.
    _target->setOpacity(static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, (to - from) * t + from))));
}

uint8_t FadeTo::partnerFromOpacity(uint8_t fallback) const {
    const FadeTo* partner = _partner ? *_partner : nullptr;
    return partner != nullptr ? partner->_fromOpacity : fallback;
}

void FadeTo::linkPartner(const FadeTo* partner) {
    _partner = partner != nullptr ? partner->lifeHandle() : nullptr;
}

// The cell is made on first request and then shared by all partners, so one write in the
// destructor reaches each of them.
std::shared_ptr<const FadeTo*> FadeTo::lifeHandle() const {
    if (!_lifeHandle) {
        _lifeHandle = std::make_shared<const FadeTo*>(this);
    }
    return _lifeHandle;
}

FadeIn* FadeIn::create(float duration) {
    return createAutoreleased<FadeIn>(&FadeIn::initWithDuration, duration, static_cast<uint8_t>(255));
}

FadeIn* FadeIn::clone() const {
    return create(_duration);
}

FadeTo* FadeIn::reverse() const {
    FadeOut* fade = FadeOut::create(_duration);
    if (fade != nullptr) {
        fade->linkPartner(this);
    }
    return fade;
}

void FadeIn::startWithTarget(Node* target) {
    // Looked up at each start, not when the pair is made, because the partner's starting opacity
    // is known only once it has run.
    _toOpacity = partnerFromOpacity(255);
    FadeTo::startWithTarget(target);
}

FadeOut* FadeOut::create(float duration) {
    return createAutoreleased<FadeOut>(&FadeOut::initWithDuration, duration, static_cast<uint8_t>(0));
}

FadeOut* FadeOut::clone() const {
    return create(_duration);
}

FadeTo* FadeOut::reverse() const {
    FadeIn* fade = FadeIn::create(_duration);
    if (fade != nullptr) {
        fade->linkPartner(this);
    }
    return fade;
}

void FadeOut::startWithTarget(Node* target) {
    _toOpacity = partnerFromOpacity(0);
    FadeTo::startWithTarget(target);
}

}  // namespace lark
