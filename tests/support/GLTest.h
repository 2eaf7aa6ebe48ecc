// The GL fixture shared by rendering tests: one headless GLES2 context
// (64x64 pbuffer) per test binary, made current before every test.
//
// The context is created by the first GL test and destroyed, together with
// the GL-owning singletons, after the last test of the binary. Where EGL is
// unavailable every GL test is skipped with the reason.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "tests/support/GpuSettings.h"

namespace lark {
namespace test {

constexpr int32_t kSurfaceSize = 64;

class SharedGLContext {
public:
    // Null when EGL cannot give a context; reason() then says why.
    static HeadlessGLContext* get() {
        State& state = instance();
        if (!state.tried) {
            state.tried = true;
            state.context = HeadlessGLContext::create(kSurfaceSize, kSurfaceSize, &state.reason);
        }
        return state.context.get();
    }

    static const std::string& reason() { return instance().reason; }

    // Releases what holds GL objects while the context is still current,
    // then the context.
    static void destroy() {
        State& state = instance();
        if (state.context) {
            state.context->makeCurrent();
            GLProgramCache::destroyInstance();
            PoolManager::getInstance()->getCurrentPool()->clear();
            state.context.reset();
        }
    }

private:
    struct State {
        bool tried = false;
        std::unique_ptr<HeadlessGLContext> context;
        std::string reason;
    };

    static State& instance() {
        static State state;
        return state;
    }
};

class GLContextEnvironment : public ::testing::Environment {
public:
    void TearDown() override { SharedGLContext::destroy(); }
};

// Registered once per binary, before main runs the tests.
inline ::testing::Environment* const kGLContextEnvironment =
    ::testing::AddGlobalTestEnvironment(new GLContextEnvironment());

// Base of every test that needs GL: the shared context is current, the GL
// state cache starts empty and GL errors are cleared; objects autoreleased
// during the test are released while the context is still current.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = SharedGLContext::get();
        if (context == nullptr) {
            GTEST_SKIP() << "no headless GL context (EGL/Mesa unavailable): " << SharedGLContext::reason();
        }
        ASSERT_TRUE(context->makeCurrent());
        glViewport(0, 0, kSurfaceSize, kSurfaceSize);
        GLStateCache::invalidateStateCache();
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void TearDown() override {
        if (context != nullptr) {
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        if (capabilitiesChanged()) {
            // The next test starts from a settings store that never asked
            // the driver, as the engine does.
            capabilitiesChanged() = false;
            forgetGpuInfo();
        }
    }

    HeadlessGLContext* context = nullptr;
};

// A GL test that runs as a game does: the settings store reports the
// driver's own extensions (vertex-array objects on Mesa).
class DriverGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (context != nullptr) {
            useDriverCapabilities();
        }
    }
};

}  // namespace test
}  // namespace lark
