// The target of an action that only a sprite can take (the flips): the
// node as a sprite, or null with a log line naming the action when it is
// something else.
#pragma once

#include "lark/base/Log.h"
#include "lark/scene/Sprite.h"

namespace lark {

inline Sprite* spriteTarget(Node* target, const char* actionName) {
    if (target == nullptr) {
        return nullptr;
    }
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (sprite == nullptr) {
        log("%s::update error: the target is not a sprite", actionName);
    }
    return sprite;
}

}  // namespace lark
