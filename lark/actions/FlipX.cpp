/*
 * Holds one flag that update applies whatever the progress; nothing is flipped when spriteTarget
 * yields null, and reverse sets the opposite flag rather than restoring the earlier state.
 */
#include "lark/actions/FlipX.h"

#include "lark/actions/SpriteTarget.h"
#include "lark/scene/Sprite.h"

namespace lark {

FlipX* FlipX::create(bool x) {
    return createAutoreleased<FlipX>(&FlipX::initWithFlipX, x);
}

bool FlipX::initWithFlipX(bool x) {
    _flipX = x;
    return true;
}

FlipX* FlipX::clone() const {
    return create(_flipX);
}

FlipX* FlipX::reverse() const {
    return create(!_flipX);
}

void FlipX::update(float /*t*/) {
    if (Sprite* sprite = spriteTarget(startedTarget("FlipX"), "FlipX")) {
        sprite->setFlippedX(_flipX);
    }
}

}  // namespace lark
