// PNG decoding of a 2048 x 2048 RGBA image: Image::initWithImageData (with
// and without premultiplication) against libpng's simplified API reading the
// same bytes. The engine's decode should stay within 1.1x of the library's.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lark/platform/Image.h"

namespace {

constexpr int kSize = 2048;

// A picture with smooth areas, edges and some noise, so the compressed data
// and the filters are of a realistic mix.
std::vector<unsigned char> encodedPicture() {
    std::vector<unsigned char> pixels(size_t(kSize) * kSize * 4);
    uint32_t state = 12345;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            state = state * 1664525u + 1013904223u;
            unsigned char* p = &pixels[(size_t(y) * kSize + x) * 4];
            p[0] = static_cast<unsigned char>(x / 8);
            p[1] = static_cast<unsigned char>(((x / 64 + y / 64) % 2) ? 200 : y / 8);
            p[2] = static_cast<unsigned char>((x * y) >> 12 ^ ((state >> 28) & 0x3));
            p[3] = static_cast<unsigned char>(x < 256 ? 0 : (y / 8));
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<unsigned char> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) {
        std::abort();
    }
    out.resize(size);
    return out;
}

const std::vector<unsigned char>& picture() {
    static const std::vector<unsigned char> bytes = encodedPicture();
    return bytes;
}

void decodeWithImage(benchmark::State& state, bool premultiply) {
    const std::vector<unsigned char>& bytes = picture();
    lark::Image::setPNGPremultipliedAlphaEnabled(premultiply);
    for (auto _ : state) {
        lark::Image* image = new lark::Image();
        if (!image->initWithImageData(bytes.data(), ssize_t(bytes.size()))) {
            state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
    lark::Image::setPNGPremultipliedAlphaEnabled(true);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

void BM_ImagePngDecodePremultiplied(benchmark::State& state) {
    decodeWithImage(state, true);
}
BENCHMARK(BM_ImagePngDecodePremultiplied)->Unit(benchmark::kMillisecond);

void BM_ImagePngDecodeStraight(benchmark::State& state) {
    decodeWithImage(state, false);
}
BENCHMARK(BM_ImagePngDecodeStraight)->Unit(benchmark::kMillisecond);

void BM_LibpngSimplifiedDecode(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = picture();
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
            state.SkipWithError("begin failed");
            break;
        }
        image.format = PNG_FORMAT_RGBA;
        unsigned char* pixels = static_cast<unsigned char*>(std::malloc(PNG_IMAGE_SIZE(image)));
        if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
            state.SkipWithError("finish failed");
        }
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_LibpngSimplifiedDecode)->Unit(benchmark::kMillisecond);

}  // namespace
