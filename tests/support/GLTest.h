// The GL fixture shared by rendering tests: one headless GLES2 context
// (64x64 pbuffer) per test binary, made current before every test, a
// journal of the calls made through gl::calls and a log catcher.
//
// The context is created by the first GL test and destroyed, together with
// the GL-owning singletons, after the last test of the binary. Where EGL is
// unavailable every GL test is skipped with the reason.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lark/core/AutoreleasePool.h"
#include "lark/core/Configuration.h"
#include "lark/core/Log.h"
#include "lark/core/PoolManager.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/gl/GLCalls.h"
#include "lark/renderer/gl/HeadlessGLContext.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace testing {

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

// GPU facts for the settings store as this context reports them.
inline GPUDriverInfo currentDriverInfo() {
    GPUDriverInfo info;
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    info.vendor = text(GL_VENDOR);
    info.renderer = text(GL_RENDERER);
    info.version = text(GL_VERSION);
    info.extensions = text(GL_EXTENSIONS);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &info.maxTextureUnits);
    return info;
}

// Set while a test has made the settings store ask the driver; GLTest
// puts the store back afterwards.
inline bool& capabilitiesChanged() {
    static bool changed = false;
    return changed;
}

// Makes the settings store report the context's real extensions, so
// supportsShareableVAO() is true on Mesa.
inline void useDriverCapabilities() {
    capabilitiesChanged() = true;
    Configuration::setGPUInfoSource(currentDriverInfo);
    Configuration::getInstance()->gatherGPUInfo();
}

// Makes the settings store report the driver's limits but no extensions.
inline void useNoCapabilities() {
    capabilitiesChanged() = true;
    Configuration::setGPUInfoSource([] {
        GPUDriverInfo info = currentDriverInfo();
        info.extensions.clear();
        return info;
    });
    Configuration::getInstance()->gatherGPUInfo();
}

// Journals every call made through gl::calls while alive (one entry per
// call, e.g. "glBindTexture(0x0DE1, 5)") and forwards it to the driver.
class GLCallJournal {
public:
    GLCallJournal() : _saved(gl::calls) {
        active() = this;
        GLCalls& t = gl::calls;
        t.useProgram = [](GLuint p) {
            note("glUseProgram(%u)", p);
            active()->_saved.useProgram(p);
        };
        t.deleteProgram = [](GLuint p) {
            note("glDeleteProgram(%u)", p);
            active()->_saved.deleteProgram(p);
        };
        t.activeTexture = [](GLenum u) {
            note("glActiveTexture(0x%04X)", u);
            active()->_saved.activeTexture(u);
        };
        t.bindTexture = [](GLenum target, GLuint name) {
            note("glBindTexture(0x%04X, %u)", target, name);
            active()->_saved.bindTexture(target, name);
        };
        t.deleteTextures = [](GLsizei n, const GLuint* names) {
            note("glDeleteTextures(%d, %u)", n, n > 0 ? names[0] : 0u);
            active()->_saved.deleteTextures(n, names);
        };
        t.enable = [](GLenum cap) {
            note("glEnable(0x%04X)", cap);
            active()->_saved.enable(cap);
        };
        t.disable = [](GLenum cap) {
            note("glDisable(0x%04X)", cap);
            active()->_saved.disable(cap);
        };
        t.blendFunc = [](GLenum s, GLenum d) {
            note("glBlendFunc(0x%04X, 0x%04X)", s, d);
            active()->_saved.blendFunc(s, d);
        };
        t.bindVertexArray = [](GLuint a) {
            note("glBindVertexArrayOES(%u)", a);
            active()->_saved.bindVertexArray(a);
        };
        t.enableVertexAttribArray = [](GLuint i) {
            note("glEnableVertexAttribArray(%u)", i);
            active()->_saved.enableVertexAttribArray(i);
        };
        t.disableVertexAttribArray = [](GLuint i) {
            note("glDisableVertexAttribArray(%u)", i);
            active()->_saved.disableVertexAttribArray(i);
        };
        t.bindBuffer = [](GLenum target, GLuint b) {
            note("glBindBuffer(0x%04X, %u)", target, b);
            active()->_saved.bindBuffer(target, b);
        };
        t.vertexAttribPointer = [](GLuint i, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const void* pointer) {
            note("glVertexAttribPointer(%u, %d, 0x%04X, %u, %d, %zu)", i, size, type, normalized, stride,
                 reinterpret_cast<size_t>(pointer));
            active()->_saved.vertexAttribPointer(i, size, type, normalized, stride, pointer);
        };
        t.drawArrays = [](GLenum mode, GLint first, GLsizei count) {
            note("glDrawArrays(0x%04X, %d, %d)", mode, first, count);
            active()->_saved.drawArrays(mode, first, count);
        };
        t.drawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            note("glDrawElements(0x%04X, %d, 0x%04X, %zu)", mode, count, type,
                 reinterpret_cast<size_t>(indices));
            active()->_saved.drawElements(mode, count, type, indices);
        };
        t.uniform1i = [](GLint l, GLint a) {
            note("glUniform1i(%d, %d)", l, a);
            active()->_saved.uniform1i(l, a);
        };
        t.uniform2i = [](GLint l, GLint a, GLint b) {
            note("glUniform2i(%d)", l);
            active()->_saved.uniform2i(l, a, b);
        };
        t.uniform3i = [](GLint l, GLint a, GLint b, GLint c) {
            note("glUniform3i(%d)", l);
            active()->_saved.uniform3i(l, a, b, c);
        };
        t.uniform4i = [](GLint l, GLint a, GLint b, GLint c, GLint d) {
            note("glUniform4i(%d)", l);
            active()->_saved.uniform4i(l, a, b, c, d);
        };
        t.uniform1f = [](GLint l, GLfloat a) {
            note("glUniform1f(%d)", l);
            active()->_saved.uniform1f(l, a);
        };
        t.uniform2f = [](GLint l, GLfloat a, GLfloat b) {
            note("glUniform2f(%d)", l);
            active()->_saved.uniform2f(l, a, b);
        };
        t.uniform3f = [](GLint l, GLfloat a, GLfloat b, GLfloat c) {
            note("glUniform3f(%d)", l);
            active()->_saved.uniform3f(l, a, b, c);
        };
        t.uniform4f = [](GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
            note("glUniform4f(%d)", l);
            active()->_saved.uniform4f(l, a, b, c, d);
        };
        t.uniform1fv = [](GLint l, GLsizei n, const GLfloat* v) {
            note("glUniform1fv(%d, %d)", l, n);
            active()->_saved.uniform1fv(l, n, v);
        };
        t.uniform2fv = [](GLint l, GLsizei n, const GLfloat* v) {
            note("glUniform2fv(%d, %d)", l, n);
            active()->_saved.uniform2fv(l, n, v);
        };
        t.uniform3fv = [](GLint l, GLsizei n, const GLfloat* v) {
            note("glUniform3fv(%d, %d)", l, n);
            active()->_saved.uniform3fv(l, n, v);
        };
        t.uniform4fv = [](GLint l, GLsizei n, const GLfloat* v) {
            note("glUniform4fv(%d, %d)", l, n);
            active()->_saved.uniform4fv(l, n, v);
        };
        t.uniformMatrix2fv = [](GLint l, GLsizei n, GLboolean tr, const GLfloat* v) {
            note("glUniformMatrix2fv(%d, %d)", l, n);
            active()->_saved.uniformMatrix2fv(l, n, tr, v);
        };
        t.uniformMatrix3fv = [](GLint l, GLsizei n, GLboolean tr, const GLfloat* v) {
            note("glUniformMatrix3fv(%d, %d)", l, n);
            active()->_saved.uniformMatrix3fv(l, n, tr, v);
        };
        t.uniformMatrix4fv = [](GLint l, GLsizei n, GLboolean tr, const GLfloat* v) {
            note("glUniformMatrix4fv(%d, %d)", l, n);
            active()->_saved.uniformMatrix4fv(l, n, tr, v);
        };
    }

    ~GLCallJournal() {
        gl::calls = _saved;
        active() = nullptr;
    }

    GLCallJournal(const GLCallJournal&) = delete;
    GLCallJournal& operator=(const GLCallJournal&) = delete;

    // Entries whose text starts with the function name ("glBindTexture").
    size_t count(const std::string& function) const {
        size_t n = 0;
        for (const std::string& entry : entries) {
            if (entry.compare(0, function.size() + 1, function + "(") == 0) {
                ++n;
            }
        }
        return n;
    }

    void clear() { entries.clear(); }

    std::vector<std::string> entries;

private:
    static GLCallJournal*& active() {
        static GLCallJournal* journal = nullptr;
        return journal;
    }

    static void note(const char* format, ...) __attribute__((format(printf, 1, 2))) {
        char text[160];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        active()->entries.push_back(text);
    }

    GLCalls _saved;
};

using LogCapture = test::LogCapture;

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
            Configuration::setGPUInfoSource(nullptr);
            Configuration::destroyInstance();
        }
    }

    HeadlessGLContext* context = nullptr;
};

}  // namespace testing
}  // namespace lark
