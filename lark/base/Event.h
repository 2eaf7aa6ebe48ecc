// Base of every event record handed to the event dispatcher.
//
// An event is built by its producer, dispatched once and thrown away. The
// dispatcher stamps the current target (the node of the listener being
// called) before every callback; a callback may stop the propagation, which
// ends the walk over the remaining listeners for good.
#pragma once

#include <cstdint>

#include "lark/base/Ref.h"

namespace lark {

class Node;

class Event : public Ref {
public:
    // The numbering also selects the listener id an event is filed under.
    enum class Type : int32_t {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }

    // Once stopped an event stays stopped: it is dispatched only once.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // Node of the listener being called, or null for listeners without one.
    Node* getCurrentTarget() const { return _currentTarget; }

protected:
    void setCurrentTarget(Node* target) { _currentTarget = target; }

    Type _type;
    bool _isStopped;
    Node* _currentTarget;

    friend class EventDispatcher;
};

}  // namespace lark
