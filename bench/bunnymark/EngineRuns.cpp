// The engine's bunnymark runs: full frames through the director, and the
// visit alone.
#include "EngineRuns.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BunnyField.h"
#include "Median.h"
#include "Workload.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Rect.h"
#include "lark/gl/GLDriverInfo.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/platform/ResolutionPolicy.h"
#include "lark/platform/standin/DeviceProfile.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/EAGLLayer.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"

namespace lark {
namespace bench {

namespace {

// The texture is returned with the reference that new gave it, not autoreleased, so the caller has
// to release it.
Texture2D* makeTexture(const Workload& workload) {
    const std::vector<unsigned char> pixels = workload.texture();
    auto* texture = new Texture2D();
    const auto side = static_cast<float>(workload.size());
    if (!texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                               Texture2D::PixelFormat::RGBA8888, workload.size(), workload.size(),
                               Size(side, side))) {
        texture->release();
        return nullptr;
    }
    // The workload samples the nearest texel.
    texture->setAliasTexParameters();
    return texture;
}

// The field holds the texture; null when either could not be made.
BunnyField* makeField(Workload* workload) {
    Texture2D* texture = makeTexture(*workload);
    if (texture == nullptr) {
        return nullptr;
    }
    BunnyField* field = BunnyField::create(workload, texture);
    // Drops makeTexture()'s own reference. A field that was made has retained the texture and
    // keeps it alive; if create() failed, this is what lets the texture go. The field itself is
    // autoreleased, so callers must give it a parent or retain it.
    texture->release();
    return field;
}

}  // namespace

// Sets up the director to draw into a headless surface and hands the surface to the caller. The GL
// view is built from a raw pointer to it, so the caller must hold the result for as long as the
// director runs frames. Null means that no surface could be made, and the director is then left
// without a view.
std::unique_ptr<LKEAGLView> openDirectorSurface() {
    // As the client starts: one pixel per point, driver facts from GL.
    DeviceProfile::getInstance()->setScreenScale(1.0f);
    GLDriverInfo::install();
    std::unique_ptr<LKEAGLView> surface = LKEAGLView::viewWithFrame(
        Rect(0, 0, Workload::kWidth, Workload::kHeight), standin::kEAGLColorFormatRGBA8,
        GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
    if (surface == nullptr) {
        std::fprintf(stderr, "bunnymark: no headless surface view (EGL/Mesa)\n");
        return nullptr;
    }
    surface->setContentScaleFactor(1.0f);
    surface->layoutSubviews();
    Director* director = Director::getInstance();
    GLViewImpl* view = GLViewImpl::createWithEAGLView(surface.get());
    director->setOpenGLView(view);
    view->setDesignResolutionSize(static_cast<float>(Workload::kWidth), static_cast<float>(Workload::kHeight),
                                  ResolutionPolicy::SHOW_ALL);
    director->setClearColor(Color4F(26 / 255.0f, 26 / 255.0f, 38 / 255.0f, 1.0f));
    if (std::getenv("LARK_BUNNYMARK_TINTED") != nullptr) {
        // For comparison: white bunnies drawn with the vertex colour too.
        director->getRenderer()->setDrawsUntintedWithoutColor(false);
    }
    // The caller makes its texture before the first frame runs, and GL calls need a current
    // context by then.
    standin::EAGLContext::setCurrentContext(surface->getContext());
    return surface;
}

void runDirectorFrame(LKEAGLView* surface) {
    // What the display link does each frame.
    standin::EAGLContext::setCurrentContext(surface->getContext());
    Director::getInstance()->mainLoop();
    // GL may return before the drawing is done. Waiting here puts the rendering inside the frame
    // being timed, instead of letting it spill into a later one.
    glFinish();
}

// Times whole frames: update, visit, drawing and present, as driven by the director. The surface
// is declared before the workload and so outlives it, and the field keeps a plain pointer to the
// workload, which must therefore stay in scope until the director has ended. Returns 1 when the
// surface or the field could not be made.
int runEngineFrames(int count, int size) {
    std::unique_ptr<LKEAGLView> surface = openDirectorSurface();
    if (surface == nullptr) {
        return 1;
    }
    Director* director = Director::getInstance();

    Workload workload(count, size);
    BunnyField* field = makeField(&workload);
    if (field == nullptr) {
        std::fprintf(stderr, "bunnymark: the bunnies could not be made\n");
        return 1;
    }
    Scene* scene = Scene::create();
    scene->addChild(field);
    // This is what makes the director's frame call the field's update(); without it the bunnies
    // would be drawn but never move.
    field->scheduleUpdate();
    director->runWithScene(scene);
    // Run ahead of the first beginFrame(), so the cost of entering the scene stays out of the
    // figures.
    director->mainLoop();  // the scene enters; nothing moves yet

    // The workload decides how many frames are run. Its beginFrame() and endFrame() must enclose
    // exactly one director frame each time, as each frame moves the bunnies by one step.
    while (!workload.done()) {
        workload.beginFrame();
        runDirectorFrame(surface.get());
        workload.endFrame();
    }
    workload.report("lark-engine");
    director->end();
    // One more pass after end(), made while the workload and the surface are still in scope, so
    // whatever it does with the field finds them alive.
    director->mainLoop();
    return 0;
}

int runVisitOnly(int count, bool moving) {
    // Programs need a context; nothing is drawn.
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(64, 64);
    if (context == nullptr) {
        std::fprintf(stderr, "bunnymark: no headless GL context (EGL/Mesa)\n");
        return 1;
    }
    Director::getInstance();
    Workload workload(count, 8);
    BunnyField* field = makeField(&workload);
    if (field == nullptr) {
        std::fprintf(stderr, "bunnymark: the bunnies could not be made\n");
        return 1;
    }
    // The field is autoreleased and never gets a parent here, so this reference is what holds it
    // through the loop; the release at the end matches it.
    field->retain();
    // Without a GL view the renderer only forgets what was queued.
    Renderer renderer;
    std::vector<double> ms;
    std::vector<double> updateMs;
    const int warmup = 60;
    const int frames = 300;
    for (int frame = 0; frame < warmup + frames; ++frame) {
        const auto updateStart = std::chrono::steady_clock::now();
        // Called directly, as no scheduler runs here. In static mode the update interval holds
        // nothing but the clock reads, so its figure comes out near zero.
        if (moving) {
            field->update(0.0f);
        }
        const auto start = std::chrono::steady_clock::now();
        field->visit(&renderer, Mat4::IDENTITY, 0);
        const auto stop = std::chrono::steady_clock::now();
        // Empties the queue after the clock has stopped, so that each visit starts from an empty
        // one and the clearing is not counted.
        renderer.render();
        // The first 60 of the 360 frames are run but not recorded, which leaves 300 samples for
        // each median.
        if (frame >= warmup) {
            ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
            updateMs.push_back(std::chrono::duration<double, std::milli>(start - updateStart).count());
        }
    }
    // The qualifier is needed because the local variable hides the function of the same name.
    const double median = bench::median(ms);
    // The moving bunnies' setPosition and setRotation, ahead of the visit.
    const double updateMedian = bench::median(updateMs);
    // Milliseconds times 1e6 are nanoseconds, shared among the nodes: a median of 1 ms over 10,000
    // nodes prints as 100 ns per node.
    std::printf("VISIT n=%d nodes=%s median_ms=%.3f ns_per_node=%.1f update_ns_per_node=%.1f\n", count,
                moving ? "moving" : "static", median, median * 1e6 / count, updateMedian * 1e6 / count);
    field->release();
    return 0;
}

}  // namespace bench
}  // namespace lark
