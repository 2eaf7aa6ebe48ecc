// The accelerometer: samples pushed on another thread reach acceleration
// listeners on the main thread, turned into the interface orientation.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "lark/base/EventAcceleration.h"
#include "lark/base/EventListenerAcceleration.h"
#include "lark/base/Scheduler.h"
#include "lark/platform/ios/Accelerometer.h"
#include "lark/platform/ios/AccelerometerHost.h"
#include "lark/platform/ios/Device.h"
#include "lark/platform/standin/DeviceProfile.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// Records what the acceleration listener was handed, along with the thread it ran on, so tests can
// check both values and delivery thread. A sample pushed into the motion source from another
// thread waits until the host's scheduler is updated; then the dispatcher turns it into the
// interface orientation, keeps it as its latest acceleration and passes it to the host, which
// dispatches it to listeners. Tests therefore enable the accelerometer, push, call update
// themselves and then look at what arrived. Calling accelerometer directly skips the queue.
struct Received {
    double x;
    double y;
    double z;
    double timestamp;
    std::thread::id thread;
};

class AccelerometerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback captures this, so the listener has to be removed before the fixture goes
        // away; TearDown does that.
        _listener = EventListenerAcceleration::create([this](Acceleration* acc, Event*) {
            _received.push_back({acc->x, acc->y, acc->z, acc->timestamp, std::this_thread::get_id()});
        });
        // Without a GL view the director leaves its dispatcher switched off.
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
    }

    // The order matters: the dispatcher goes while the director and its scheduler still exist, and
    // the listener is removed before the director is shut down. The orientation is reset last so
    // that the next test starts from the default device.
    void TearDown() override {
        AccelerometerDispatcher::destroyInstance();
        Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        test::shutDownDirector();
        DeviceProfile::getInstance()->reset();
    }

    // Pushes from a thread of its own, as the sensor would.
    static void pushFromSensorThread(const MotionSource::Sample& sample) {
        // Joining before returning makes the push complete by the time the test goes on, so the
        // tests need no waiting and samples keep the order of the calls.
        std::thread sensor(
            [sample]() { AccelerometerDispatcher::getInstance()->getMotionSource()->pushSample(sample); });
        sensor.join();
    }

    EventListenerAcceleration* _listener = nullptr;
    std::vector<Received> _received;
};

// x and y are the values expected after turning; the sample put in is the same for all cases.
struct OrientationCase {
    DeviceProfile::Orientation orientation;
    double x;
    double y;
};

// Feeds (0.1, -0.9) in for each orientation. Upside down negates both axes, home right gives (-y,
// x) = (0.9, 0.1), and home left gives (y, -x) = (-0.9, -0.1). An unknown orientation is treated
// as portrait, and z and the timestamp pass through unchanged.
TEST_F(AccelerometerTest, SamplesTurnWithTheInterface) {
    const OrientationCase cases[] = {
        {DeviceProfile::Orientation::Portrait, 0.1, -0.9},
        {DeviceProfile::Orientation::PortraitUpsideDown, -0.1, 0.9},
        {DeviceProfile::Orientation::LandscapeHomeRight, 0.9, 0.1},
        {DeviceProfile::Orientation::LandscapeHomeLeft, -0.9, -0.1},
        {DeviceProfile::Orientation::Unknown, 0.1, -0.9},
    };
    AccelerometerDispatcher* dispatcher = AccelerometerDispatcher::getInstance();
    for (const OrientationCase& c : cases) {
        _received.clear();
        DeviceProfile::getInstance()->setOrientation(c.orientation);
        // Called on the test's own thread, this dispatches at once, so the result can be checked
        // without a scheduler update.
        dispatcher->accelerometer({0.1, -0.9, 0.25, 12.5});
        ASSERT_EQ(1u, _received.size());
        EXPECT_DOUBLE_EQ(c.x, _received[0].x);
        EXPECT_DOUBLE_EQ(c.y, _received[0].y);
        EXPECT_DOUBLE_EQ(0.25, _received[0].z);
        EXPECT_DOUBLE_EQ(12.5, _received[0].timestamp);
        EXPECT_DOUBLE_EQ(c.x, dispatcher->getAcceleration().x);
    }
}

TEST_F(AccelerometerTest, SensorSamplesArriveOnTheMainThreadAtTheNextUpdate) {
    DeviceProfile::getInstance()->setOrientation(DeviceProfile::Orientation::LandscapeHomeRight);
    Device::setAccelerometerEnabled(true);
    pushFromSensorThread({0.1, -0.9, 0.0, 1.0});
    pushFromSensorThread({0.2, 0.3, -1.0, 2.0});
    // The pushes have finished, yet nothing may arrive before the scheduler runs, or listeners
    // would be called on the sensor's thread.
    EXPECT_TRUE(_received.empty());

    Director::getInstance()->getScheduler()->update(0.016f);
    // One update delivers both waiting samples, oldest first. The second turns from (0.2, 0.3)
    // into (-0.3, 0.2).
    ASSERT_EQ(2u, _received.size());
    EXPECT_EQ(std::this_thread::get_id(), _received[0].thread);
    EXPECT_DOUBLE_EQ(0.9, _received[0].x);
    EXPECT_DOUBLE_EQ(0.1, _received[0].y);
    EXPECT_DOUBLE_EQ(-0.3, _received[1].x);
    EXPECT_DOUBLE_EQ(0.2, _received[1].y);
    EXPECT_DOUBLE_EQ(-1.0, _received[1].z);
}

TEST_F(AccelerometerTest, DisabledDeliversNothing) {
    Device::setAccelerometerEnabled(true);
    Device::setAccelerometerEnabled(false);
    // The source turns the sample down and says so by its result. It isn't kept for later either:
    // after enabling again, exactly one sample arrives.
    EXPECT_FALSE(AccelerometerDispatcher::getInstance()->getMotionSource()->pushSample({0.1, 0.2, 0.3, 0.0}));
    Director::getInstance()->getScheduler()->update(0.016f);
    EXPECT_TRUE(_received.empty());

    // Enabling again starts delivery again.
    Device::setAccelerometerEnabled(true);
    pushFromSensorThread({0.1, 0.2, 0.3, 0.0});
    Director::getInstance()->getScheduler()->update(0.016f);
    EXPECT_EQ(1u, _received.size());
}

TEST_F(AccelerometerTest, IntervalDefaultsToFiftyPerSecondAndPersists) {
    MotionSource* source = AccelerometerDispatcher::getInstance()->getMotionSource();
    EXPECT_DOUBLE_EQ(0.02, source->getUpdateInterval());
    // Set while the accelerometer is off, then checked after switching on and off, so neither step
    // may bring back the default of 0.02.
    Device::setAccelerometerInterval(0.1f);
    Device::setAccelerometerEnabled(true);
    Device::setAccelerometerEnabled(false);
    // The interval is passed as a float, and 0.1f widened to double differs from 0.1 by more than
    // this comparison allows, hence the cast.
    EXPECT_DOUBLE_EQ(static_cast<double>(0.1f), source->getUpdateInterval());
}

TEST_F(AccelerometerTest, SamplesQueuedForADestroyedDispatcherAreDropped) {
    Device::setAccelerometerEnabled(true);
    pushFromSensorThread({0.1, 0.2, 0.3, 0.0});
    // The sample is still waiting in the scheduler when its dispatcher goes, so the update below
    // must neither reach the destroyed object nor notify the listener. TearDown then calls
    // destroyInstance a second time.
    AccelerometerDispatcher::destroyInstance();
    Director::getInstance()->getScheduler()->update(0.016f);
    EXPECT_TRUE(_received.empty());
}

// A host of the test's own: its scheduler carries the samples, and it keeps
// count of the events it was handed.
class RecordingHost : public AccelerometerHost {
public:
    explicit RecordingHost(Scheduler* scheduler) : _scheduler(scheduler) {}

    Scheduler* getScheduler() override { return _scheduler; }
    void dispatchAcceleration(EventAcceleration* event) override {
        if (event->getType() == Event::Type::ACCELERATION) {
            ++dispatched;
        }
    }

    int dispatched = 0;

private:
    // Borrowed, not owned: the test that created the scheduler releases it after this host is
    // gone.
    Scheduler* _scheduler;
};

TEST_F(AccelerometerTest, SamplesTravelThroughTheInstalledHost) {
    Scheduler* hostScheduler = new Scheduler();
    auto host = std::make_unique<RecordingHost>(hostScheduler);
    // Taken before the host is moved away, and valid as long as the host stays installed.
    RecordingHost* recording = host.get();
    // setHost takes over the new host and hands back the former one, which the test must hold on
    // to so that it can be put back at the end.
    std::unique_ptr<AccelerometerHost> directors = AccelerometerDispatcher::setHost(std::move(host));
    ASSERT_NE(directors, nullptr);
    EXPECT_EQ(AccelerometerDispatcher::getHost(), recording);

    DeviceProfile::getInstance()->setOrientation(DeviceProfile::Orientation::LandscapeHomeRight);
    Device::setAccelerometerEnabled(true);
    pushFromSensorThread({0.1, -0.9, 0.0, 1.0});
    // Updating the director's scheduler must have no effect, as the sample was queued on the
    // scheduler of the installed host.
    Director::getInstance()->getScheduler()->update(0.016f);
    EXPECT_EQ(0, recording->dispatched);
    hostScheduler->update(0.016f);
    EXPECT_EQ(1, recording->dispatched);
    EXPECT_DOUBLE_EQ(0.9, AccelerometerDispatcher::getInstance()->getAcceleration().x);
    EXPECT_DOUBLE_EQ(0.1, AccelerometerDispatcher::getInstance()->getAcceleration().y);
    // The director's listeners hear only through the director's host.
    EXPECT_TRUE(_received.empty());

    // Delivery stops first, then the director's host returns, and the scheduler is released last
    // because the recording host points to it.
    Device::setAccelerometerEnabled(false);
    AccelerometerDispatcher::setHost(std::move(directors));
    hostScheduler->release();
}

// Enabling without a host leaves the accelerometer off and logs why, since there is no scheduler
// to carry samples.
TEST_F(AccelerometerTest, WithoutAHostNothingStartsAndNothingIsDispatched) {
    std::unique_ptr<AccelerometerHost> directors = AccelerometerDispatcher::setHost(nullptr);
    EXPECT_EQ(AccelerometerDispatcher::getHost(), nullptr);
    test::LogCapture logs;
    Device::setAccelerometerEnabled(true);
    EXPECT_FALSE(AccelerometerDispatcher::getInstance()->isAccelerometerEnabled());
    EXPECT_TRUE(logs.contains("AccelerometerDispatcher: no host is installed to deliver samples to"));

    // A sample handed over directly is still recorded, but reaches no one.
    AccelerometerDispatcher::getInstance()->accelerometer({0.1, -0.9, 0.25, 12.5});
    EXPECT_DOUBLE_EQ(0.25, AccelerometerDispatcher::getInstance()->getAcceleration().z);
    EXPECT_TRUE(logs.contains("AccelerometerDispatcher: no host is installed; the sample is not dispatched"));
    EXPECT_TRUE(_received.empty());

    // The host is set through a static call and not held by the fixture, so the test puts back the
    // one it found.
    AccelerometerDispatcher::setHost(std::move(directors));
}

}  // namespace
}  // namespace lark
