// Renderer batching on Mesa's software GL (headless EGL, 64x64 pbuffer).
//
// Measures Renderer::render (vertex transforms, staging, upload, draws)
// for N same-material quads and for quads alternating between two
// textures, the upload through map-buffer (with vertex-array objects) and
// through plain glBufferData, GL calls per frame of a static scene, and a
// glFlush every N sprites (llvmpipe starts rasterising only at a flush).
// glFinish runs outside the timed region so each frame starts idle.
// Measured without mallopt tuning; fix LP_NUM_THREADS when comparing.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/Configuration.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Mat4.h"
#include "lark/gl/GLCalls.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/QuadCommand.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"

namespace lark {
namespace {

// GL objects shared by the benchmarks of this file. They are created once with the context and
// kept until the process ends, so creating them is not part of a timed loop.
struct Fixture {
    std::unique_ptr<HeadlessGLContext> context;
    Texture2D* textures[2] = {nullptr, nullptr};
    GLProgramState* state = nullptr;
};

// Reads the driver's strings and limits, so a GL context must be current. Without extensions the
// list stays empty, which is how the run without vertex-array objects and map-buffer is selected
// on the same driver.
GPUDriverInfo driverInfo(bool withExtensions) {
    GPUDriverInfo info;
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        // glGetString returns null on an error, and building a std::string from null is undefined.
        return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    info.vendor = text(GL_VENDOR);
    info.renderer = text(GL_RENDERER);
    info.version = text(GL_VERSION);
    info.extensions = withExtensions ? text(GL_EXTENSIONS) : std::string();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &info.maxTextureUnits);
    return info;
}

void useCapabilities(bool vaoAndMapBuffer) {
    if (vaoAndMapBuffer) {
        Configuration::setGPUInfoSource([] { return driverInfo(true); });
    } else {
        Configuration::setGPUInfoSource([] { return driverInfo(false); });
    }
    // Gathered after the source is set, so that the settings come from the source just chosen.
    Configuration::getInstance()->gatherGPUInfo();
}

// The static's initialiser runs once, so a failed context creation is remembered too: later calls
// return null again instead of retrying, and callers must skip.
Fixture* fixture() {
    static Fixture* shared = [] {
        auto* f = new Fixture();
        f->context = HeadlessGLContext::create(64, 64);
        if (f->context) {
            Director* director = Director::getInstance();
            // With an identity projection the positions from buildScene are already clip
            // coordinates, from -1 to 1 across the surface.
            director->loadIdentityMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
            RenderState::initialize();
            const unsigned char white[4] = {255, 255, 255, 255};
            // Two separate textures with equal content: alternating them changes the material but
            // not the pixels drawn.
            for (Texture2D*& t : f->textures) {
                t = new Texture2D();
                t->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1));
            }
            f->state = GLProgramState::getOrCreateWithGLProgramName(
                GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
            // Retained before the pool is cleared, so the fixture's own reference outlasts
            // whatever the pool releases.
            f->state->retain();
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        return f;
    }();
    return shared->context ? shared : nullptr;
}

// The renderer is given pointers into these vectors, so they must not be resized between queueing
// a frame and rendering it.
struct Scene {
    std::vector<V3F_C4B_T2F_Quad> quads;
    std::vector<QuadCommand> commands;
    std::vector<Mat4> transforms;
    std::vector<CustomCommand> flushes;
};

// Small sprites spread over the surface, each with its own transform.
void buildScene(Scene& scene, size_t count) {
    scene.quads.resize(count);
    // Assigning a new vector needs only default construction of the commands, while resize would
    // also require them to be movable or copyable.
    scene.commands = std::vector<QuadCommand>(count);
    scene.transforms.resize(count);
    for (size_t i = 0; i < count; ++i) {
        V3F_C4B_T2F_Quad& q = scene.quads[i];
        const Color4B c(255, 255, 255, 128);
        q.tl.vertices = Vec3(0.0f, 0.02f, 0.0f);
        q.bl.vertices = Vec3(0.0f, 0.0f, 0.0f);
        q.tr.vertices = Vec3(0.02f, 0.02f, 0.0f);
        q.br.vertices = Vec3(0.02f, 0.0f, 0.0f);
        q.tl.colors = q.bl.colors = q.tr.colors = q.br.colors = c;
        Mat4& m = scene.transforms[i];
        m = Mat4::IDENTITY;
        // A grid of 97 by 97 places, 0.02 apart: i = 100 gives column 3 and row 1, so x = -0.94
        // and y = -0.98. The last place is 0.92, which keeps the 0.02 wide quad on the surface.
        // From i = 9409 the places repeat and sprites overlap.
        m.m[12] = -1.0f + static_cast<float>(i % 97) * 0.02f;
        m.m[13] = -1.0f + static_cast<float>((i / 97) % 97) * 0.02f;
    }
}

void queueScene(Scene& scene, Fixture* f, Renderer& renderer, bool alternate, size_t flushEvery) {
    size_t flushIndex = 0;
    for (size_t i = 0; i < scene.commands.size(); ++i) {
        QuadCommand& cmd = scene.commands[i];
        // Commands are initialised again for each frame, so this cost is inside the timing. With
        // alternate set, neighbours differ in texture and cannot share a batch.
        cmd.init(0.0f, f->textures[alternate ? i % 2 : 0], f->state, BlendFunc::ALPHA_PREMULTIPLIED,
                 &scene.quads[i], 1, scene.transforms[i], 0);
        renderer.addCommand(&cmd);
        // Testing flushEvery first avoids a remainder by zero. With 2000 and 10,000 sprites, a
        // flush follows sprites 1999, 3999 and so on to 9999: five in total.
        if (flushEvery > 0 && (i + 1) % flushEvery == 0 && flushIndex < scene.flushes.size()) {
            renderer.addCommand(&scene.flushes[flushIndex++]);
        }
    }
}

// Shared body of the render benchmarks. Context and capabilities are set before the renderer is
// built, and the inner block destroys the renderer while those settings are still installed.
void runFrames(benchmark::State& state, bool alternate, bool vaoAndMapBuffer, size_t flushEvery) {
    Fixture* f = fixture();
    if (f == nullptr) {
        state.SkipWithError("no headless GL context (EGL/Mesa)");
        return;
    }
    f->context->makeCurrent();
    useCapabilities(vaoAndMapBuffer);
    {
        Renderer renderer;
        renderer.initGLView();
        Scene scene;
        buildScene(scene, static_cast<size_t>(state.range(0)));
        if (flushEvery > 0) {
            // Rounded up by one: 10,000 sprites with a flush every 2000 get 6 commands, of which 5
            // are queued.
            scene.flushes = std::vector<CustomCommand>(scene.commands.size() / flushEvery + 1);
            for (CustomCommand& c : scene.flushes) {
                c.init(0.0f);
                c.func = [] { glFlush(); };
            }
        }
        for (auto _ : state) {
            // Reset for each frame, so the draws counter read after the loop describes the last
            // frame and not a sum over the iterations.
            renderer.resetDrawCounters();
            queueScene(scene, f, renderer, alternate, flushEvery);
            renderer.render();
            state.PauseTiming();
            glFinish();
            state.ResumeTiming();
        }
        state.counters["draws"] = static_cast<double>(renderer.getDrawnBatches());
        // Items are sprites, so the reported rate is sprites per second and can be compared
        // between scene sizes.
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    // The settings outlive this function, so they are dropped here; otherwise the next benchmark
    // could start with this one's capabilities.
    Configuration::setGPUInfoSource(nullptr);
    Configuration::destroyInstance();
}

void BM_RenderSameMaterial(benchmark::State& state) {
    runFrames(state, false, true, 0);
}
// Differs from BM_RenderSameMaterial in the capabilities alone, so the gap between the two is the
// cost of the upload path.
void BM_RenderSameMaterialBufferData(benchmark::State& state) {
    runFrames(state, false, false, 0);
}
void BM_RenderAlternatingTextures(benchmark::State& state) {
    runFrames(state, true, true, 0);
}
void BM_RenderSameMaterialFlushEvery2000(benchmark::State& state) {
    runFrames(state, false, true, 2000);
}

BENCHMARK(BM_RenderSameMaterial)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSameMaterialBufferData)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAlternatingTextures)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSameMaterialFlushEvery2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// GL calls through the call table per frame of an unchanging scene.
size_t g_glCalls = 0;

// Swaps nine entries of the call table for wrappers that count and then forward. Calls through
// other entries, or made straight to GL such as glFinish, are not in the figure.
void BM_GLCallsPerStaticFrame(benchmark::State& state) {
    Fixture* f = fixture();
    if (f == nullptr) {
        state.SkipWithError("no headless GL context (EGL/Mesa)");
        return;
    }
    f->context->makeCurrent();
    useCapabilities(true);
    {
        Renderer renderer;
        renderer.initGLView();
        Scene scene;
        buildScene(scene, static_cast<size_t>(state.range(0)));
        const GLCalls saved = gl::calls;
        // The wrappers capture nothing, so the real entries must sit in static storage. They are
        // assigned separately because the library may call this function several times, while a
        // static initialiser would run only once.
        static GLCalls forward;
        forward = saved;
        gl::calls.bindTexture = [](GLenum t, GLuint n) {
            ++g_glCalls;
            forward.bindTexture(t, n);
        };
        gl::calls.useProgram = [](GLuint p) {
            ++g_glCalls;
            forward.useProgram(p);
        };
        gl::calls.blendFunc = [](GLenum s, GLenum d) {
            ++g_glCalls;
            forward.blendFunc(s, d);
        };
        gl::calls.enable = [](GLenum c) {
            ++g_glCalls;
            forward.enable(c);
        };
        gl::calls.disable = [](GLenum c) {
            ++g_glCalls;
            forward.disable(c);
        };
        gl::calls.bindBuffer = [](GLenum t, GLuint b) {
            ++g_glCalls;
            forward.bindBuffer(t, b);
        };
        gl::calls.bindVertexArray = [](GLuint a) {
            ++g_glCalls;
            forward.bindVertexArray(a);
        };
        gl::calls.drawElements = [](GLenum m, GLsizei c, GLenum t, const void* i) {
            ++g_glCalls;
            forward.drawElements(m, c, t, i);
        };
        gl::calls.uniformMatrix4fv = [](GLint l, GLsizei n, GLboolean tr, const GLfloat* v) {
            ++g_glCalls;
            forward.uniformMatrix4fv(l, n, tr, v);
        };
        size_t perFrame = 0;
        for (auto _ : state) {
            // Counting restarts with each frame, and the last frame's count is reported; with more
            // than one iteration, first-frame setup calls stay out of it.
            g_glCalls = 0;
            queueScene(scene, f, renderer, false, 0);
            renderer.render();
            perFrame = g_glCalls;
            state.PauseTiming();
            glFinish();
            state.ResumeTiming();
        }
        // Must be undone before the next run: otherwise that run would copy the wrappers into
        // forward, and each would call itself without end.
        gl::calls = saved;
        state.counters["tableCallsPerFrame"] = static_cast<double>(perFrame);
    }
    Configuration::setGPUInfoSource(nullptr);
    Configuration::destroyInstance();
}

BENCHMARK(BM_GLCallsPerStaticFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lark
