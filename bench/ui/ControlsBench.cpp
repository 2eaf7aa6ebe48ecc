// The control widgets beside plain node trees that show the same, on the
// headless GL context through the director's frame (960 x 640), 1,000 of
// each on the grid of bench/support/WidgetGrid.h:
//
//  - drawing titled nine-sliced buttons (the 12 x 12 picture sliced with
//    4-point caps, a title of one letter in DejaVu Sans, named as a resource
//    on a search path) beside nine-slice Sprites
//    and Labels of the same geometry; the first iteration checks that both
//    frames are the same pixels. Target: within 1.3x per frame.
//  - creating those buttons beside creating the same sprite and label
//    pairs (and letting both go). Target: within 2x.
//  - drawing loading bars whose percent changes every frame beside
//    bar-type ProgressTimers of the same picture and percent; the first
//    frame is checked to be the same pixels. Target: within 1.5x.
//
// Counters: median milliseconds of each side and their ratio (widgets over
// plain). Measured without the client's allocator settings.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/DirectorOnPbuffer.h"
#include "bench/support/NineSlicePicture.h"
#include "bench/support/WidgetGrid.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/FramebufferReadback.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/ProgressTimer.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/text/Label.h"
#include "lark/ui/Button.h"
#include "lark/ui/LoadingBar.h"

namespace {

using namespace lark;

constexpr int kCount = bench::kGridCount;
constexpr float kSide = bench::kGridSide;
constexpr float kCap = bench::kNineSliceCap;
constexpr float kTitleSize = 10.0f;
// A resource name, as a game names its fonts, found on a search path.
const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu";
const char* const kFont = "DejaVuSans.ttf";
const char* const kFrameName = "controls-bench-nine-slice";

std::string titleOf(int i) {
    return std::string(1, static_cast<char>('A' + i % 26));
}

Vec2 centreOf(int i) {
    return bench::gridCellOf(i) + Vec2(kSide / 2.0f, kSide / 2.0f);
}

ui::Button* titledButton(int i) {
    ui::Button* button = ui::Button::create(kFrameName, "", "", ui::Widget::TextureSource::SPRITE_FRAME);
    button->setScale9Enabled(true);
    button->setCapInsets(Rect(kCap, kCap, kCap, kCap));
    button->setContentSize(Size(kSide, kSide));
    button->setAnchorPoint(Vec2::ZERO);
    button->setPosition(bench::gridCellOf(i));
    button->setTitleFontName(kFont);
    button->setTitleText(titleOf(i));
    return button;
}

// A nine-slice sprite and a label where the i-th button draws them.
void plainPair(int i, SpriteFrame* frame, Node* parent) {
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    sprite->setCenterRect(
        Rect(kCap, kCap, bench::kNineSlicePicture - 2 * kCap, bench::kNineSlicePicture - 2 * kCap));
    sprite->setContentSize(Size(kSide, kSide));
    sprite->setPosition(centreOf(i));
    parent->addChild(sprite);
    Label* label = Label::createWithTTF(titleOf(i), kFont, kTitleSize);
    label->setPosition(centreOf(i));
    parent->addChild(label);
}

// The picture as a named frame for the length of a benchmark.
class PictureFrame {
public:
    PictureFrame() : _picture(bench::newNineSlicePicture()) {
        _frame = SpriteFrame::createWithTexture(
            _picture, Rect(0.0f, 0.0f, bench::kNineSlicePicture, bench::kNineSlicePicture));
        SpriteFrameCache::getInstance()->addSpriteFrame(_frame, kFrameName);
    }
    ~PictureFrame() {
        SpriteFrameCache::getInstance()->removeSpriteFrameByName(kFrameName);
        _picture->release();
    }
    PictureFrame(const PictureFrame&) = delete;
    PictureFrame& operator=(const PictureFrame&) = delete;

    SpriteFrame* frame() const { return _frame; }

private:
    Texture2D* _picture;
    SpriteFrame* _frame;
};

std::unique_ptr<bench::DirectorOnPbuffer> startDirector(benchmark::State& state) {
    std::string reason;
    std::unique_ptr<bench::DirectorOnPbuffer> run =
        bench::DirectorOnPbuffer::start(bench::kGridWindowWidth, bench::kGridWindowHeight, &reason);
    if (!run) {
        state.SkipWithError(("no headless GL context: " + reason).c_str());
        return run;
    }
    FileUtils::getInstance()->addSearchPath(kFontFolder);
    return run;
}

std::vector<uint8_t> framePixels() {
    return gl::readFramebufferRGBA(0, 0, bench::kGridWindowWidth, bench::kGridWindowHeight);
}

void reportRatio(benchmark::State& state, const char* widgets, const std::vector<double>& widgetTimes,
                 const std::vector<double>& plainTimes) {
    const double widgetMedian = bench::medianOf(widgetTimes);
    const double plainMedian = bench::medianOf(plainTimes);
    state.counters[widgets] = widgetMedian;
    state.counters["plain_ms"] = plainMedian;
    state.counters["widgets_over_plain"] = plainMedian > 0.0 ? widgetMedian / plainMedian : 0.0;
}

// Both sets stay in the scene and take turns being visible, one frame each
// per iteration; the first iteration compares the two frames.
void alternateFrames(benchmark::State& state, Node* widgets, Node* plain,
                     const std::function<void(int)>& step, const char* counter) {
    std::vector<double> widgetTimes;
    std::vector<double> plainTimes;
    int frame = 0;
    for (auto _ : state) {
        step(frame++);
        widgets->setVisible(true);
        plain->setVisible(false);
        const double widgetTime = bench::DirectorOnPbuffer::frameMilliseconds();
        std::vector<uint8_t> widgetPixels;
        if (frame == 1) {
            widgetPixels = framePixels();
        }
        widgets->setVisible(false);
        plain->setVisible(true);
        plainTimes.push_back(bench::DirectorOnPbuffer::frameMilliseconds());
        widgetTimes.push_back(widgetTime);
        state.SetIterationTime(widgetTime / 1e3);
        if (frame == 1 && widgetPixels != framePixels()) {
            state.SkipWithError("the widgets and the plain nodes drew different pixels");
            break;
        }
    }
    reportRatio(state, counter, widgetTimes, plainTimes);
}

void BM_TitledButtonsDraw(benchmark::State& state) {
    std::unique_ptr<bench::DirectorOnPbuffer> run = startDirector(state);
    if (!run) {
        return;
    }
    PictureFrame picture;
    Node* buttons = Node::create();
    Node* plain = Node::create();
    for (int i = 0; i < kCount; ++i) {
        buttons->addChild(titledButton(i));
        plainPair(i, picture.frame(), plain);
    }
    run->scene()->addChild(buttons);
    run->scene()->addChild(plain);
    PoolManager::getInstance()->getCurrentPool()->clear();
    alternateFrames(
        state, buttons, plain, [](int) {}, "buttons_ms");
}

void BM_TitledButtonsCreate(benchmark::State& state) {
    std::unique_ptr<bench::DirectorOnPbuffer> run = startDirector(state);
    if (!run) {
        return;
    }
    PictureFrame picture;
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    // Made once, so that neither side pays for the font's atlas.
    plainPair(0, picture.frame(), run->scene());
    const auto timed = [pool](const std::function<void()>& make) {
        const auto start = std::chrono::steady_clock::now();
        make();
        pool->clear();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const auto makeButtons = [] {
        for (int i = 0; i < kCount; ++i) {
            titledButton(i);
        }
    };
    const auto makePairs = [&picture] {
        Node* parent = Node::create();
        for (int i = 0; i < kCount; ++i) {
            plainPair(i, picture.frame(), parent);
        }
    };
    std::vector<double> buttonTimes;
    std::vector<double> plainTimes;
    bool buttonsFirst = true;
    for (auto _ : state) {
        // Each side goes first every other time, so that neither always
        // finds the allocator as the other left it.
        double buttonTime = 0.0;
        if (buttonsFirst) {
            buttonTime = timed(makeButtons);
            plainTimes.push_back(timed(makePairs));
        } else {
            plainTimes.push_back(timed(makePairs));
            buttonTime = timed(makeButtons);
        }
        buttonsFirst = !buttonsFirst;
        buttonTimes.push_back(buttonTime);
        state.SetIterationTime(buttonTime / 1e3);
    }
    reportRatio(state, "buttons_ms", buttonTimes, plainTimes);
}

float percentOfFrame(int frame, int i) {
    return static_cast<float>((frame * 7 + i) % 101);
}

void BM_LoadingBarsDraw(benchmark::State& state) {
    std::unique_ptr<bench::DirectorOnPbuffer> run = startDirector(state);
    if (!run) {
        return;
    }
    PictureFrame picture;
    Node* bars = Node::create();
    Node* timers = Node::create();
    std::vector<ui::LoadingBar*> barList;
    std::vector<ProgressTimer*> timerList;
    for (int i = 0; i < kCount; ++i) {
        ui::LoadingBar* bar = ui::LoadingBar::create();
        bar->loadTexture(kFrameName, ui::Widget::TextureSource::SPRITE_FRAME);
        bar->setAnchorPoint(Vec2::ZERO);
        bar->setPosition(bench::gridCellOf(i));
        bars->addChild(bar);
        barList.push_back(bar);
        ProgressTimer* timer = ProgressTimer::create(Sprite::createWithSpriteFrame(picture.frame()));
        timer->setType(ProgressTimer::Type::BAR);
        timer->setMidpoint(Vec2(0.0f, 0.5f));
        timer->setBarChangeRate(Vec2(1.0f, 0.0f));
        timer->setAnchorPoint(Vec2::ZERO);
        timer->setPosition(bench::gridCellOf(i));
        timers->addChild(timer);
        timerList.push_back(timer);
    }
    run->scene()->addChild(bars);
    run->scene()->addChild(timers);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The first frame shows halves (whole pixels on both sides); every
    // later one other percents.
    alternateFrames(
        state, bars, timers,
        [&](int frame) {
            for (int i = 0; i < kCount; ++i) {
                const float percent = frame == 0 ? 50.0f : percentOfFrame(frame, i);
                barList[static_cast<size_t>(i)]->setPercent(percent);
                timerList[static_cast<size_t>(i)]->setPercentage(percent);
            }
        },
        "bars_ms");
}

// Drawing labels last: a director started after a frame drew labels finds a
// GL error left over (reported by the first texture it makes).
BENCHMARK(BM_TitledButtonsCreate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_LoadingBarsDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_TitledButtonsDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
