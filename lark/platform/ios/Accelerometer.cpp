/*
 * Carries motion samples from the sensor's callback to the installed host. The callback queues
 * each sample on the host's scheduler; the queued function then checks that the dispatcher still
 * exists and calls accelerometer(), which fills the shared record, turns it to the interface
 * orientation and dispatches an event. The host lives in its own static slot, apart from the
 * dispatcher, and must be installed with a scheduler before updates are enabled. Restarting,
 * disabling and destroying all go through stopUpdates().
 */
#include "lark/platform/ios/Accelerometer.h"

#include <utility>

#include "lark/base/EventAcceleration.h"
#include "lark/base/Log.h"
#include "lark/base/Scheduler.h"
#include "lark/platform/ios/AccelerometerHost.h"
#include "lark/platform/standin/DeviceProfile.h"

namespace lark {

namespace {

AccelerometerDispatcher* s_sharedDispatcher = nullptr;

std::unique_ptr<AccelerometerHost>& installedHost() {
    static std::unique_ptr<AccelerometerHost> host;
    return host;
}

}  // namespace

AccelerometerDispatcher* AccelerometerDispatcher::getInstance() {
    if (s_sharedDispatcher == nullptr) {
        s_sharedDispatcher = new AccelerometerDispatcher();
    }
    return s_sharedDispatcher;
}

void AccelerometerDispatcher::destroyInstance() {
    // The destructor clears the shared pointer, so a repeated call deletes null and getInstance()
    // can build a new dispatcher.
    delete s_sharedDispatcher;
}

std::unique_ptr<AccelerometerHost> AccelerometerDispatcher::setHost(std::unique_ptr<AccelerometerHost> host) {
    std::unique_ptr<AccelerometerHost> previous = std::move(installedHost());
    installedHost() = std::move(host);
    return previous;
}

AccelerometerHost* AccelerometerDispatcher::getHost() {
    return installedHost().get();
}

// _self is the only lasting strong reference, so weak copies expire with the dispatcher; it holds
// a pointer, not ownership.
AccelerometerDispatcher::AccelerometerDispatcher()
    : _acceleration(new Acceleration()),
      _motionSource(new MotionSource()),
      _self(std::make_shared<AccelerometerDispatcher*>(this)) {
    _motionSource->setUpdateInterval(kDefaultUpdateInterval);
}

AccelerometerDispatcher::~AccelerometerDispatcher() {
    if (s_sharedDispatcher == this) {
        s_sharedDispatcher = nullptr;
    }
    stopUpdates();
}

void AccelerometerDispatcher::setAccelerometerEnabled(bool enabled) {
    // Stopping first gives back the earlier retain before _scheduler is overwritten; it also means
    // a failed enable leaves updates off.
    stopUpdates();
    if (!enabled) {
        return;
    }
    AccelerometerHost* host = getHost();
    if (host == nullptr) {
        log("AccelerometerDispatcher: no host is installed to deliver samples to");
        return;
    }
    Scheduler* scheduler = host->getScheduler();
    if (scheduler == nullptr) {
        log("AccelerometerDispatcher: no scheduler to deliver samples through");
        return;
    }
    scheduler->retain();
    _scheduler = scheduler;
    std::weak_ptr<AccelerometerDispatcher*> self = _self;
    // Runs on the sensor's thread: only the scheduler's queue is touched
    // there; the scheduler stays retained until the source has stopped.
    _motionSource->start([scheduler, self](const MotionSource::Sample& sample) {
        // The sample is captured by value because the queued function may run after this
        // callback's reference has ended.
        scheduler->performFunctionInMainThread([self, sample]() {
            if (std::shared_ptr<AccelerometerDispatcher*> alive = self.lock()) {
                (*alive)->accelerometer(sample);
            }
        });
    });
}

bool AccelerometerDispatcher::isAccelerometerEnabled() const {
    return _motionSource->isActive();
}

void AccelerometerDispatcher::setAccelerometerInterval(float seconds) {
    _motionSource->setUpdateInterval(static_cast<double>(seconds));
}

void AccelerometerDispatcher::stopUpdates() {
    // The source must stop before the release, since its handler holds the scheduler as a raw
    // pointer.
    _motionSource->stop();
    if (_scheduler != nullptr) {
        _scheduler->release();
        _scheduler = nullptr;
    }
}

void AccelerometerDispatcher::accelerometer(const MotionSource::Sample& sample) {
    _acceleration->x = sample.x;
    _acceleration->y = sample.y;
    _acceleration->z = sample.z;
    _acceleration->timestamp = sample.timestamp;

    // Both originals are needed because x is overwritten before y is set: in LandscapeHomeRight,
    // (0.5, -0.8) becomes (0.8, 0.5).
    const double x0 = _acceleration->x;
    const double y0 = _acceleration->y;
    switch (DeviceProfile::getInstance()->getOrientation()) {
        case DeviceProfile::Orientation::Portrait:
            break;
        case DeviceProfile::Orientation::PortraitUpsideDown:
            // Half a turn: both axes point the other way.
            _acceleration->x = -x0;
            _acceleration->y = -y0;
            break;
        case DeviceProfile::Orientation::LandscapeHomeRight:
            _acceleration->x = -y0;
            _acceleration->y = x0;
            break;
        case DeviceProfile::Orientation::LandscapeHomeLeft:
            _acceleration->x = y0;
            _acceleration->y = -x0;
            break;
        // The sample still goes out, unrotated.
        default:
            log("unknown orientation");
            break;
    }

    AccelerometerHost* host = getHost();
    if (host == nullptr) {
        log("AccelerometerDispatcher: no host is installed; the sample is not dispatched");
        return;
    }
    EventAcceleration event(*_acceleration);
    host->dispatchAcceleration(&event);
}

}  // namespace lark
