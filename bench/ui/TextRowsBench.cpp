// A screen of TrueType rows made in one frame, as a game's script makes a
// shop list: 200 text widgets (lkui.Text with a font file and a size) beside
// 200 TrueType labels of the same font, size and texts, on the headless GL
// context, each batch made inside a hold on deletions (as a script call
// makes it) and let go at the frame's drain.
//
// A text widget is a label with a widget around it: made with its font and
// size, it builds the glyph atlas of that size only. Target: within 4x of
// the labels (it was some 10x while each text built an atlas at the default
// size on the way).
//
// Counters: median milliseconds of each side and their ratio (texts over
// labels). Measured without the client's allocator settings.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/DirectorOnPbuffer.h"
#include "bench/support/FrameTiming.h"
#include "bench/support/WidgetGrid.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Ref.h"
#include "lark/platform/FileUtils.h"
#include "lark/text/Label.h"
#include "lark/ui/Text.h"

namespace {

using namespace lark;

constexpr int kRows = 200;
constexpr float kRowSize = 24.0f;
const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu";
const char* const kFont = "DejaVuSans.ttf";

std::string rowText(int i) {
    return "Item " + std::to_string(i) + ": 120 gold";
}

// Makes one batch as a script call would, then drains the frame's pool.
double timedFrame(Node* parent, const std::function<Node*(int)>& make) {
    const auto start = std::chrono::steady_clock::now();
    Ref::holdDeletions();
    Node* rows = Node::create();
    for (int i = 0; i < kRows; ++i) {
        rows->addChild(make(i));
    }
    parent->addChild(rows);
    rows->removeFromParent();
    Ref::endDeletionHold();
    PoolManager::getInstance()->drain();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_TrueTypeTextRowsCreate(benchmark::State& state) {
    std::string reason;
    std::unique_ptr<bench::DirectorOnPbuffer> run =
        bench::DirectorOnPbuffer::start(bench::kGridWindowWidth, bench::kGridWindowHeight, &reason);
    if (!run) {
        state.SkipWithError(("no headless GL context: " + reason).c_str());
        return;
    }
    FileUtils::getInstance()->addSearchPath(kFontFolder);
    // The font's atlas at the rows' size stays, as a screen's other texts
    // keep it: neither side pays for building it.
    Label* kept = Label::createWithTTF("keeps the atlas", kFont, kRowSize);
    run->scene()->addChild(kept);

    const auto makeText = [](int i) -> Node* { return ui::Text::create(rowText(i), kFont, kRowSize); };
    const auto makeLabel = [](int i) -> Node* { return Label::createWithTTF(rowText(i), kFont, kRowSize); };
    std::vector<double> textTimes;
    std::vector<double> labelTimes;
    bool textsFirst = true;
    for (auto _ : state) {
        // Each side goes first every other time.
        double textTime = 0.0;
        if (textsFirst) {
            textTime = timedFrame(run->scene(), makeText);
            labelTimes.push_back(timedFrame(run->scene(), makeLabel));
        } else {
            labelTimes.push_back(timedFrame(run->scene(), makeLabel));
            textTime = timedFrame(run->scene(), makeText);
        }
        textsFirst = !textsFirst;
        textTimes.push_back(textTime);
        state.SetIterationTime(textTime / 1e3);
    }
    const double textMedian = bench::medianOf(textTimes);
    const double labelMedian = bench::medianOf(labelTimes);
    state.counters["texts_ms"] = textMedian;
    state.counters["labels_ms"] = labelMedian;
    state.counters["texts_over_labels"] = labelMedian > 0.0 ? textMedian / labelMedian : 0.0;
}

}  // namespace

BENCHMARK(BM_TrueTypeTextRowsCreate)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
