// TextureCache::addImage of a 2048 x 2048 PNG file against decoding the same
// file with lark::Image alone: what the cache adds (lookup, texture upload to
// Mesa's software GL, nine-patch and alpha-file checks) over the decode it
// cannot avoid. Each iteration times both, the cache emptied in between
// outside the timing; the counters give the mean of each and their ratio
// (target: addImage within 1.1x of the decode). Measured without mallopt
// tuning; fix LP_NUM_THREADS when comparing.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/Picture.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/Configuration.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/platform/Image.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"
#include "tests/support/GpuSettings.h"

namespace lark {
namespace {

using Clock = std::chrono::steady_clock;

// The PNG file, written once to a private directory and removed at exit.
class PictureFile {
public:
    PictureFile() {
        char pattern[] = "/tmp/lark-texture-cache-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            return;
        }
        _directory = pattern;
        _path = _directory + "/picture.png";
        const bench::Bytes bytes = bench::encodePng();
        FILE* out = std::fopen(_path.c_str(), "wb");
        if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
            _path.clear();
        }
        if (out != nullptr) {
            std::fclose(out);
        }
    }
    ~PictureFile() {
        if (!_path.empty()) ::unlink(_path.c_str());
        if (!_directory.empty()) ::rmdir(_directory.c_str());
    }

    // Empty when it could not be written.
    const std::string& path() const { return _path; }

private:
    std::string _directory;
    std::string _path;
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_AddImageAgainstDecode(benchmark::State& state) {
    static const PictureFile picture;
    static const std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(64, 64);
    if (picture.path().empty() || !context || !context->makeCurrent()) {
        state.SkipWithError("no picture file or no headless GL context");
        return;
    }
    Configuration::setGPUInfoSource(test::currentDriverInfo);
    Configuration::getInstance()->gatherGPUInfo();
    TextureCache* cache = Director::getInstance()->getTextureCache();
    double decodeSeconds = 0.0;
    double addImageSeconds = 0.0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        auto* image = new Image();
        benchmark::DoNotOptimize(image->initWithImageFile(picture.path()));
        image->release();
        decodeSeconds += secondsSince(start);

        start = Clock::now();
        benchmark::DoNotOptimize(cache->addImage(picture.path()));
        // The upload is done when GL is.
        glFinish();
        const double added = secondsSince(start);
        addImageSeconds += added;
        state.SetIterationTime(added);

        cache->removeAllTextures();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["decode_ms"] = decodeSeconds * 1000.0 / iterations;
    state.counters["add_image_ms"] = addImageSeconds * 1000.0 / iterations;
    state.counters["ratio"] = addImageSeconds / decodeSeconds;
}
BENCHMARK(BM_AddImageAgainstDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace lark
