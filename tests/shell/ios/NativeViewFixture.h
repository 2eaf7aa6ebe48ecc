// A surface view bound to the director's GL view, for the native views
// placed over it (edit-box widgets, web and movie views), with the main run
// loop turning without waiting.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/standin/DeviceProfile.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/scene/Director.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/SurfaceViewSupport.h"

namespace lark {
namespace test {

class NativeViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!surfaceViewsAvailable()) {
            GTEST_SKIP() << "no GL context for surface views on this machine";
        }
        _surface = makeSurfaceView(Size(400, 300), 2.0f);
        _view = GLViewImpl::createWithEAGLView(_surface.get());
        Director::getInstance()->setOpenGLView(_view);
        standin::RunLoop::getMain()->setPacer(standin::FramePacer(0.0));
    }

    void TearDown() override {
        standin::RunLoop::getMain()->setClock(nullptr);
        standin::RunLoop::getMain()->setPacer(standin::FramePacer());
        shutDownDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
        DeviceProfile::getInstance()->reset();
    }

    // Turns the main run loop until `done` or `seconds` have passed; the
    // answer of `done` at the end.
    static bool turnUntil(const std::function<bool()>& done, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            standin::RunLoop::getMain()->runOnce();
            if (!done()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return done();
    }

    std::unique_ptr<LKEAGLView> _surface;
    GLViewImpl* _view = nullptr;
};

}  // namespace test
}  // namespace lark
