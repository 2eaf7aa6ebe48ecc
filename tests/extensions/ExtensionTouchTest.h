// The fixtures of the extension views' and controls' touch tests: a
// headless director with a 960 x 640 window running a scene, touches sent
// through its event dispatcher, and frames stepped by hand (the scheduler,
// which also runs the actions). The view's scale is chosen so that a point
// is 1/163 inch whatever the device profile says: a phone of 163 dots per
// inch with one pixel per point. ExtensionGLTouchTest adds the shared GL
// context, for controls whose pictures load from files, and finds the
// generated control fixtures by their names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/ios/Device.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "tests/support/FingerTouches.h"
#include "tests/support/GLTest.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

constexpr float kExtensionWindowWidth = 960.0f;
constexpr float kExtensionWindowHeight = 640.0f;
constexpr float kPhoneDpi = 163.0f;

class PhoneScaledView : public HeadlessGLView {
public:
    explicit PhoneScaledView(const Size& size) : HeadlessGLView(size, nullptr) {}
    float getScaleX() const override { return static_cast<float>(Device::getDPI()) / kPhoneDpi; }
    float getScaleY() const override { return getScaleX(); }
};

template <typename Base>
class ExtensionTouchFixture : public Base, public FingerTouches {
protected:
    ExtensionTouchFixture() : FingerTouches(kExtensionWindowHeight) {}

    void SetUp() override {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) {
            return;
        }
        shutDownDirector();
        director = Director::getInstance();
        auto* view = new PhoneScaledView(Size(kExtensionWindowWidth, kExtensionWindowHeight));
        director->setOpenGLView(view);
        view->release();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        // An orthographic projection maps window points onto the scene
        // exactly, so that distances of hundredths of a point hold.
        director->setProjection(Director::Projection::_2D);
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
        if constexpr (std::is_base_of<GLTest, Base>::value) {
            // Textures are refused above the maximum size the driver reports.
            useDriverCapabilities();
        }
        savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(fixtureDirectory());
        started = true;
    }

    void TearDown() override {
        if (started) {
            FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
            PoolManager::getInstance()->getCurrentPool()->clear();
            shutDownDirector();
        }
        Base::TearDown();
    }

    // The frame on which a timer scheduled since the last frame starts
    // counting (it fires from the next one on).
    void startTimers() { step(); }
    // One frame of the scheduler (timers, per-frame updates, actions).
    void step(float dt = 1.0f / 60.0f) { director->getScheduler()->update(dt); }
    void steps(int count, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) {
            step(dt);
        }
    }

    EventDispatcher* touchDispatcher() const override { return dispatcher; }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    bool started = false;
    std::vector<std::string> savedSearchPaths;
};

using ExtensionTouchTest = ExtensionTouchFixture<::testing::Test>;
using ExtensionGLTouchTest = ExtensionTouchFixture<GLTest>;

}  // namespace test
}  // namespace lark
