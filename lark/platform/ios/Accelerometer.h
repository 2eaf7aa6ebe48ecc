// The accelerometer behind lark::Device: turns motion samples into
// acceleration events.
//
// One shared dispatcher owns the acceleration record and the motion source.
// Samples may arrive on any thread (the sensor's); each is handed to the
// main thread through the scheduler, and there it is copied into the
// record, rotated into the interface orientation and dispatched to the
// acceleration listeners. The dispatcher's own operations are main-thread
// only.
#pragma once

#include <memory>

#include "lark/platform/standin/MotionSource.h"

namespace lark {

class Acceleration;
class Scheduler;

class AccelerometerDispatcher {
public:
    // 50 samples per second until changed.
    static constexpr double kDefaultUpdateInterval = 0.02;

    static AccelerometerDispatcher* getInstance();
    // Stops the updates and deletes the shared dispatcher; samples already
    // on their way to the main thread are dropped.
    static void destroyInstance();

    ~AccelerometerDispatcher();

    // True starts delivery through the director's current scheduler (again
    // with a new handler when already running); false stops it.
    void setAccelerometerEnabled(bool enabled);
    bool isAccelerometerEnabled() const;
    void setAccelerometerInterval(float seconds);

    // One sample, as the device's axes see it: stored, rotated by the
    // interface orientation and dispatched at once. Main thread.
    void accelerometer(const MotionSource::Sample& sample);

    const Acceleration& getAcceleration() const { return *_acceleration; }
    MotionSource* getMotionSource() { return _motionSource.get(); }

    AccelerometerDispatcher(const AccelerometerDispatcher&) = delete;
    AccelerometerDispatcher& operator=(const AccelerometerDispatcher&) = delete;

private:
    AccelerometerDispatcher();

    void stopUpdates();

    std::unique_ptr<Acceleration> _acceleration;
    std::unique_ptr<MotionSource> _motionSource;
    // The scheduler samples are posted through, retained while running.
    Scheduler* _scheduler = nullptr;
    // Lets samples queued for the main thread find out whether this
    // dispatcher still exists when they run.
    std::shared_ptr<AccelerometerDispatcher*> _self;
};

}  // namespace lark
