/*
 * Both step and update are empty and there is no state to copy, so clone and reverse return a new
 * instance.
 */
#include "lark/actions/ExtraAction.h"

namespace lark {

ExtraAction* ExtraAction::create() {
    return createAutoreleased<ExtraAction>();
}

ExtraAction* ExtraAction::clone() const {
    return create();
}

ExtraAction* ExtraAction::reverse() const {
    return create();
}

void ExtraAction::step(float /*dt*/) {}

void ExtraAction::update(float /*t*/) {}

}  // namespace lark
