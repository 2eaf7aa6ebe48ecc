// One touching pair of 2D physics shapes, handed to listeners as the custom
// event "PhysicsContactEvent".
//
// A contact lives from the pair's first touch to its separation and is
// dispatched at each stage (begin, pre-solve, post-solve, separate) through
// the scene's event dispatcher; the event code tells the stage. Pairs whose
// contact-test masks exclude each other, or that a joint keeps apart, are
// never dispatched. Listeners read the contact during the dispatch only.
#pragma once

#include "lark/base/EventCustom.h"

struct cpArbiter;

namespace lark {

class PhysicsShape;
class PhysicsWorld;

class PhysicsContact : public EventCustom {
public:
    static constexpr const char* kEventName = "PhysicsContactEvent";

    enum class EventCode { NONE = 0, BEGIN = 1, PRESOLVE = 2, POSTSOLVE = 3, SEPARATE = 4 };

    // Null when either shape is missing or memory runs out. The new contact
    // has one reference, which the world drops at separation.
    static PhysicsContact* construct(PhysicsShape* shapeA, PhysicsShape* shapeB);

    PhysicsWorld* getWorld() const { return _world; }
    PhysicsShape* getShapeA() const { return _shapeA; }
    PhysicsShape* getShapeB() const { return _shapeB; }
    EventCode getEventCode() const { return _eventCode; }
    bool isNotificationEnabled() const { return _notificationEnabled; }
    cpArbiter* getArbiter() const { return _arbiter; }

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldCallbacks;

    PhysicsContact(PhysicsShape* shapeA, PhysicsShape* shapeB);

    // Readies the contact for its next dispatch: one event object goes out
    // up to four times, so an earlier stop must not silence the next stage.
    void prepareDispatch(PhysicsWorld* world, EventCode code);

    PhysicsWorld* _world;
    PhysicsShape* _shapeA;
    PhysicsShape* _shapeB;
    EventCode _eventCode;
    bool _notificationEnabled;
    bool _result;
    cpArbiter* _arbiter;
};

}  // namespace lark
