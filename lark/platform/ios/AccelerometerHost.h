// AccelerometerHost: what the accelerometer needs from the engine above it.
//
// Samples arrive on the sensor's thread and travel to the main thread
// through a scheduler's queue; there each becomes an acceleration event for
// the engine's listeners. The scheduler and the listeners both belong to the
// director, a layer above the platform, so the director installs a host
// (AccelerometerDispatcher::setHost, which owns it). Main thread only: the
// sensor's thread never calls the host.
#pragma once

namespace lark {

class EventAcceleration;
class Scheduler;

class AccelerometerHost {
public:
    virtual ~AccelerometerHost() = default;

    // The scheduler whose queue carries samples to the main thread, asked
    // when updates are enabled; null when there is none.
    virtual Scheduler* getScheduler() = 0;

    // Hands one event to the acceleration listeners at once.
    virtual void dispatchAcceleration(EventAcceleration* event) = 0;
};

}  // namespace lark
