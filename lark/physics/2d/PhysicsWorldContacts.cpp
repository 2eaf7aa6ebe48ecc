// lark::PhysicsWorld: Chipmunk's collision callbacks, the contact filter and
// the contact events.
#include <algorithm>
#include <vector>

#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsContact.h"
#include "lark/physics/2d/PhysicsJoint.h"
#include "lark/physics/2d/PhysicsShape.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "lark/physics/2d/PhysicsWorldCallbacks.h"
#include "lark/scene/EventDispatcher.h"

namespace lark {

namespace {

// Gives the contact that begin stored in the arbiter, or null if none could be made, so every
// caller tests for null.
PhysicsContact* contactOf(cpArbiter* arbiter) {
    return static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
}

}  // namespace

// The default handler serves the pairs for which no more specific handler is registered. Chipmunk
// passes userData to each callback as data, which is how the static functions reach their world,
// so the pointer must stay valid as long as the space can call back.
void PhysicsWorldCallbacks::install(cpSpace* space, PhysicsWorld* world) {
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(space);
    handler->beginFunc = &PhysicsWorldCallbacks::begin;
    handler->preSolveFunc = &PhysicsWorldCallbacks::preSolve;
    handler->postSolveFunc = &PhysicsWorldCallbacks::postSolve;
    handler->separateFunc = &PhysicsWorldCallbacks::separate;
    handler->userData = world;
}

// Makes one contact for the pair and keeps it in the arbiter until separate, so later callbacks of
// the same touch share its state.
cpBool PhysicsWorldCallbacks::begin(cpArbiter* arbiter, cpSpace* /*space*/, cpDataPointer data) {
    CP_ARBITER_GET_SHAPES(arbiter, a, b);
    PhysicsContact* contact = PhysicsContact::construct(static_cast<PhysicsShape*>(cpShapeGetUserData(a)),
                                                        static_cast<PhysicsShape*>(cpShapeGetUserData(b)));
    // Stored even when null: the later callbacks read this slot to learn that the pair has no
    // contact.
    cpArbiterSetUserData(arbiter, contact);
    if (contact == nullptr) {
        // Out of memory: the pair collides without events.
        return cpTrue;
    }
    contact->_arbiter = arbiter;
    // False makes Chipmunk ignore the pair until the shapes part; separate still runs then and
    // releases the contact.
    return static_cast<PhysicsWorld*>(data)->handleContactBegin(contact) ? cpTrue : cpFalse;
}

cpBool PhysicsWorldCallbacks::preSolve(cpArbiter* arbiter, cpSpace* /*space*/, cpDataPointer data) {
    PhysicsContact* contact = contactOf(arbiter);
    if (contact == nullptr) {
        return cpTrue;
    }
    return static_cast<PhysicsWorld*>(data)->handleContactPreSolve(contact) ? cpTrue : cpFalse;
}

void PhysicsWorldCallbacks::postSolve(cpArbiter* arbiter, cpSpace* /*space*/, cpDataPointer data) {
    PhysicsContact* contact = contactOf(arbiter);
    if (contact != nullptr) {
        static_cast<PhysicsWorld*>(data)->handleContactPostSolve(contact);
    }
}

// Ends the contact's life: listeners get the last event first, then the arbiter's pointer is
// cleared before the release so that it never dangles.
void PhysicsWorldCallbacks::separate(cpArbiter* arbiter, cpSpace* /*space*/, cpDataPointer data) {
    PhysicsContact* contact = contactOf(arbiter);
    if (contact == nullptr) {
        return;
    }
    static_cast<PhysicsWorld*>(data)->handleContactSeparate(contact);
    cpArbiterSetUserData(arbiter, nullptr);
    contact->release();
}

// Decides in three steps: joints that forbid collision, then whether listeners are told, then
// whether the shapes collide. A listener can veto a collision but cannot bring about one that the
// filter refused.
bool PhysicsWorld::handleContactBegin(PhysicsContact* contact) {
    PhysicsBody* bodyA = contact->getShapeA()->getBody();
    PhysicsBody* bodyB = contact->getShapeB()->getBody();

    // Bodies joined with collision off never touch, and nobody hears of it.
    if (bodyA != nullptr) {
        const std::vector<PhysicsJoint*> joints = bodyA->getJoints();
        for (PhysicsJoint* joint : joints) {
            // Only a joint listed in this world and with collision off can block the pair.
            if (joint->isCollisionEnabled() ||
                std::find(_joints.begin(), _joints.end(), joint) == _joints.end()) {
                continue;
            }
            PhysicsBody* other = joint->getBodyA() == bodyA ? joint->getBodyB() : joint->getBodyA();
            if (other == bodyB) {
                // Also silences the later events of this touch, since the other handlers test the
                // same flag.
                contact->_notificationEnabled = false;
                return false;
            }
        }
    }

    const PhysicsShape* shapeA = contact->getShapeA();
    const PhysicsShape* shapeB = contact->getShapeB();
    // Both directions must match. With A category 1 and test 2, and B category 2 and test 0, the
    // first half is 1 & 0 = 0, so no events are sent although A tests for B.
    if ((shapeA->getCategoryBitmask() & shapeB->getContactTestBitmask()) == 0 ||
        (shapeA->getContactTestBitmask() & shapeB->getCategoryBitmask()) == 0) {
        contact->_notificationEnabled = false;
    }

    bool collides;
    // A shared non-zero group overrides the collision masks: 3 and 3 collide, -3 and -3 pass
    // through, while 3 and 4 fall back to the masks.
    if (shapeA->getGroup() != 0 && shapeA->getGroup() == shapeB->getGroup()) {
        collides = shapeA->getGroup() > 0;
    } else {
        collides = (shapeB->getCollisionBitmask() & shapeA->getCategoryBitmask()) != 0 &&
                   (shapeA->getCollisionBitmask() & shapeB->getCategoryBitmask()) != 0;
    }

    // Listeners hear of the touch even when the pair passes through.
    if (contact->_notificationEnabled) {
        contact->prepareDispatch(this, PhysicsContact::EventCode::BEGIN);
        dispatchContact(contact);
    }
    if (!collides) {
        return false;
    }
    // The listener's answer is read once and set back to true, so a veto does not carry over into
    // the next event.
    const bool result = contact->_result;
    contact->_result = true;
    return result;
}

// Runs in each step while the shapes touch. False drops the collision for that step only, and a
// silenced pair returns true so that it still collides.
bool PhysicsWorld::handleContactPreSolve(PhysicsContact* contact) {
    if (!contact->_notificationEnabled) {
        return true;
    }
    contact->prepareDispatch(this, PhysicsContact::EventCode::PRESOLVE);
    dispatchContact(contact);
    const bool result = contact->_result;
    contact->_result = true;
    return result;
}

// The impulses are already applied here, so no answer is read back from the listeners.
void PhysicsWorld::handleContactPostSolve(PhysicsContact* contact) {
    if (!contact->_notificationEnabled) {
        return;
    }
    contact->prepareDispatch(this, PhysicsContact::EventCode::POSTSOLVE);
    dispatchContact(contact);
}

void PhysicsWorld::handleContactSeparate(PhysicsContact* contact) {
    if (!contact->_notificationEnabled) {
        return;
    }
    contact->prepareDispatch(this, PhysicsContact::EventCode::SEPARATE);
    dispatchContact(contact);
}

// Runs the listeners synchronously, inside the space's step, so their answer is in the contact
// when this returns. Without a dispatcher the filter alone decides.
void PhysicsWorld::dispatchContact(PhysicsContact* contact) {
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->dispatchEvent(contact);
    }
}

}  // namespace lark
