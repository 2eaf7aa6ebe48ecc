// Listener of a named event: filed under the event name itself. Other
// subsystems derive their own named listeners from it.
#pragma once

#include <functional>
#include <string>

#include "lark/base/EventListener.h"

namespace lark {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    using CustomCallback = std::function<void(EventCustom*)>;

    static EventListenerCustom* create(const std::string& eventName, const CustomCallback& callback);

    EventListenerCustom();
    ~EventListenerCustom() override;
    bool init(const ListenerID& listenerID, const CustomCallback& callback);

    // Needs a callback: a custom listener that cannot hear anything is
    // refused.
    bool checkAvailable() override;
    EventListenerCustom* clone() override;

protected:
    CustomCallback _onCustomEvent;
};

}  // namespace lark
