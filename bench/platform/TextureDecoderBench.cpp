// Software decoding of compressed textures: ETC1, S3TC, PVRTC and ATITC at
// 1024 x 1024. Throughput is counted in decoded output bytes (MB/s).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lark/platform/AtitcDecoder.h"
#include "lark/platform/Etc1Decoder.h"
#include "lark/platform/PvrtcDecoder.h"
#include "lark/platform/S3tcDecoder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Each benchmark fills a buffer with reproducible random blocks, allocates the output once, and
// times only the decoder call on a 1024 x 1024 image. The side is a multiple of 4, so the 4 x 4
// block formats divide it into 256 x 256 whole blocks. Variants are chosen through the benchmark
// argument, which also determines how many input bytes are generated.
constexpr uint32_t kSize = 1024;

// Every bit pattern is a valid block, so random bytes stand in for real
// encoder output (and exercise every mode).
Bytes randomBlocks(size_t size) {
    // The fixed seed gives the same blocks on every run, so timings of different builds compare
    // like with like.
    std::mt19937 random(17);
    Bytes out(size);
    for (auto& b : out) b = static_cast<unsigned char>(random());
    return out;
}

void BM_Etc1DecodeRgb888(benchmark::State& state) {
    // 65,536 blocks of 8 bytes make 524,288 bytes of input.
    const Bytes blocks = randomBlocks(size_t(kSize / 4) * (kSize / 4) * 8);
    Bytes out(size_t(kSize) * kSize * 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            lark::etc1DecodeImage(blocks.data(), blocks.size(), out.data(), kSize, kSize, 3, kSize * 3));
        // Makes the compiler treat the decoded pixels as observed, so the writes cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_Etc1DecodeRgb888)->Unit(benchmark::kMillisecond);

void BM_S3tcDecode(benchmark::State& state) {
    const auto variant = static_cast<lark::S3tcVariant>(state.range(0));
    // DXT3 and DXT5 put 8 bytes of alpha before the 8 bytes of colour, doubling the block.
    const size_t blockSize = variant == lark::S3tcVariant::DXT1 ? 8 : 16;
    const Bytes blocks = randomBlocks(size_t(kSize / 4) * (kSize / 4) * blockSize);
    Bytes out(size_t(kSize) * kSize * 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            lark::s3tcDecode(blocks.data(), blocks.size(), out.data(), kSize, kSize, variant));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    state.SetLabel(variant == lark::S3tcVariant::DXT1   ? "DXT1"
                   : variant == lark::S3tcVariant::DXT3 ? "DXT3"
                                                        : "DXT5");
}
BENCHMARK(BM_S3tcDecode)
    ->Arg(int(lark::S3tcVariant::DXT1))
    ->Arg(int(lark::S3tcVariant::DXT3))
    ->Arg(int(lark::S3tcVariant::DXT5))
    ->Unit(benchmark::kMillisecond);

void BM_PvrtcDecode(benchmark::State& state) {
    const bool do2bit = state.range(0) == 2;
    // Sized by bits per pixel: 524,288 bytes at 4 bits, 262,144 at 2.
    const Bytes words = randomBlocks(size_t(kSize) * kSize * (do2bit ? 2 : 4) / 8);
    Bytes out(size_t(kSize) * kSize * 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            lark::pvrtcDecompress(words.data(), words.size(), kSize, kSize, out.data(), do2bit));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    state.SetLabel(do2bit ? "2 bits" : "4 bits");
}
// The argument is the number of bits per pixel, and 2 selects the two-bit mode.
BENCHMARK(BM_PvrtcDecode)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_AtitcDecode(benchmark::State& state) {
    const auto variant = static_cast<lark::AtitcVariant>(state.range(0));
    // The alpha variant needs 16 bytes a block, so its input is 1,048,576 bytes against 524,288
    // for plain RGB.
    const size_t blockSize = variant == lark::AtitcVariant::ATC_RGB ? 8 : 16;
    const Bytes blocks = randomBlocks(size_t(kSize / 4) * (kSize / 4) * blockSize);
    Bytes out(size_t(kSize) * kSize * 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            lark::atitcDecode(blocks.data(), blocks.size(), out.data(), kSize, kSize, variant));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_AtitcDecode)
    ->Arg(int(lark::AtitcVariant::ATC_RGB))
    ->Arg(int(lark::AtitcVariant::ATC_INTERPOLATED_ALPHA))
    ->Unit(benchmark::kMillisecond);

}  // namespace
