// The motion manager's accelerometer, fed by whoever holds the source.
//
// On a device the sensor delivers samples at the update interval; here
// samples are pushed (pushSample), from any thread, and reach the handler
// installed by start() on the pushing thread. stop() waits for a handler
// call in progress, so once it returns the handler is never called again.
#pragma once

#include <functional>
#include <mutex>

namespace lark {

class MotionSource {
public:
    // x, y, z in units of gravity, as the device's axes see them.
    struct Sample {
        double x;
        double y;
        double z;
        double timestamp;
    };

    using Handler = std::function<void(const Sample&)>;

    MotionSource() = default;
    ~MotionSource();

    // Seconds between samples the device would deliver; kept across
    // stop and start.
    void setUpdateInterval(double seconds);
    double getUpdateInterval() const;

    // Replaces any running handler.
    void start(Handler handler);
    void stop();
    bool isActive() const;

    // Any thread. False (and nothing delivered) while stopped.
    bool pushSample(const Sample& sample);

    MotionSource(const MotionSource&) = delete;
    MotionSource& operator=(const MotionSource&) = delete;

private:
    mutable std::mutex _mutex;
    double _updateInterval = 0.0;
    Handler _handler;
};

}  // namespace lark
