// TMX maps: reading a 256 x 256 map whose layer is Base64 + zlib (the
// record alone, and the map node with its layer's quads), and one frame of
// a layer seen through a 960 x 640 view (visit, then the renderer executes
// the batch on the headless GL context), with culling by rows on and off.
// Layers of 128 x 128 (16384 quads: one atlas page) and 256 x 256 (65536
// quads in four pages) scroll by one tile each frame through all their
// rows; culled frames cross a page boundary now and then.
// Measured without the client's allocator settings (mallopt).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/HeadlessTexture.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Mat4.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/RenderPassView.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/TMXLayer.h"
#include "lark/scene/TMXMapInfo.h"
#include "lark/scene/TMXTiledMap.h"
#include "tests/scene/TmxDocuments.h"
#include "tests/support/GpuSettings.h"

namespace {

namespace doc = lark::test::tmxdoc;

// The GL context, with the driver's limits known to the texture code.
bool haveGL() {
    if (lark::bench::headlessTexture() == nullptr) {
        return false;
    }
    lark::test::useDriverCapabilities();
    return true;
}

constexpr int kTile = 32;

// The tileset image and a map of side x side cells (every cell a tile of
// the 4 x 4 sheet) written once into a private directory.
std::string writeMap(int side) {
    static const std::string dir = [] {
        const std::string path = (std::filesystem::temp_directory_path() / "lark-tmx-bench").string();
        std::filesystem::create_directories(path);
        lark::FileUtils::getInstance()->writeStringToFile(doc::tilesetImage(4, kTile), path + "/tiles.tga");
        return path;
    }();
    std::vector<uint32_t> gids(static_cast<std::size_t>(side) * side);
    for (std::size_t i = 0; i < gids.size(); ++i) {
        gids[i] = (1 + static_cast<uint32_t>(i % 16)) | (i % 7 == 0 ? lark::kTMXTileHorizontalFlag : 0u);
    }
    const std::string body =
        doc::tileset(1, kTile, "tiles.tga", 4 * kTile) +
        doc::layer("ground", side, side, doc::data(doc::Encoding::Base64Zlib, gids, side));
    const std::string path = dir + "/map" + std::to_string(side) + ".tmx";
    lark::FileUtils::getInstance()->writeStringToFile(doc::map(side, side, kTile, kTile, body), path);
    return path;
}

void BM_TMXMapInfoLoad(benchmark::State& state) {
    const std::string path = writeMap(256);
    for (auto _ : state) {
        lark::TMXMapInfo* info = lark::TMXMapInfo::create(path);
        if (info == nullptr || info->getLayers().at(0)->_tiles == nullptr) {
            state.SkipWithError("the map was not read");
            break;
        }
        benchmark::DoNotOptimize(info);
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["cells_per_s"] = benchmark::Counter(
        256.0 * 256.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TMXMapInfoLoad)->Unit(benchmark::kMillisecond);

void BM_TMXTiledMapLoad(benchmark::State& state) {
    if (!haveGL()) {
        state.SkipWithError("no headless GL context (EGL/Mesa)");
        return;
    }
    const std::string path = writeMap(256);
    for (auto _ : state) {
        lark::TMXTiledMap* map = lark::TMXTiledMap::create(path);
        if (map == nullptr || map->getLayer("ground") == nullptr) {
            state.SkipWithError("the map was not made");
            break;
        }
        benchmark::DoNotOptimize(map);
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}
BENCHMARK(BM_TMXTiledMapLoad)->Unit(benchmark::kMillisecond);

// Arguments: layer side, culling on (1) or off (0), or on with the layer
// scrolled off the view (2: what a frame costs without any tile).
void BM_TMXLayerFrame(benchmark::State& state) {
    if (!haveGL()) {
        state.SkipWithError("no headless GL context (EGL/Mesa)");
        return;
    }
    const int side = static_cast<int>(state.range(0));
    const bool culls = state.range(1) != 0;
    const bool away = state.range(1) == 2;
    lark::TMXTiledMap* map = lark::TMXTiledMap::create(writeMap(side));
    if (map == nullptr) {
        state.SkipWithError("the map was not made");
        return;
    }
    map->retain();
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    lark::TMXLayer* layer = map->getLayer("ground");

    lark::Mat4 projection;
    lark::Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &projection);
    lark::Director* director = lark::Director::getInstance();
    director->loadMatrix(lark::Director::MatrixStackType::MATRIX_STACK_PROJECTION, projection);
    director->loadIdentityMatrix(lark::Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    lark::RenderState::initialize();
    lark::Renderer renderer;
    renderer.initGLView();
    lark::RenderPassView view;
    view.culls = culls;
    view.windowSize = lark::Size(960, 640);
    view.visibleRect = lark::Rect(0, 0, 960, 640);
    view.viewProjection = projection;
    renderer.beginPassView(view);

    int64_t frame = 0;
    int64_t quads = 0;
    int64_t pages = 0;
    for (auto _ : state) {
        // Scroll through the map, one tile a frame, top to bottom.
        const auto row = static_cast<float>(frame % std::max<int64_t>(1, side - 20));
        map->setPosition(-static_cast<float>(frame % 8) * kTile + (away ? 100000.0f : 0.0f),
                         -(static_cast<float>(side) - 20 - row) * kTile);
        map->visit(&renderer, lark::Mat4::IDENTITY, 0);
        renderer.render();
        quads += layer->getDrawnQuadCount();
        pages += layer->getDrawnPageCount();
        ++frame;
    }
    renderer.endPassView();
    const auto frames = static_cast<double>(std::max<int64_t>(1, frame));
    state.counters["quads_per_frame"] = static_cast<double>(quads) / frames;
    state.counters["pages_per_frame"] = static_cast<double>(pages) / frames;
    map->release();
}
BENCHMARK(BM_TMXLayerFrame)
    ->Args({128, 2})
    ->Args({128, 1})
    ->Args({128, 0})
    ->Args({256, 1})
    ->Args({256, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
