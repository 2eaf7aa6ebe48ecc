// GL state cache and program use on Mesa's software GL (headless EGL).
//
// Redundant state calls are answered by the cache without reaching the
// driver; the "Driver" variants make the same call straight to GL for
// comparison. Program use covers making a program current and uploading
// its built-in uniforms, unchanged (byte comparisons only) and changing
// every time.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/Configuration.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/scene/Director.h"

namespace lark {
namespace {

const char* const kVertex =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "varying lowp vec4 v_color;\n"
    "void main() { gl_Position = LK_MVPMatrix * a_position; v_color = a_color * LK_Time.x; }\n";
const char* const kFragment = "varying lowp vec4 v_color;\nvoid main() { gl_FragColor = v_color; }\n";

struct Fixture {
    std::unique_ptr<HeadlessGLContext> context;
    GLProgram* programA = nullptr;
    GLProgram* programB = nullptr;
    GLuint texture = 0;
};

Fixture* fixture() {
    static Fixture* shared = [] {
        auto* f = new Fixture();
        f->context = HeadlessGLContext::create(64, 64);
        if (f->context) {
            f->programA = GLProgram::createWithByteArrays(kVertex, kFragment);
            f->programB = GLProgram::createWithByteArrays(kVertex, kFragment);
            f->programA->retain();
            f->programB->retain();
            PoolManager::getInstance()->getCurrentPool()->clear();
            glGenTextures(1, &f->texture);
        }
        return f;
    }();
    return shared->context ? shared : nullptr;
}

#define LK_REQUIRE_GL(state)                                        \
    Fixture* f = fixture();                                         \
    if (f == nullptr) {                                             \
        (state).SkipWithError("no headless GL context (EGL/Mesa)"); \
        return;                                                     \
    }                                                               \
    GLStateCache::invalidateStateCache()

void BM_RedundantUseProgram(benchmark::State& state) {
    LK_REQUIRE_GL(state);
    const GLuint program = f->programA->getProgram();
    for (auto _ : state) {
        GLStateCache::useProgram(program);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RedundantUseProgram);

void BM_DriverUseProgram(benchmark::State& state) {
    LK_REQUIRE_GL(state);
    const GLuint program = f->programA->getProgram();
    for (auto _ : state) {
        glUseProgram(program);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DriverUseProgram);

void BM_RedundantBindTexture(benchmark::State& state) {
    LK_REQUIRE_GL(state);
    for (auto _ : state) {
        GLStateCache::bindTexture2DOnUnit(0, f->texture);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RedundantBindTexture);

void BM_DriverBindTexture(benchmark::State& state) {
    LK_REQUIRE_GL(state);
    for (auto _ : state) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, f->texture);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DriverBindTexture);

void BM_RedundantBlendFunc(benchmark::State& state) {
    LK_REQUIRE_GL(state);
    for (auto _ : state) {
        GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RedundantBlendFunc);

void BM_DriverBlendFunc(benchmark::State& state) {
    LK_REQUIRE_GL(state);
    for (auto _ : state) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DriverBlendFunc);

// Includes the settings lookup of bindVAO(0) that every call makes.
void BM_RedundantEnableVertexAttribs(benchmark::State& state) {
    LK_REQUIRE_GL(state);
    for (auto _ : state) {
        GLStateCache::enableVertexAttribs(7);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RedundantEnableVertexAttribs);

// Two programs in turn: every call reaches the driver.
void BM_AlternatingPrograms(benchmark::State& state) {
    LK_REQUIRE_GL(state);
    bool first = true;
    for (auto _ : state) {
        (first ? f->programA : f->programB)->use();
        first = !first;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AlternatingPrograms);

// use + built-ins with the same matrices: the per-draw path of a batch.
void BM_ProgramUseUnchangedBuiltins(benchmark::State& state) {
    LK_REQUIRE_GL(state);
    Director::getInstance();
    const Mat4 modelView = Mat4::IDENTITY;
    for (auto _ : state) {
        f->programA->use();
        f->programA->setUniformsForBuiltins(modelView);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgramUseUnchangedBuiltins);

// use + built-ins with a model-view that changes each time: real uploads.
void BM_ProgramUseChangingBuiltins(benchmark::State& state) {
    LK_REQUIRE_GL(state);
    Director::getInstance();
    Mat4 modelView = Mat4::IDENTITY;
    for (auto _ : state) {
        modelView.m[12] += 1.0f;
        f->programA->use();
        f->programA->setUniformsForBuiltins(modelView);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgramUseChangingBuiltins);

}  // namespace
}  // namespace lark
