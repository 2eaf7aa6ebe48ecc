// Base of GL tests that also need a director: the shared GL context, a fresh
// headless director (its texture cache loads files, its reset tears the
// engine's caches down after every test) and the driver's real limits, since
// textures are refused above the maximum size the driver reports.
#pragma once

#include <gtest/gtest.h>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

class DirectorGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        startHeadlessDirector(Size(static_cast<float>(kSurfaceSize), static_cast<float>(kSurfaceSize)));
        useDriverCapabilities();
    }

    void TearDown() override {
        if (context != nullptr) {
            PoolManager::getInstance()->getCurrentPool()->clear();
            shutDownDirector();
        }
        GLTest::TearDown();
    }
};

}  // namespace test
}  // namespace lark
