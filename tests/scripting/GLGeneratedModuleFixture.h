// The generated engine module on the shared headless GL context and a
// headless 960 x 640 director, for script tests whose natives make GL
// objects (textures, sprites, labels). Tests are skipped where no context
// can be had.
#pragma once

#include "lark/base/Scheduler.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"
#include "tests/scripting/GeneratedModuleFixture.h"
#include "tests/scripting/SharedGLContextSetUp.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

class GLGeneratedModuleTest : public GeneratedModuleTest {
protected:
    void SetUp() override {
        enterSharedGLContext(&_context);
        if (_context == nullptr || HasFatalFailure()) {
            return;
        }
        GeneratedModuleTest::SetUp();
    }

    void prepareEngine() override {
        startDirector();
        useDriverCapabilities();
        // The director's start resets the search paths.
        FileUtils::getInstance()->setSearchPaths({_dir.path()});
    }

    // The director the host starts on.
    virtual void startDirector() { startHeadlessDirector(Size(960, 640)); }

    void TearDown() override {
        if (_context == nullptr) {
            return;
        }
        Director::getInstance()->getScheduler()->unscheduleAll();
        GeneratedModuleTest::TearDown();
        shutDownDirector();
        if (capabilitiesChanged()) {
            capabilitiesChanged() = false;
            forgetGpuInfo();
        }
    }

    HeadlessGLContext* _context = nullptr;
};

}  // namespace test
}  // namespace lark
