/*
 * Builds the event object for a touching pair and resets it between dispatches, so that one object
 * can serve all stages of the contact.
 */
#include "lark/physics/2d/PhysicsContact.h"

#include <new>

namespace lark {

PhysicsContact* PhysicsContact::construct(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    if (shapeA == nullptr || shapeB == nullptr) {
        return nullptr;
    }
    // The nothrow form turns exhausted memory into a null result, the same answer a missing shape
    // gets.
    return new (std::nothrow) PhysicsContact(shapeA, shapeB);
}

PhysicsContact::PhysicsContact(PhysicsShape* shapeA, PhysicsShape* shapeB)
    : EventCustom(kEventName),
      _world(nullptr),
      _shapeA(shapeA),
      _shapeB(shapeB),
      _eventCode(EventCode::NONE),
      _notificationEnabled(true),
      _result(true),
      _arbiter(nullptr) {}

void PhysicsContact::prepareDispatch(PhysicsWorld* world, EventCode code) {
    _world = world;
    _eventCode = code;
    _isStopped = false;
}

}  // namespace lark
