// A table view of 10,000 cells fed by a script data source (lk.TableView
// with jsb's delegate bindings), scrolled for 100 drawn frames, beside the
// same table fed by a C++ data source: same cells (a cell holding one
// colour layer), same sizes, same scrolling (40 points a frame, a new cell
// every 1.25 frames), each frame one setContentOffset and one drawn frame
// of the director on a headless GL context. The tables take turns, a pass
// of 100 frames each per iteration. Counters: median milliseconds of a
// frame of each and their ratio (script over C++; the target is within 2).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ScriptBenchHost.h"
#include "bench/extensions/views/ViewsStage.h"
#include "lark/extensions/TableView.h"
#include "lark/scene/LayerColor.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_extension_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/extension/JSBExtension.h"

namespace {

using namespace lark;
using extension::TableView;
using extension::TableViewCell;

constexpr int kCells = 10000;
constexpr int kFrames = 100;
constexpr float kCellHeight = 50.0f;
constexpr float kStepPerFrame = 40.0f;

class NativeSource : public extension::TableViewDataSource {
public:
    Size tableCellSizeForIndex(TableView* /*table*/, int64_t /*index*/) override {
        return Size(400.0f, kCellHeight);
    }
    TableViewCell* tableCellAtIndex(TableView* table, int64_t /*index*/) override {
        if (TableViewCell* cell = table->dequeueCell()) {
            return cell;
        }
        TableViewCell* cell = TableViewCell::create();
        cell->addChild(LayerColor::create(Color4B(80, 120, 200, 255), 400.0f, kCellHeight - 2.0f));
        return cell;
    }
    int64_t numberOfCellsInTableView(TableView* /*table*/) override { return kCells; }
};

const char* const kScriptSource =
    "var source = {"
    "  numberOfCellsInTableView: function (t) { return 10000; },"
    "  tableCellSizeForIndex: function (t, i) { return {width: 400, height: 50}; },"
    "  tableCellAtIndex: function (t, i) {"
    "    var cell = t.dequeueCell();"
    "    if (!cell) { cell = lk.TableViewCell.create();"
    "      cell.addChild(lk.LayerColor.create({r: 80, g: 120, b: 200, a: 255}, 400, 48)); }"
    "    return cell; } };"
    "var table = lk.TableView.create(source, {width: 400, height: 200}); table.retain();";

// Milliseconds of each of the pass's frames: the table scrolled, then a
// drawn frame. The table goes back to its start afterwards.
void scrollPass(Director* director, TableView* table, std::vector<double>* frames) {
    const float start = table->minContainerOffset().y;
    for (int frame = 1; frame <= kFrames; ++frame) {
        frames->push_back(bench::microsecondsOf([&]() {
                              table->setContentOffset(Vec2(0.0f, start + kStepPerFrame * frame));
                              director->mainLoop();
                          }) /
                          1000.0);
    }
    table->setContentOffset(Vec2(0.0f, start));
}

// The native table the script global `name` stands for.
TableView* scriptTable(lark_bench::ScriptBenchHost& host, const char* name) {
    JSContext* cx = host.cx();
    JS::RootedObject global(cx, host.host()->getGlobalObject());
    JSAutoRealm realm(cx, global);
    JS::RootedValue value(cx);
    return JS_GetProperty(cx, global, name, &value) ? jsb_ref_argument<TableView>(value) : nullptr;
}

void BM_ScriptTableDataSourceBesideNative(benchmark::State& state) {
    bench::ViewsStage stage;
    std::string reason;
    if (!stage.open(&reason)) {
        state.SkipWithError(("no headless GL context: " + reason).c_str());
        return;
    }
    lark_bench::ScriptBenchHost host({register_all_lark_extension, register_lark_js_extension});
    host.run(kScriptSource);
    TableView* scripted = scriptTable(host, "table");
    NativeSource source;
    TableView* native = TableView::create(&source, Size(400.0f, 200.0f));
    if (scripted == nullptr || native == nullptr) {
        state.SkipWithError("no table");
        return;
    }
    stage.scene->addChild(scripted);
    stage.scene->addChild(native);
    host.drain();
    std::vector<double> scriptFrames;
    std::vector<double> nativeFrames;
    for (auto _ : state) {
        scripted->setVisible(true);
        native->setVisible(false);
        std::vector<double> scriptPass;
        scrollPass(stage.director, scripted, &scriptPass);
        scripted->setVisible(false);
        native->setVisible(true);
        std::vector<double> nativePass;
        scrollPass(stage.director, native, &nativePass);
        scriptFrames.insert(scriptFrames.end(), scriptPass.begin(), scriptPass.end());
        nativeFrames.insert(nativeFrames.end(), nativePass.begin(), nativePass.end());
        double passSeconds = 0.0;
        for (double ms : scriptPass) {
            passSeconds += ms / 1000.0;
        }
        state.SetIterationTime(passSeconds);
    }
    if (scripted->getCellsInUse().empty() || scripted->getCellPositions().size() != kCells + 1) {
        state.SkipWithError("the script data source fed no cells");
    }
    const double scriptMedian = bench::medianOf(scriptFrames);
    const double nativeMedian = bench::medianOf(nativeFrames);
    state.counters["script_ms"] = scriptMedian;
    state.counters["native_ms"] = nativeMedian;
    state.counters["ratio"] = nativeMedian > 0.0 ? scriptMedian / nativeMedian : 0.0;
    stage.scene->removeChild(scripted);
    stage.scene->removeChild(native);
    host.run("table.release();");
}

BENCHMARK(BM_ScriptTableDataSourceBesideNative)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
