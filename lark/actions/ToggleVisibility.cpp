/*
 * Flips a node's visibility in one update, whatever the progress value; since a second flip undoes
 * the first, clone and reverse both return a new action.
 */
#include "lark/actions/ToggleVisibility.h"

#include "lark/scene/Node.h"

namespace lark {

ToggleVisibility* ToggleVisibility::create() {
    return createAutoreleased<ToggleVisibility>();
}

ToggleVisibility* ToggleVisibility::clone() const {
    return create();
}

ToggleVisibility* ToggleVisibility::reverse() const {
    return create();
}

void ToggleVisibility::update(float /*t*/) {
    if (Node* target = startedTarget("ToggleVisibility")) {
        target->setVisible(!target->isVisible());
    }
}

}  // namespace lark
