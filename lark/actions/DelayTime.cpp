/*
 * The inherited duration is the only state, so clone and reverse both build an equal wait.
 */
#include "lark/actions/DelayTime.h"

namespace lark {

DelayTime* DelayTime::create(float d) {
    return createAutoreleased<DelayTime>(&DelayTime::initWithDuration, d);
}

DelayTime* DelayTime::clone() const {
    return create(_duration);
}

DelayTime* DelayTime::reverse() const {
    return create(_duration);
}

void DelayTime::update(float /*t*/) {}

}  // namespace lark
