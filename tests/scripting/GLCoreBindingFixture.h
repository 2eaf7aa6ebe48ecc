// The core-binding fixture on the shared headless GL context, for bindings
// whose natives make GL objects (programs, font atlases, render textures).
// Tests are skipped where no context can be had.
#pragma once

#include "tests/scripting/CoreBindingFixture.h"
#include "tests/scripting/SharedGLContextSetUp.h"

namespace lark {
namespace test {

class GLCoreBindingTest : public CoreBindingTest {
protected:
    void SetUp() override {
        enterSharedGLContext(&_context);
        if (_context == nullptr || HasFatalFailure()) {
            return;
        }
        CoreBindingTest::SetUp();
    }

    void TearDown() override {
        if (_context != nullptr) {
            CoreBindingTest::TearDown();
        }
    }

    HeadlessGLContext* _context = nullptr;
};

}  // namespace test
}  // namespace lark
