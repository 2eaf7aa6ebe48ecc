// The start of every scripting fixture that runs on the shared headless GL
// context: make it current and forget the state cache a previous test left.
// Where no context can be had the test is skipped and *context stays null;
// callers stop their set-up when it is null or a fatal failure was recorded.
#pragma once

#include "lark/renderer/GLStateCache.h"
#include "tests/support/GLTest.h"

namespace lark {
namespace test {

inline void enterSharedGLContext(HeadlessGLContext** context) {
    *context = SharedGLContext::get();
    if (*context == nullptr) {
        GTEST_SKIP() << "no headless GL context: " << SharedGLContext::reason();
    }
    ASSERT_TRUE((*context)->makeCurrent());
    GLStateCache::invalidateStateCache();
}

}  // namespace test
}  // namespace lark
