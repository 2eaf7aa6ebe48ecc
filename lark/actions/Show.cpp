/*
 * Turns the target visible when updated, and does nothing if startedTarget gives null. Its reverse
 * is a Hide, not another Show.
 */
#include "lark/actions/Show.h"

#include "lark/actions/Hide.h"
#include "lark/scene/Node.h"

namespace lark {

Show* Show::create() {
    return createAutoreleased<Show>();
}

Show* Show::clone() const {
    return create();
}

ActionInstant* Show::reverse() const {
    return Hide::create();
}

void Show::update(float /*t*/) {
    if (Node* target = startedTarget("Show")) {
        target->setVisible(true);
    }
}

}  // namespace lark
