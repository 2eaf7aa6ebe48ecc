// The hooks a director installs into the layers below it: present with the
// director, wired to its services, and gone with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/ConfigFileObservers.h"
#include "lark/base/EventAcceleration.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerAcceleration.h"
#include "lark/base/FileLoader.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ViewToGLConverter.h"
#include "lark/platform/FileUtilsLoader.h"
#include "lark/platform/ios/Accelerometer.h"
#include "lark/platform/ios/AccelerometerHost.h"
#include "lark/scene/Director.h"
#include "lark/scene/DirectorHooks.h"
#include "lark/scene/EventDispatcher.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace {

// Each test starts from a fresh director on a 960 x 640 view. A test may replace that director
// through getInstance(), and TearDown then shuts down the replacement.
class DirectorHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = test::startHeadlessDirector(Size(960.0f, 640.0f));
        // Under the 2D projection the conversion is a plain flip of y. The 3D one puts the top
        // edge near 639.47 instead of 640, outside the 1e-3 tolerance used below.
        director->setProjection(Director::Projection::_2D);
    }

    void TearDown() override { test::shutDownDirector(); }

    Director* director = nullptr;
};

TEST_F(DirectorHooksTest, FilesAreReadThroughTheFileUtilities) {
    // The cast gives null both for no loader and for a loader of another type, so either one fails
    // here.
    EXPECT_NE(dynamic_cast<FileUtilsLoader*>(FileLoader::getInstalled()), nullptr);
}

TEST_F(DirectorHooksTest, TouchPointsConvertWithTheDirector) {
    ASSERT_TRUE(ViewToGLConverter::getInstalled());
    const Vec2 topLeft(0.0f, 0.0f);
    const Vec2 converted = ViewToGLConverter::convertToGL(topLeft);
    EXPECT_EQ(converted, director->convertToGL(topLeft));
    // View coordinates run down from the top; GL ones up from the bottom.
    EXPECT_NEAR(converted.x, 0.0f, 1e-3f);
    EXPECT_NEAR(converted.y, 640.0f, 1e-3f);
}

TEST_F(DirectorHooksTest, MainThreadWorkGoesToTheDirectorsCurrentScheduler) {
    EXPECT_EQ(MainThreadQueue::getScheduler(), director->getScheduler());
    Scheduler* replacement = new Scheduler();
    director->setScheduler(replacement);
    // The queue has to follow the swap: a scheduler pointer remembered from the director's start
    // would still name the old one.
    EXPECT_EQ(MainThreadQueue::getScheduler(), replacement);
    replacement->release();
}

TEST_F(DirectorHooksTest, LoadedSettingsAreAnnouncedThroughTheDirectorsDispatcher) {
    std::vector<std::string> heard;
    director->getEventDispatcher()->addCustomEventListener(
        "config_file_loaded", [&heard](EventCustom* event) { heard.push_back(event->getEventName()); });
    const ConfigFileObservers::Announcer announce = ConfigFileObservers::getAnnouncer();
    ASSERT_TRUE(announce);
    EventCustom loaded("config_file_loaded");
    // The announcer is called directly, with no config file loaded. The listener must have run by
    // the time the call returns, as the next line reads its result.
    announce(&loaded);
    EXPECT_EQ(heard, std::vector<std::string>{"config_file_loaded"});
}

TEST_F(DirectorHooksTest, AccelerometerRunsOnTheDirectorsSchedulerAndListeners) {
    AccelerometerHost* host = AccelerometerDispatcher::getHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->getScheduler(), director->getScheduler());
    int heard = 0;
    // A fixed priority ties the listener to no node, so the test needs no running scene.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([&heard](Acceleration*, Event*) { ++heard; }), 1);
    Acceleration sample;
    EventAcceleration event(sample);
    host->dispatchAcceleration(&event);
    EXPECT_EQ(heard, 1);
}

TEST_F(DirectorHooksTest, EveryHookGoesWithTheDirectorAndComesBackWithTheNextOne) {
    // Nothing before the next getInstance() may ask for the director: that call alone would make a
    // new one and install the hooks again.
    test::shutDownDirector();
    EXPECT_EQ(FileLoader::getInstalled(), nullptr);
    EXPECT_FALSE(ConfigFileObservers::getAnnouncer());
    EXPECT_FALSE(ViewToGLConverter::getInstalled());
    EXPECT_EQ(MainThreadQueue::getScheduler(), nullptr);
    EXPECT_EQ(AccelerometerDispatcher::getHost(), nullptr);

    // No view is set and no scene is run here: creating the director is enough to bring the hooks
    // back.
    director = Director::getInstance();
    EXPECT_NE(FileLoader::getInstalled(), nullptr);
    EXPECT_TRUE(ConfigFileObservers::getAnnouncer());
    EXPECT_TRUE(ViewToGLConverter::getInstalled());
    EXPECT_EQ(MainThreadQueue::getScheduler(), director->getScheduler());
    EXPECT_NE(AccelerometerDispatcher::getHost(), nullptr);
}

}  // namespace
}  // namespace lark
