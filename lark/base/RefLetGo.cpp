/*
 * Forwards to the object's onParkedUnowned() hook, skipping null and objects already being
 * destroyed.
 */
#include "lark/base/RefLetGo.h"

#include "lark/base/Ref.h"
#include "lark/base/RefDestruction.h"

namespace lark {

void RefLetGo::note(Ref* object) {
    if (object != nullptr && !isBeingDestroyed(object)) {
        object->onParkedUnowned();
    }
}

}  // namespace lark
