// Drawing 1,000 layouts, each with a solid colour background and a
// nine-sliced background image, beside the same picture made of 1,000
// LayerColors and 1,000 Sprites with the same centre rectangles, on the
// headless GL context through the director's frame (960 x 640, the frame
// waited for on presenting).
//
// Each layout is 20 x 20 on a grid of 24-point cells; its image is a 12 x 12
// picture with 4-pixel opaque borders and a clear middle (so the colour
// shows through), sliced with 4-point caps. The plain set puts a colour
// layer and a sprite sliced by the same centre rectangle at the same
// places, in the same order. Both sets stay in the scene and take turns
// being visible, one frame each per iteration; the first iteration checks
// that both frames are the same pixels. Counters: median milliseconds per
// frame of each and their ratio (layouts over plain). Measured without the
// client's allocator settings.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/FramesInTurns.h"
#include "bench/support/NineSlicePicture.h"
#include "bench/support/WidgetGrid.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/FramebufferReadback.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/Scene.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/ui/Layout.h"

namespace {

using namespace lark;

constexpr int kFrameWidth = bench::kGridWindowWidth;
constexpr int kFrameHeight = bench::kGridWindowHeight;
constexpr int kLayouts = bench::kGridCount;
constexpr float kSide = bench::kGridSide;
constexpr int kPicture = bench::kNineSlicePicture;
constexpr float kCap = bench::kNineSliceCap;
const char* const kFrameName = "layout-bench-nine-slice";

Color3B colourOf(int i) {
    return Color3B(static_cast<uint8_t>(40 + (i * 37) % 200), static_cast<uint8_t>(40 + (i * 91) % 200),
                   static_cast<uint8_t>(40 + (i * 53) % 200));
}

Node* layoutSet() {
    Node* set = Node::create();
    for (int i = 0; i < kLayouts; ++i) {
        ui::Layout* layout = ui::Layout::create();
        layout->setContentSize(Size(kSide, kSide));
        layout->setPosition(bench::gridCellOf(i));
        layout->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
        layout->setBackGroundColor(colourOf(i));
        layout->setBackGroundImageScale9Enabled(true);
        layout->setBackGroundImageCapInsets(Rect(kCap, kCap, kCap, kCap));
        layout->setBackGroundImage(kFrameName, ui::Widget::TextureSource::SPRITE_FRAME);
        set->addChild(layout);
    }
    return set;
}

Node* plainSet(SpriteFrame* frame) {
    Node* set = Node::create();
    for (int i = 0; i < kLayouts; ++i) {
        LayerColor* layer = LayerColor::create(Color4B(colourOf(i), 255), kSide, kSide);
        layer->setPosition(bench::gridCellOf(i));
        set->addChild(layer);
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        sprite->setCenterRect(Rect(kCap, kCap, kPicture - 2 * kCap, kPicture - 2 * kCap));
        sprite->setContentSize(Size(kSide, kSide));
        sprite->setPosition(bench::gridCellOf(i) + Vec2(kSide / 2.0f, kSide / 2.0f));
        set->addChild(sprite);
    }
    return set;
}

void BM_LayoutBackgroundsDraw(benchmark::State& state) {
    Scene* scene = nullptr;
    std::unique_ptr<HeadlessGLContext> context =
        bench::startPbufferDirector(state, kFrameWidth, kFrameHeight, &scene);
    if (!context) {
        return;
    }
    Director* director = Director::getInstance();

    Texture2D* picture = bench::newNineSlicePicture();
    SpriteFrame* frame = SpriteFrame::createWithTexture(picture, Rect(0.0f, 0.0f, kPicture, kPicture));
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, kFrameName);
    Node* layouts = layoutSet();
    Node* plain = plainSet(frame);
    scene->addChild(layouts);
    scene->addChild(plain);
    PoolManager::getInstance()->getCurrentPool()->clear();

    const bench::TurnTimes times = bench::drawInTurns(
        state, director, layouts, plain, kFrameWidth, kFrameHeight,
        "the layouts and the plain nodes drew different pixels", [](const std::vector<uint8_t>& pixels) {
            // The first cell's colour shows through the picture's clear
            // middle: something was drawn.
            const uint8_t* middle = &pixels[(10u * kFrameWidth + 10u) * 4u];
            const Color3B first = colourOf(0);
            const bool shows = middle[0] == first.r && middle[1] == first.g && middle[2] == first.b;
            return shows ? nullptr : "the first layout's colour does not show";
        });
    const double layoutMedian = bench::medianOf(times.measured);
    const double plainMedian = bench::medianOf(times.reference);
    state.counters["layouts_ms"] = layoutMedian;
    state.counters["plain_ms"] = plainMedian;
    state.counters["layouts_over_plain"] = plainMedian > 0.0 ? layoutMedian / plainMedian : 0.0;

    SpriteFrameCache::getInstance()->removeSpriteFrameByName(kFrameName);
    picture->release();
}

BENCHMARK(BM_LayoutBackgroundsDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
