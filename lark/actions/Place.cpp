/*
 * Overwrites the node's position in update when startedTarget returns a node; the position it had
 * before is not recorded, so running the reverse does not restore it.
 */
#include "lark/actions/Place.h"

#include "lark/scene/Node.h"

namespace lark {

Place* Place::create(const Vec2& position) {
    return createAutoreleased<Place>(&Place::initWithPosition, position);
}

bool Place::initWithPosition(const Vec2& position) {
    _position = position;
    return true;
}

Place* Place::clone() const {
    return create(_position);
}

Place* Place::reverse() const {
    return clone();
}

void Place::update(float /*t*/) {
    if (Node* target = startedTarget("Place")) {
        target->setPosition(_position);
    }
}

}  // namespace lark
