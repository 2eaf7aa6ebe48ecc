// UI files of the older format (editor version 0.2.4.9, read by the older
// property setters) against the same trees in the newer format (1.6.0.0,
// read by the per-widget readers), both through GUIReader::loadJsonUiText
// (tests/fixtures/older_ui_files.py writes them). Prints, as medians of runs
// taken in turns, one ratio per screen (target <= 1.1x):
//
//   panels  931 panels and scroll views
//   mix     1,001 widgets: panels of image views, texts, buttons, check
//           boxes, sliders, loading bars, bitmap-font and character-map
//           labels and text fields
//
// and the widget count of each tree (equal when both formats built the same
// tree). The files name no picture or font that exists: the loads measure
// reading and setting. They run on a headless GL context, as a game's do:
// the texts draw their letters into textures as they would on a screen.
//
//   lark_older_ui_file_bench [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/DirectorOnPbuffer.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/Director.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/ui/Widget.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile uint64_t gOlderSink = 0;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t widgetCount(lark::Node* node) {
    size_t count = dynamic_cast<lark::ui::Widget*>(node) != nullptr ? 1 : 0;
    for (lark::Node* child : node->getChildren()) count += widgetCount(child);
    return count;
}

lark::ui::Widget* loadText(const std::string& text, const char* name) {
    return larkstudio::GUIReader::getInstance()->loadJsonUiText(text.data(), text.size(), name);
}

double timedLoad(const std::string& text, const char* name) {
    const auto start = Clock::now();
    lark::ui::Widget* root = loadText(text, name);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    gOlderSink = gOlderSink + (root != nullptr ? root->getChildrenCount() : 0);
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    return seconds;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Older and newer loads taken in turns after one warm-up each.
std::pair<double, double> olderAndNewer(const std::string& older, const std::string& newer, int repetitions) {
    timedLoad(older, "bench/older.json");
    timedLoad(newer, "bench/newer.json");
    std::vector<double> olderTimes, newerTimes;
    for (int i = 0; i < repetitions; ++i) {
        olderTimes.push_back(timedLoad(older, "bench/older.json"));
        newerTimes.push_back(timedLoad(newer, "bench/newer.json"));
    }
    return {median(olderTimes), median(newerTimes)};
}

bool compareScreen(const std::string& dir, const char* screen, int repetitions) {
    const std::string older = readText(dir + "/studio/ui/older-" + screen + ".json");
    const std::string newer = readText(dir + "/studio/ui/newer-" + screen + ".json");
    if (older.empty() || newer.empty()) {
        std::fprintf(stderr, "lark_older_ui_file_bench: the %s screen is missing under %s\n", screen,
                     dir.c_str());
        return false;
    }
    const size_t olderWidgets = widgetCount(loadText(older, "bench/older.json"));
    const size_t newerWidgets = widgetCount(loadText(newer, "bench/newer.json"));
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    const auto times = olderAndNewer(older, newer, repetitions);
    const double ratio = times.first / times.second;
    std::printf(
        "%-12s older %8.3f ms (%zu widgets) against newer %8.3f ms (%zu widgets): %.2fx "
        "(target <= 1.10x) %s\n",
        screen, times.first * 1e3, olderWidgets, times.second * 1e3, newerWidgets, ratio,
        ratio <= 1.1 ? "met" : "MISSED");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string dir = LARK_OLDER_UI_BENCH_FILES;
    std::string reason;
    const auto director = lark::bench::DirectorOnPbuffer::start(960, 640, &reason);
    if (!director) {
        std::fprintf(stderr, "lark_older_ui_file_bench: no headless GL context (%s)\n", reason.c_str());
        return 1;
    }
    bool ok = compareScreen(dir, "panels1000", repetitions);
    ok = compareScreen(dir, "mix1000", repetitions) && ok;
    return ok ? 0 : 1;
}
