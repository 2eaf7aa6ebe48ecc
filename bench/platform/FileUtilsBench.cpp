// Name resolution with and without the full-path cache, and property-list
// parsing of a 1 MB sprite-sheet-like file against tinyxml2's bare parse of
// the same bytes (the floor our conversion to values builds on).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tinyxml2.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lark/platform/FileUtils.h"
#include "lark/platform/PlistReader.h"
#include "lark/platform/PlistWriter.h"
#include "lark/platform/ios/FileUtilsApple.h"

namespace {

using lark::Value;
using lark::ValueMap;

// Two comparisons are timed: resolving a file name with the cache filled against resolving it just
// after a purge, and reading a property list into values against tinyxml2 alone. The resolution
// benchmarks share one temporary folder tree, but each configures its own file-utils object, whose
// override counts directory probes so that the reported counters show how much work the cache
// saved. The parsing benchmarks share one text, generated on first request and fetched before the
// timed loop, so its construction is not measured.
class CountingFileUtils : public lark::FileUtilsApple {
public:
    using FileUtils::init;
    // Runs on from construction and is not reset, so a caller wanting the probes of one phase must
    // subtract an earlier reading.
    long lookups = 0;

protected:
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) override {
        ++lookups;
        return FileUtilsApple::getFullPathForDirectoryAndFilename(directory, filename);
    }
};

// A resource root with the file in the last of three search paths, so each
// uncached resolution costs several existence tests.
class Resources {
public:
    Resources() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lark-bench-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, so it needs a writable,
        // null-terminated copy of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data())) root = buffer.data();
        // Only packs/c is created; probes under packs/a and packs/b miss, and so does any under an
        // "hd" folder.
        std::filesystem::create_directories(root + "/packs/c/img");
        std::ofstream(root + "/packs/c/img/sprite.png") << "png";
    }
    ~Resources() {
        // The error_code overload reports failure without throwing, which matters in a destructor
        // that runs during static teardown.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void configure(CountingFileUtils& utils) const {
        utils.init();
        utils.setResourceRootPath(root);
        utils.setSearchPaths({"packs/a", "packs/b", "packs/c"});
        utils.setSearchResolutionsOrder({"hd"});
    }

    std::string root;
};

const Resources& resources() {
    static const Resources instance;
    return instance;
}

void BM_ResolveCachedName(benchmark::State& state) {
    CountingFileUtils utils;
    resources().configure(utils);
    const std::string first = utils.fullPathForFilename("img/sprite.png");
    // The untimed first call fills the cache; its probes are noted here so that the later ones can
    // be told apart.
    const long lookupsForFirst = utils.lookups;
    for (auto _ : state) {
        benchmark::DoNotOptimize(utils.fullPathForFilename("img/sprite.png"));
    }
    state.counters["lookups_first"] = static_cast<double>(lookupsForFirst);
    // A total over the whole run, not an average: zero means that no timed call probed a
    // directory.
    state.counters["lookups_after_first"] = static_cast<double>(utils.lookups - lookupsForFirst);
    if (first.empty()) state.SkipWithError("the resource was not found");
}
BENCHMARK(BM_ResolveCachedName);

void BM_ResolveAfterPurge(benchmark::State& state) {
    CountingFileUtils utils;
    resources().configure(utils);
    for (auto _ : state) {
        // The purge sits inside the timed loop, so its own cost is part of the result.
        utils.purgeCachedEntries();
        benchmark::DoNotOptimize(utils.fullPathForFilename("img/sprite.png"));
    }
    state.counters["lookups_per_resolution"] =
        benchmark::Counter(static_cast<double>(utils.lookups), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ResolveAfterPurge);

// About 1 MB of XML shaped like a sprite sheet: many small dictionaries of
// strings, numbers and booleans.
const std::string& sheetPlist() {
    static const std::string text = [] {
        ValueMap frames;
        std::string xml;
        int i = 0;
        // Frames are added 500 at a time and the whole tree is written again until the text
        // reaches 1,048,576 bytes. The counter i runs on across batches, keeping the sprite names
        // unique.
        while (xml.size() < (1u << 20)) {
            for (int j = 0; j < 500; ++j, ++i) {
                ValueMap frame;
                // For i = 2050 this gives "{{2,292},{64,64}}": 2050 % 2048 is 2 and 2050 / 7
                // truncates to 292.
                frame["frame"] =
                    Value("{{" + std::to_string(i % 2048) + "," + std::to_string(i / 7) + "},{64,64}}");
                frame["offset"] = Value("{0,0}");
                frame["rotated"] = Value(i % 3 == 0);
                frame["sourceSize"] = Value("{64,64}");
                frame["index"] = Value(i);
                frame["scale"] = Value(0.5 + i * 0.001);
                frames["sprite_" + std::to_string(i) + ".png"] = Value(std::move(frame));
            }
            ValueMap root;
            // Copied rather than moved, because the next batch adds to the same frames.
            root["frames"] = Value(frames);
            ValueMap metadata;
            metadata["format"] = Value(2);
            metadata["textureFileName"] = Value("sheet.png");
            root["metadata"] = Value(std::move(metadata));
            lark::PlistWriter::write(root, xml);
        }
        return xml;
    }();
    return text;
}

void BM_ParsePlistToValues(benchmark::State& state) {
    const std::string& text = sheetPlist();
    for (auto _ : state) {
        // A fresh value each time, so building and destroying the tree are both timed.
        Value root;
        if (!lark::PlistReader::parse(text.data(), text.size(), root)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParsePlistToValues)->Unit(benchmark::kMillisecond);

void BM_Tinyxml2BareParse(benchmark::State& state) {
    const std::string& text = sheetPlist();
    for (auto _ : state) {
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.RootElement());
    }
    // Counts the same input bytes as the benchmark above, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Tinyxml2BareParse)->Unit(benchmark::kMillisecond);

}  // namespace
