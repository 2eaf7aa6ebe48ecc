// The accelerometer behind lark::Device: turns motion samples into
// acceleration events.
//
// One shared dispatcher owns the acceleration record and the motion source.
// Samples may arrive on any thread (the sensor's); each is handed to the
// main thread through the host's scheduler, and there it is copied into the
// record, rotated into the interface orientation and given to the host,
// which dispatches it to the acceleration listeners. The host is installed
// from above (the director installs one); without it updates cannot start
// and samples are not dispatched. The dispatcher's own operations are
// main-thread only.
#pragma once

#include <memory>

#include "lark/platform/standin/MotionSource.h"

namespace lark {

class Acceleration;
class AccelerometerHost;
class Scheduler;

class AccelerometerDispatcher {
public:
    // 50 samples per second until changed.
    static constexpr double kDefaultUpdateInterval = 0.02;

    static AccelerometerDispatcher* getInstance();
    // Process-wide, outliving the shared dispatcher; the host is owned from
    // here on, and the one it replaces is handed back. Null uninstalls;
    // updates already running keep the scheduler they started with.
    static std::unique_ptr<AccelerometerHost> setHost(std::unique_ptr<AccelerometerHost> host);
    // Null when none is installed.
    static AccelerometerHost* getHost();
    // Stops the updates and deletes the shared dispatcher; samples already
    // on their way to the main thread are dropped.
    static void destroyInstance();

    ~AccelerometerDispatcher();

    // True starts delivery through the host's current scheduler (again with
    // a new handler when already running); false stops it.
    void setAccelerometerEnabled(bool enabled);
    bool isAccelerometerEnabled() const;
    void setAccelerometerInterval(float seconds);

    // One sample, as the device's axes see it: stored, rotated by the
    // interface orientation and dispatched through the host at once. Main
    // thread.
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
