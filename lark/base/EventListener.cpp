#include "lark/base/EventListener.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace lark {

EventListener::EventListener()
    : _type(Type::UNKNOWN),
      _isRegistered(false),
      _fixedPriority(0),
      _node(nullptr),
      _paused(true),
      _isEnabled(true) {}

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const ListenerID& listenerID,
                         const std::function<void(Event*)>& callback) {
    _onEvent = callback;
    _type = type;
    _isEnabled = true;
    // A listener initialised again while a dispatcher holds it (a script
    // giving it another callback, even from inside its own call) stays
    // registered and keeps running; the dispatcher files it under its id,
    // which stays too.
    if (_isRegistered) {
        if (listenerID != _listenerID) {
            log("EventListener::init: a registered listener keeps its event id \"%s\"; remove it and add it "
                "again to listen to \"%s\"",
                printableName(_listenerID).c_str(), printableName(listenerID).c_str());
        }
        return true;
    }
    _listenerID = listenerID;
    _paused = true;
    return true;
}

bool EventListener::checkAvailable() {
    return _onEvent != nullptr;
}

}  // namespace lark
