// Drawing 500 control buttons (a nine-sliced background and a system-font
// title each) beside 500 nine-slice sprites and 500 labels of the same
// geometry and colours, on the headless GL context through the director's
// frame (960 x 640, the frame waited for on presenting).
//
// Each button's title is "OK" in 12-point "Helvetica", its background a
// 6 x 6 picture with 2-pixel caps stretched to the title plus the margins.
// The plain set places a Scale9Sprite of the same frame and size and a
// label of the same text at the same centres, in the same drawing order
// (each background, then its title, as the buttons draw them). Both sets
// stay in the scene and take turns being visible, one frame each per
// iteration; the first iteration checks that both frames are the same
// pixels. Counters: median milliseconds per frame of each and their ratio
// (buttons over plain). Measured without the client's allocator settings.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/extensions/views/ViewsStage.h"
#include "lark/extensions/ControlButton.h"
#include "lark/gl/FramebufferReadback.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/text/Label.h"
#include "lark/ui/Scale9Sprite.h"

namespace {

using namespace lark;
using extension::ControlButton;

constexpr int kButtons = 500;
constexpr int kColumns = 25;
constexpr float kCellWidth = 38.0f;
constexpr float kCellHeight = 30.0f;
constexpr int kPicture = 6;
constexpr float kCap = 2.0f;

Vec2 centreOf(int i) {
    return Vec2(20.0f + static_cast<float>(i % kColumns) * kCellWidth,
                16.0f + static_cast<float>(i / kColumns) * kCellHeight);
}

Texture2D* newButtonPicture() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kPicture) * kPicture * 4, 0);
    for (int y = 0; y < kPicture; ++y) {
        for (int x = 0; x < kPicture; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kPicture + x) * 4];
            const bool edge = x < 2 || x >= 4 || y < 2 || y >= 4;
            p[0] = edge ? 200 : 40;
            p[1] = edge ? 120 : 60;
            p[2] = edge ? 40 : 160;
            p[3] = 255;
        }
    }
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888, kPicture,
                          kPicture, Size(kPicture, kPicture));
    return texture;
}

ui::Scale9Sprite* slicedBackground(SpriteFrame* frame) {
    return ui::Scale9Sprite::createWithSpriteFrame(
        frame, Rect(kCap, kCap, kPicture - 2 * kCap, kPicture - 2 * kCap));
}

Label* title() {
    return Label::createWithSystemFont("OK", "Helvetica", 12.0f);
}

Node* buttonSet(SpriteFrame* frame, std::vector<Size>* sizes) {
    Node* set = Node::create();
    for (int i = 0; i < kButtons; ++i) {
        ControlButton* button = ControlButton::create(title(), slicedBackground(frame));
        button->setPosition(centreOf(i));
        sizes->push_back(button->getBackgroundSprite()->getContentSize());
        set->addChild(button);
    }
    return set;
}

Node* plainSet(SpriteFrame* frame, const std::vector<Size>& sizes) {
    Node* set = Node::create();
    for (int i = 0; i < kButtons; ++i) {
        ui::Scale9Sprite* background = slicedBackground(frame);
        background->setContentSize(sizes[static_cast<size_t>(i)]);
        background->setPosition(centreOf(i));
        background->setOpacityModifyRGB(true);
        set->addChild(background);
        Label* label = title();
        label->setPosition(centreOf(i));
        label->setOpacityModifyRGB(true);
        set->addChild(label);
    }
    return set;
}

void BM_ControlButtonsDraw(benchmark::State& state) {
    bench::ViewsStage stage;
    std::string reason;
    if (!stage.open(&reason)) {
        state.SkipWithError(("no headless GL context: " + reason).c_str());
        return;
    }
    Texture2D* picture = newButtonPicture();
    SpriteFrame* frame = SpriteFrame::createWithTexture(picture, Rect(0.0f, 0.0f, kPicture, kPicture));
    std::vector<Size> sizes;
    Node* buttons = buttonSet(frame, &sizes);
    Node* plain = plainSet(frame, sizes);
    stage.scene->addChild(buttons);
    stage.scene->addChild(plain);
    PoolManager::getInstance()->getCurrentPool()->clear();

    std::vector<double> buttonTimes;
    std::vector<double> plainTimes;
    bool checked = false;
    for (auto _ : state) {
        buttons->setVisible(true);
        plain->setVisible(false);
        const double buttonTime = bench::frameMilliseconds(stage.director);
        std::vector<uint8_t> buttonPixels;
        if (!checked) {
            buttonPixels = gl::readFramebufferRGBA(0, 0, bench::kGridWindowWidth, bench::kGridWindowHeight);
        }
        buttons->setVisible(false);
        plain->setVisible(true);
        plainTimes.push_back(bench::frameMilliseconds(stage.director));
        buttonTimes.push_back(buttonTime);
        state.SetIterationTime(buttonTime / 1e3);
        if (!checked) {
            checked = true;
            if (buttonPixels !=
                gl::readFramebufferRGBA(0, 0, bench::kGridWindowWidth, bench::kGridWindowHeight)) {
                state.SkipWithError("the buttons and the plain nodes drew different pixels");
                break;
            }
        }
    }
    const double buttonMedian = bench::medianOf(buttonTimes);
    const double plainMedian = bench::medianOf(plainTimes);
    state.counters["buttons_ms"] = buttonMedian;
    state.counters["plain_ms"] = plainMedian;
    state.counters["buttons_over_plain"] = plainMedian > 0.0 ? buttonMedian / plainMedian : 0.0;
    picture->release();
}

BENCHMARK(BM_ControlButtonsDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
