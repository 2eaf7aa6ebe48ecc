// CPU pixel conversions before upload, on a 1024 x 1024 image, including the
// allocation and release of the converted buffer as textures do it.
// Throughput is counted in source bytes (MB/s).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "lark/renderer/Texture2D.h"

namespace {

using PF = lark::Texture2D::PixelFormat;

constexpr size_t kPixels = 1024 * 1024;

int bytesPerPixel(PF format) {
    // Integer division holds only for formats of whole bytes: 32 bits give 4, and anything under 8
    // bits would give 0 and an empty source.
    return lark::Texture2D::getBitsPerPixelForFormat(format) / 8;
}

void BM_ConvertPixelData(benchmark::State& state) {
    const auto from = static_cast<PF>(state.range(0));
    const auto to = static_cast<PF>(state.range(1));
    std::vector<unsigned char> source(kPixels * bytesPerPixel(from));
    // A fixed seed gives the same source bytes in every run, so timings of one format pair can be
    // compared.
    std::mt19937 random(5);
    for (auto& b : source) b = static_cast<unsigned char>(random());
    for (auto _ : state) {
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        benchmark::DoNotOptimize(lark::Texture2D::convertPixelData(source.data(), ssize_t(source.size()),
                                                                   from, to, &out, &outLen));
        benchmark::DoNotOptimize(out);
        // The converter can hand back the source pointer itself; that storage belongs to the
        // vector and must not be freed. Any other buffer is freed inside the timed loop, which
        // also keeps memory from growing with the iterations.
        if (out != source.data()) std::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

// Args carries plain integers, so the enumerators are cast here and cast back from range(0) and
// range(1).
#define LARK_CONVERSION(from, to) Args({int(PF::from), int(PF::to)})

BENCHMARK(BM_ConvertPixelData)
    ->ArgNames({"from", "to"})
    ->LARK_CONVERSION(RGBA8888, RGB565)
    ->LARK_CONVERSION(RGBA8888, RGBA4444)
    ->LARK_CONVERSION(RGBA8888, RGB5A1)
    ->LARK_CONVERSION(RGBA8888, RGB888)
    ->LARK_CONVERSION(RGBA8888, A8)
    ->LARK_CONVERSION(RGBA8888, I8)
    ->LARK_CONVERSION(RGBA8888, AI88)
    ->LARK_CONVERSION(RGB888, RGBA8888)
    ->LARK_CONVERSION(RGB888, RGB565)
    ->LARK_CONVERSION(RGB888, I8)
    ->LARK_CONVERSION(I8, RGBA8888)
    ->LARK_CONVERSION(AI88, RGBA8888)
    ->Unit(benchmark::kMicrosecond);

#undef LARK_CONVERSION

}  // namespace
