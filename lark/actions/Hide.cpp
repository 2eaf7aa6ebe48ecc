/*
 * Hides the node in update, through the pointer startedTarget returns, and skips the step when
 * that is null.
 */
#include "lark/actions/Hide.h"

#include "lark/actions/Show.h"
#include "lark/scene/Node.h"

namespace lark {

Hide* Hide::create() {
    return createAutoreleased<Hide>();
}

Hide* Hide::clone() const {
    return create();
}

ActionInstant* Hide::reverse() const {
    return Show::create();
}

void Hide::update(float /*t*/) {
    if (Node* target = startedTarget("Hide")) {
        target->setVisible(false);
    }
}

}  // namespace lark
