// Base of the listener records the event dispatcher files and calls.
//
// A listener carries the id it is filed under, its kind and one generic
// event callback; each kind turns that generic call into calls of its own
// callbacks with the event's data. While registered it also carries the
// dispatcher's bookkeeping: fixed priority (0 for a listener ordered by its
// node), the associated node (not retained) and the paused flag that
// follows the node's running state. Only the owner toggles enabled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lark/base/Ref.h"

namespace lark {

class Event;
class Node;

class EventListener : public Ref {
public:
    // 7 has no listener kind in this system.
    enum class Type : int32_t {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    ~EventListener() override;

    // Whether the callbacks are complete enough for the dispatcher to accept
    // the listener. The base answers whether the event callback is set.
    virtual bool checkAvailable() = 0;

    // A new autoreleased, unregistered, paused listener with copies of the
    // callbacks; null when allocation fails.
    virtual EventListener* clone() = 0;

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }

    // The dispatcher's bookkeeping, read-only for everyone else.
    bool isRegistered() const { return _isRegistered; }
    bool isPaused() const { return _paused; }
    int32_t getFixedPriority() const { return _fixedPriority; }
    Node* getAssociatedNode() const { return _node; }

protected:
    EventListener();

    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    std::function<void(Event*)> _onEvent;
    Type _type;
    ListenerID _listenerID;
    bool _isRegistered;
    int32_t _fixedPriority;
    Node* _node;
    bool _paused;
    bool _isEnabled;

    friend class EventDispatcher;
};

}  // namespace lark
