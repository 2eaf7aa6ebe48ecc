/*
 * Takes the node out of its parent in update, handing on the stored cleanup flag, and does nothing
 * when startedTarget gives null; clone and reverse both keep the flag.
 */
#include "lark/actions/RemoveSelf.h"

#include "lark/scene/Node.h"

namespace lark {

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return createAutoreleased<RemoveSelf>(&RemoveSelf::init, cleanup);
}

bool RemoveSelf::init(bool cleanup) {
    _cleanup = cleanup;
    return true;
}

RemoveSelf* RemoveSelf::clone() const {
    return create(_cleanup);
}

RemoveSelf* RemoveSelf::reverse() const {
    return create(_cleanup);
}

void RemoveSelf::update(float /*t*/) {
    if (Node* target = startedTarget("RemoveSelf")) {
        target->removeFromParentAndCleanup(_cleanup);
    }
}

}  // namespace lark
