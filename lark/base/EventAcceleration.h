// One accelerometer sample and the event that carries a copy of it.
#pragma once

#include "lark/base/Event.h"
#include "lark/base/Ref.h"

namespace lark {

// Already turned to the interface orientation by the accelerometer.
class Acceleration : public Ref {
public:
    Acceleration();

    double x;
    double y;
    double z;
    // Seconds, as the platform reports them.
    double timestamp;
};

class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc);
    ~EventAcceleration() override;

private:
    Acceleration _acc;

    friend class EventListenerAcceleration;
};

}  // namespace lark
