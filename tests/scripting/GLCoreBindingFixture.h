// The core-binding fixture on the shared headless GL context, for bindings
// whose natives make GL objects (programs, font atlases, render textures).
// Tests are skipped where no context can be had.
#pragma once

#include "lark/renderer/GLStateCache.h"
#include "tests/scripting/CoreBindingFixture.h"
#include "tests/support/GLTest.h"

namespace lark {
namespace test {

class GLCoreBindingTest : public CoreBindingTest {
protected:
    void SetUp() override {
        _context = SharedGLContext::get();
        if (_context == nullptr) {
            GTEST_SKIP() << "no headless GL context: " << SharedGLContext::reason();
        }
        ASSERT_TRUE(_context->makeCurrent());
        GLStateCache::invalidateStateCache();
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
