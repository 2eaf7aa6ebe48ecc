/*
 * Times whole director frames of two scenes, one of animated skeletons and one of moving sprites,
 * drawn into a headless GL surface. The scenes take turns within each run, and their samples are
 * pooled over the runs before the medians are taken. Afterwards the skeletons are driven by hand,
 * without the director's loop, to count the heap blocks their update, drawing and rendering ask
 * for. Nodes, textures and the view are reference counted, and the GL context has to outlive the
 * director's teardown.
 */
#include "bench/skeleton/FrameBench.h"

#include <GLES2/gl2.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/skeleton/BenchSupport.h"
#include "bench/support/PbufferView.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/GLDriverInfo.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "lark/scene/Sprite.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonAnimation.h"
#include "lark/skeleton/SkeletonBatch.h"
#include "lark/skeleton/SkeletonData.h"

namespace lark {
namespace bench {

namespace {

constexpr int kFrameWidth = 960;
constexpr int kFrameHeight = 640;
constexpr int kSkeletonCount = 100;
constexpr int kSpriteCount = 3000;

// CPU time of the calling thread alone: work done on other threads, such as a driver's, shows in
// the wall time but not here.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Sprites that move and bounce, as the bunnymark's do.
class MovingSprites : public Node {
public:
    // Returns an autoreleased node, so the caller must add it to a parent or retain it before the
    // pool is drained.
    static MovingSprites* create(Texture2D* texture) {
        auto* field = new MovingSprites();
        field->autorelease();
        uint32_t state = 12345;
        auto next = [&state] {
            // The unsigned product wraps modulo 2^32, and the fixed seed makes the sequence repeat
            // from one run to the next. Dropping the low 8 bits leaves 24, which a float holds
            // exactly, so dividing by 2^24 gives a value from 0 up to but not including 1.
            state = state * 1664525u + 1013904223u;
            return (state >> 8) / 16777216.0f;
        };
        for (int i = 0; i < kSpriteCount; ++i) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            sprite->setPosition(next() * kFrameWidth, next() * kFrameHeight);
            field->addChild(sprite);
            field->_velocities.emplace_back(next() * 200 - 100, next() * 200 - 100);
        }
        field->scheduleUpdate();
        return field;
    }

    void update(float delta) override {
        const auto& children = getChildren();
        for (size_t i = 0; i < children.size(); ++i) {
            Node* sprite = children.at(i);
            // Velocity i belongs to child i, so children must not be added, removed or reordered
            // without the same change to _velocities.
            Vec2& velocity = _velocities[i];
            Vec2 position = sprite->getPosition() + velocity * delta;
            // The velocity turns but the position is kept, so a sprite may stand outside the edge
            // for a frame. At -60 per second and a delta of 1/60, x goes from 0.5 to -0.5, the
            // velocity becomes 60, and the next frame brings x back to 0.5.
            if (position.x < 0 || position.x > kFrameWidth) velocity.x = -velocity.x;
            if (position.y < 0 || position.y > kFrameHeight) velocity.y = -velocity.y;
            sprite->setPosition(position);
            sprite->setRotation(sprite->getRotation() + 30 * delta);
        }
    }

private:
    std::vector<Vec2> _velocities;
};

// Opaque white, side x side, 4 bytes per pixel (1,024 bytes for a side of 16). The caller owns the
// returned reference and must release it; null when the texture could not be initialised.
Texture2D* solidTexture(int side) {
    std::vector<unsigned char> pixels(static_cast<size_t>(side * side * 4), 255);
    auto* texture = new Texture2D();
    if (!texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                               Texture2D::PixelFormat::RGBA8888, side, side,
                               Size(static_cast<float>(side), static_cast<float>(side)))) {
        texture->release();
        return nullptr;
    }
    return texture;
}

struct FrameTimes {
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
};

// Appends to times, so several calls can pool their samples; a null times runs the frames
// unmeasured, as warm-up.
void runFrames(Director* director, int frames, FrameTimes* times) {
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = threadCpuMs();
        director->mainLoop();
        // Waits until the GL commands are complete, so the wall time covers the drawing and no
        // work is carried into the next frame's sample.
        glFinish();
        if (times != nullptr) {
            times->cpuMs.push_back(threadCpuMs() - cpu);
            times->wallMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
}

// The scene owns the nodes and the returned pointers are not retained, so they hold only while the
// scene lives. One failed load gives an empty list, which the caller takes as failure.
std::vector<skel::SkeletonAnimation*> makeSkeletons(Scene* scene) {
    const std::string folder = std::string(LARK_SKELETON_BENCH_FIXTURES) + "/skeleton/";
    std::vector<skel::SkeletonAnimation*> skeletons;
    for (int i = 0; i < kSkeletonCount; ++i) {
        skel::SkeletonAnimation* node = skel::SkeletonAnimation::createWithBinaryFile(
            folder + "frames-benchmark.skel", folder + "frames-benchmark.atlas", 0.6f);
        if (node == nullptr) {
            return {};
        }
        // Ten columns by ten rows: i = 37 is column 7, row 3, at x = 48 + 7 * 92 = 692 and y = 20
        // + 3 * 62 = 206.
        node->setPosition(48.0f + (i % 10) * 92.0f, 20.0f + (i / 10) * 62.0f);
        node->setMix("walk", "wave", 0.2f);
        node->setAnimation(0, i % 2 ? "walk" : "wave", true);
        // Starts each skeleton at a different time, so that they do not all share one pose.
        node->update(i * 0.013f);
        scene->addChild(node);
        skeletons.push_back(node);
    }
    return skeletons;
}

// update, apply and draw of every skeleton and the renderer's work, as the
// frame does them, with every heap block counted.
int64_t countSkeletonAllocations(const std::vector<skel::SkeletonAnimation*>& skeletons, Renderer* renderer,
                                 int frames) {
    AllocationCounter counter;
    for (int frame = 0; frame < frames; ++frame) {
        for (skel::SkeletonAnimation* node : skeletons) {
            node->update(1.0f / 60);
            node->visit(renderer, Mat4::IDENTITY, 0);
        }
        renderer->render();
        // What the frame's "director_after_draw" does for the batch (the
        // event itself, with its name made into a string, is the
        // director's).
        skel::SkeletonBatch::getInstance()->rewind();
    }
    return counter.count();
}

}  // namespace

FrameFigures measureFrames(int frames, int runs) {
    FrameFigures figures;
    // Declared ahead of the director's use and destroyed only on return, so GL objects can still
    // be released during the teardown below.
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(kFrameWidth, kFrameHeight);
    if (context == nullptr) {
        std::fprintf(stderr, "frames: no headless GL context (EGL/Mesa)\n");
        return figures;
    }
    // The driver's limits, as the client starts: textures are refused above
    // the maximum size the driver reports.
    GLDriverInfo::install();
    Director* director = Director::getInstance();
    auto* view = new PbufferView(context.get());
    director->setOpenGLView(view);
    view->release();
    director->getEventDispatcher()->setEnabled(true);

    Scene* skeletonScene = Scene::create();
    // Held here because replaceScene swaps the two scenes again and again, and each must survive
    // while the other is running.
    skeletonScene->retain();
    const std::vector<skel::SkeletonAnimation*> skeletons = makeSkeletons(skeletonScene);
    Scene* spriteScene = Scene::create();
    spriteScene->retain();
    Texture2D* texture = solidTexture(16);
    if (skeletons.empty() || texture == nullptr) {
        std::fprintf(stderr,
                     "frames: the skeletons (generated fixtures) or the sprite texture could not be made\n");
        return figures;
    }
    spriteScene->addChild(MovingSprites::create(texture));
    texture->release();

    FrameTimes skeletonTimes;
    FrameTimes spriteTimes;
    const int warmUp = 60;
    director->runWithScene(skeletonScene);
    for (int run = 0; run < runs; ++run) {
        director->replaceScene(skeletonScene);
        // Each switch of scene is followed by untimed frames, so the cost of the change stays out
        // of the samples. Taking turns also spreads any slow drift of the machine over both
        // scenes.
        runFrames(director, warmUp, nullptr);
        runFrames(director, frames, &skeletonTimes);
        director->replaceScene(spriteScene);
        runFrames(director, warmUp, nullptr);
        runFrames(director, frames, &spriteTimes);
    }

    director->replaceScene(skeletonScene);
    runFrames(director, warmUp, nullptr);
    Renderer* renderer = director->getRenderer();
    // The result is dropped on purpose: this pass lets buffers reach their size under the
    // hand-driven loop, so the next one counts the steady state.
    countSkeletonAllocations(skeletons, renderer, warmUp);
    figures.countedFrames = frames;
    figures.allocationsAfterWarmUp = countSkeletonAllocations(skeletons, renderer, frames);

    figures.skeletons = kSkeletonCount;
    figures.sprites = kSpriteCount;
    const skel::skSkeletonData* data = skeletons.front()->getSkeleton()->data;
    // Every skeleton is loaded from the same files, so the slot count of the first one serves for
    // all.
    figures.quads = kSkeletonCount * (data->slotsCount - 2);
    figures.skeletonFrameMs = median(skeletonTimes.wallMs);
    figures.spriteFrameMs = median(spriteTimes.wallMs);
    figures.skeletonMainCpuMs = median(skeletonTimes.cpuMs);
    figures.spriteMainCpuMs = median(spriteTimes.cpuMs);
    // Set last, so that each early return above leaves it false.
    figures.ok = true;

    skeletonScene->release();
    spriteScene->release();
    director->end();
    director->mainLoop();
    // Drains what is still autoreleased while the GL context exists.
    PoolManager::getInstance()->getCurrentPool()->clear();
    return figures;
}

}  // namespace bench
}  // namespace lark
