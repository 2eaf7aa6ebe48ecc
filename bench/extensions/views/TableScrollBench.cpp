// A table view of 1,000 cells scrolled over the same distance as one of 10
// cells (300 points, 3 points a step, cells of 50 in a view of 200), each
// step one setContentOffset with the table making and recycling cells. The
// data source dequeues, so no more cells are made than are ever in use at
// once, plus one; the benchmark fails when it makes more. The tables take
// turns, a pass each. Counters: median microseconds of a step (averaged
// over a pass) of each and their ratio (1,000 over 10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/extensions/views/ViewsStage.h"
#include "lark/extensions/TableView.h"
#include "lark/scene/LayerColor.h"

namespace {

using namespace lark;
using extension::TableView;
using extension::TableViewCell;

constexpr float kCellHeight = 50.0f;
constexpr float kDistance = 300.0f;
constexpr float kStep = 3.0f;

class CountingSource : public extension::TableViewDataSource {
public:
    explicit CountingSource(int64_t count) : count(count) {}
    Size tableCellSizeForIndex(TableView* /*table*/, int64_t /*index*/) override {
        return Size(400.0f, kCellHeight);
    }
    TableViewCell* tableCellAtIndex(TableView* table, int64_t /*index*/) override {
        if (TableViewCell* cell = table->dequeueCell()) {
            return cell;
        }
        ++made;
        TableViewCell* cell = TableViewCell::create();
        cell->addChild(LayerColor::create(Color4B(80, 120, 200, 255), 400.0f, kCellHeight - 2.0f));
        return cell;
    }
    int64_t numberOfCellsInTableView(TableView* /*table*/) override { return count; }

    int64_t count;
    int made = 0;
};

// Microseconds of one step, averaged over a pass down the distance; the
// table goes back to its start afterwards.
double scrollPass(TableView* table, std::size_t* mostInUse) {
    const float start = table->minContainerOffset().y;
    int steps = 0;
    const double total = bench::microsecondsOf([&]() {
        for (float moved = 0.0f; moved <= kDistance; moved += kStep) {
            table->setContentOffset(Vec2(0.0f, start + moved));
            *mostInUse = std::max(*mostInUse, table->getCellsInUse().size());
            ++steps;
        }
    });
    table->setContentOffset(Vec2(0.0f, start));
    return total / steps;
}

void BM_TableScrollThousandBesideTen(benchmark::State& state) {
    bench::ViewsStage stage;
    std::string reason;
    if (!stage.open(&reason)) {
        state.SkipWithError(("no headless GL context: " + reason).c_str());
        return;
    }
    CountingSource thousand(1000);
    CountingSource ten(10);
    TableView* big = TableView::create(&thousand, Size(400.0f, 200.0f));
    TableView* small = TableView::create(&ten, Size(400.0f, 200.0f));
    stage.scene->addChild(big);
    stage.scene->addChild(small);
    PoolManager::getInstance()->getCurrentPool()->clear();

    std::vector<double> bigTimes;
    std::vector<double> smallTimes;
    std::size_t mostInUse = 0;
    for (auto _ : state) {
        const double bigStep = scrollPass(big, &mostInUse);
        bigTimes.push_back(bigStep);
        smallTimes.push_back(scrollPass(small, &mostInUse));
        state.SetIterationTime(bigStep * (kDistance / kStep) / 1e6);
    }
    if (thousand.made > static_cast<int>(mostInUse) + 1 || ten.made > static_cast<int>(mostInUse) + 1) {
        state.SkipWithError("a table made more cells than were ever in use at once, plus one");
    }
    const double bigMedian = bench::medianOf(bigTimes);
    const double smallMedian = bench::medianOf(smallTimes);
    state.counters["thousand_us"] = bigMedian;
    state.counters["ten_us"] = smallMedian;
    state.counters["thousand_over_ten"] = smallMedian > 0.0 ? bigMedian / smallMedian : 0.0;
    state.counters["cells_made"] = thousand.made;
    state.counters["most_in_use"] = static_cast<double>(mostInUse);
}

BENCHMARK(BM_TableScrollThousandBesideTen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

}  // namespace
