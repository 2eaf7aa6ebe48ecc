// Acceleration listener: hands the callback the event's own copy of the
// sample.
#pragma once

#include <functional>
#include <string>

#include "lark/base/EventListener.h"

namespace lark {

class Acceleration;

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__lk_acceleration"

    using AccelerationCallback = std::function<void(Acceleration*, Event*)>;

    static EventListenerAcceleration* create(const AccelerationCallback& callback);

    EventListenerAcceleration();
    ~EventListenerAcceleration() override;
    bool init(const AccelerationCallback& callback);

    // Always available: an empty callback simply hears nothing.
    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

    AccelerationCallback onAcceleration;
};

}  // namespace lark
