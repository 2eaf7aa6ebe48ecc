// A 960 x 640 render texture drawn into and read back every frame, beside
// the same round trip through a frame-buffer object in raw GLES2, in one
// run on the headless context. Each frame clears the target, draws one
// blended textured quad over all of it and reads every pixel back: the
// render texture through begin/end, the renderer and newImage (rows flipped
// into an image), the raw loop through glReadPixels alone.
//
// Prints the median frame time of each and their ratio. Measured with the
// client's allocator settings, as the client starts (--system-malloc: without
// them); set LP_NUM_THREADS to fix Mesa's rasteriser threads.
// Usage: lark_render_texture_bench [frames] [--system-malloc]
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/ios/MallocSettings.h"
#include "bench/support/PbufferView.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/GLDriverInfo.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/platform/Image.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/RenderTexture.h"
#include "lark/scene/Sprite.h"

namespace {

// The target size also fixes the quad's magnification: the 64 x 64 source is stretched 960 / 64 =
// 15 times across and 640 / 64 = 10 times up, so both loops fill the same number of pixels from
// the same texels.
constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kTextureSize = 64;

// Both loops upload these bytes, so they sample the same source. The casts keep the low eight
// bits: texel 200 gets red 1400 mod 256 = 120, green 600 mod 256 = 88, blue 200 and alpha 128 + 72
// = 200. Alpha stays within 128 to 255, so no texel is fully transparent.
std::vector<unsigned char> picture() {
    std::vector<unsigned char> pixels(kTextureSize * kTextureSize * 4);
    for (int i = 0; i < kTextureSize * kTextureSize; ++i) {
        pixels[i * 4 + 0] = static_cast<unsigned char>(i * 7);
        pixels[i * 4 + 1] = static_cast<unsigned char>(i * 3);
        pixels[i * 4 + 2] = static_cast<unsigned char>(i);
        pixels[i * 4 + 3] = static_cast<unsigned char>(128 + i % 128);
    }
    return pixels;
}

// The raw loop's program: a textured quad in clip space.
GLuint rawProgram() {
    static const char* vertex =
        "attribute vec2 a_position; attribute vec2 a_texCoord; varying vec2 v_texCoord;"
        "void main() { gl_Position = vec4(a_position, 0.0, 1.0); v_texCoord = a_texCoord; }";
    static const char* fragment =
        "precision mediump float; uniform sampler2D u_texture; varying vec2 v_texCoord;"
        "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }";
    auto compile = [](GLenum type, const char* source) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    // Attribute locations take effect at link time, so they are bound before glLinkProgram. Slots
    // 0 and 1 must match the indices that RawRoundTrip::frame passes to glVertexAttribPointer.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    return program;
}

// The baseline: it owns its GL objects and calls GL directly, never through the engine. A current
// GL context is needed from construction to destruction.
class RawRoundTrip {
public:
    // Holds 960 * 640 * 4 = 2457600 bytes, allocated once and overwritten by each frame, so the
    // raw loop's timing includes no allocation of its own.
    RawRoundTrip() : _pixels(static_cast<size_t>(kWidth) * kHeight * 4) {
        const std::vector<unsigned char> source = picture();
        glGenTextures(1, &_source);
        glBindTexture(GL_TEXTURE_2D, _source);
        // Neither texture has mipmaps, and GL's default minifying filter needs them: without a
        // plain filter here the source would be incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     source.data());
        glGenTextures(1, &_target);
        glBindTexture(GL_TEXTURE_2D, _target);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Null data reserves storage without filling it; frame() clears the target before it
        // draws.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _target, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        _program = rawProgram();
    }

    ~RawRoundTrip() {
        glDeleteFramebuffers(1, &_fbo);
        glDeleteTextures(1, &_target);
        glDeleteTextures(1, &_source);
        glDeleteProgram(_program);
    }

    // Sets its target, viewport, program, texture, blending and vertex pointers on every call,
    // because engine frames run between the raw blocks and may leave other values behind. It
    // restores only the frame-buffer binding, so the caller must invalidate the engine's state
    // cache before engine code runs again.
    void frame() {
        // Four strip corners, each x, y, u, v: positions span clip space from -1 to 1, so the quad
        // covers the whole viewport. The array is static and is read straight from client memory.
        static const GLfloat quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glViewport(0, 0, kWidth, kHeight);
        // Over a target cleared to zero, the blend leaves each colour scaled by its alpha: red 120
        // with alpha 200 ends as about 120 * 200 / 255 = 94.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _source);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // With a buffer still bound, GL would take the pointers below as offsets into that buffer
        // instead of client addresses.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Returns only once the pixels are in client memory, so the drawing above has to finish
        // first. This is what makes a timed call cover the GPU work and not just its submission.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // The middle pixel's red, to compare with the engine's.
    unsigned char middleRed() const {
        // Byte offset (320 * 960 + 480) * 4 = 1230720, the first of the pixel's four channels.
        return _pixels[(static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4];
    }

private:
    GLuint _source = 0;
    GLuint _target = 0;
    GLuint _fbo = 0;
    GLuint _program = 0;
    std::vector<unsigned char> _pixels;
};

// The same round trip through the engine. It holds one reference to each of its three objects: the
// texture's comes from new, the sprite's and target's from retain, so they outlive the pool clears
// between blocks. Check ready() before calling frame(), which uses the target without testing it.
class EngineRoundTrip {
public:
    EngineRoundTrip() {
        const std::vector<unsigned char> source = picture();
        _texture = new lark::Texture2D();
        _texture->initWithData(source.data(), static_cast<ssize_t>(source.size()),
                               lark::Texture2D::PixelFormat::RGBA8888, kTextureSize, kTextureSize,
                               lark::Size(kTextureSize, kTextureSize));
        _sprite = lark::Sprite::createWithTexture(_texture);
        // With the anchor at the lower left corner, the scaled sprite grows from the origin and
        // covers 0 to 960 by 0 to 640; a centred anchor would push part of it off the target.
        _sprite->setAnchorPoint(lark::Vec2::ZERO);
        _sprite->setScale(static_cast<float>(kWidth) / kTextureSize,
                          static_cast<float>(kHeight) / kTextureSize);
        _sprite->retain();
        _target = lark::RenderTexture::create(kWidth, kHeight);
        if (_target != nullptr) {
            _target->retain();
        }
    }

    ~EngineRoundTrip() {
        if (_target != nullptr) {
            _target->release();
        }
        _sprite->release();
        _texture->release();
    }

    bool ready() const { return _target != nullptr; }

    void frame() {
        lark::Renderer* renderer = lark::Director::getInstance()->getRenderer();
        _target->beginWithClear(0, 0, 0, 0);
        _sprite->visit(renderer, lark::Mat4::IDENTITY, 0);
        _target->end();
        // The visit only queues drawing, so the queue has to be executed before newImage reads the
        // target.
        renderer->render();
        lark::Image* image = _target->newImage(true);
        _middleRed = image != nullptr
                         ? image->getData()[(static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4]
                         : 0;
        // Each frame makes a new image and gives it up here, inside the timed call; keeping them
        // would add over 2 MB a frame.
        if (image != nullptr) {
            image->release();
        }
    }

    unsigned char middleRed() const { return _middleRed; }

private:
    lark::Texture2D* _texture = nullptr;
    lark::Sprite* _sprite = nullptr;
    lark::RenderTexture* _target = nullptr;
    unsigned char _middleRed = 0;
};

// Takes a copy, so the caller's samples keep their order. An even count yields the upper of the
// two middle values: 300 samples give index 150.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Seconds per call of `frame`, one sample per call; glFinish is inside the
// read-back already, so each sample covers the whole round trip.
void sample(const std::function<void()>& frame, int frames, std::vector<double>* out) {
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        out->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    bool clientMalloc = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--system-malloc") == 0) {
            clientMalloc = false;
        } else {
            // Text that is not a number reads as 0 and becomes 12, which still leaves two samples
            // for each of the six blocks. If several counts are given, the last wins.
            frames = std::max(12, std::atoi(argv[i]));
        }
    }
    if (clientMalloc) {
        pelu::applyMallocSettings();
    }
    std::string reason;
    std::unique_ptr<lark::HeadlessGLContext> context =
        lark::HeadlessGLContext::create(kWidth, kHeight, &reason);
    if (!context || !context->makeCurrent()) {
        std::fprintf(stderr, "no headless GL context: %s\n", reason.c_str());
        return 1;
    }
    // The texture limits come from the driver, as in the client.
    lark::GLDriverInfo::install();
    lark::Director* director = lark::Director::getInstance();
    auto* view = new lark::bench::PbufferView(context.get());
    director->setOpenGLView(view);
    view->release();
    director->setProjection(lark::Director::Projection::_2D);
    lark::Camera::setDefaultViewport(0, 0, kWidth, kHeight);

    {
        // This scope destroys both round trips while the context is still current and the director
        // is still running, as their GL objects need.
        RawRoundTrip raw;
        // The raw loop changes GL state behind the engine's state cache.
        auto rawFrame = [&raw] { raw.frame(); };
        auto afterRaw = [] { lark::GLStateCache::invalidateStateCache(); };
        // Constructing the raw side has already bound textures and a frame buffer, so the cache is
        // reset before the engine creates its own.
        afterRaw();
        EngineRoundTrip engine;
        if (!engine.ready()) {
            std::fprintf(stderr, "the render texture could not be made\n");
            return 1;
        }
        // Warm-up, then interleaved blocks so drift hits both alike.
        std::vector<double> rawTimes;
        std::vector<double> engineTimes;
        std::vector<double> ignored;
        sample(rawFrame, 20, &ignored);
        afterRaw();
        sample([&engine] { engine.frame(); }, 20, &ignored);
        constexpr int kBlocks = 6;
        for (int block = 0; block < kBlocks; ++block) {
            // Integer division drops the remainder: 300 frames give 50 a block, but 100 give 16,
            // or 96 in all. The report therefore prints the size of the sample list, not the
            // requested count.
            sample(rawFrame, frames / kBlocks, &rawTimes);
            afterRaw();
            sample([&engine] { engine.frame(); }, frames / kBlocks, &engineTimes);
            // Drops autoreleased objects between blocks, outside the timed calls.
            lark::PoolManager::getInstance()->getCurrentPool()->clear();
        }
        // Only reported here, so that results can be compared; this program does not set it.
        const char* threads = std::getenv("LP_NUM_THREADS");
        std::printf(
            "%d x %d render-to-texture and read-back, %zu frames each (median; LP_NUM_THREADS=%s, "
            "%s the client's allocator settings)\n",
            kWidth, kHeight, rawTimes.size(), threads != nullptr ? threads : "unset",
            clientMalloc ? "with" : "without");
        const double rawMedian = median(rawTimes);
        const double engineMedian = median(engineTimes);
        std::printf("  raw GLES2 frame buffer      %8.3f ms\n", rawMedian * 1e3);
        std::printf("  RenderTexture + newImage    %8.3f ms\n", engineMedian * 1e3);
        // Medians of 2.0 ms raw and 2.3 ms engine would print 1.15x. The target is only printed: a
        // larger ratio does not change the exit code.
        std::printf("  RenderTexture / raw         %8.2fx (target: within 1.20x)\n",
                    engineMedian / rawMedian);
        // Both drew the same picture (and the read-back is used).
        std::printf("  middle pixel's red: raw %u, RenderTexture %u\n", raw.middleRed(), engine.middleRed());
    }
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    // The view was built on the context's raw pointer, so the director is shut down while
    // `context` still exists; it is destroyed only when main returns.
    director->end();
    director->mainLoop();
    return 0;
}
