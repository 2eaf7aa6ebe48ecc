/*
 * Hands pushed samples to one replaceable handler, with a single mutex guarding the handler, the
 * interval and the delivery itself.
 */
#include "lark/platform/standin/MotionSource.h"

#include <utility>

namespace lark {

MotionSource::~MotionSource() {
    stop();
}

void MotionSource::setUpdateInterval(double seconds) {
    std::lock_guard<std::mutex> lock(_mutex);
    _updateInterval = seconds;
}

double MotionSource::getUpdateInterval() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _updateInterval;
}

void MotionSource::start(Handler handler) {
    std::lock_guard<std::mutex> lock(_mutex);
    _handler = std::move(handler);
}

void MotionSource::stop() {
    // Taking the lock waits for a delivery in progress.
    std::lock_guard<std::mutex> lock(_mutex);
    _handler = nullptr;
}

bool MotionSource::isActive() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<bool>(_handler);
}

bool MotionSource::pushSample(const Sample& sample) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_handler) {
        return false;
    }
    // Runs with the lock held, which is what makes stop() wait. The mutex is not recursive, so the
    // handler must not call back into this source.
    _handler(sample);
    return true;
}

}  // namespace lark
