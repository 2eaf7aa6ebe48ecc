/*
 * Sets a sprite's vertical flip flag to a stored value on update; clone and reverse go through
 * create, so each returns a separate action built from that flag.
 */
#include "lark/actions/FlipY.h"

#include "lark/actions/SpriteTarget.h"
#include "lark/scene/Sprite.h"

namespace lark {

FlipY* FlipY::create(bool y) {
    return createAutoreleased<FlipY>(&FlipY::initWithFlipY, y);
}

bool FlipY::initWithFlipY(bool y) {
    _flipY = y;
    return true;
}

FlipY* FlipY::clone() const {
    return create(_flipY);
}

FlipY* FlipY::reverse() const {
    return create(!_flipY);
}

void FlipY::update(float /*t*/) {
    if (Sprite* sprite = spriteTarget(startedTarget("FlipY"), "FlipY")) {
        sprite->setFlippedY(_flipY);
    }
}

}  // namespace lark
