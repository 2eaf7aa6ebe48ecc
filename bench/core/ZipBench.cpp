// Inflation against plain zlib on the same stream, base64 decoding and
// UTF-8 to UTF-16 conversion.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lark/core/Base64.h"
#include "lark/core/StringUtils.h"
#include "lark/core/ZipUtils.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Measures throughput of inflating, Base64 decoding and UTF-8 conversion. The two inflate
// benchmarks share one compressed stream, built on first use from generated text and kept for the
// process, so their rates compare directly. The inputs come from generators with fixed seeds and
// are the same in every run. Each benchmark prepares its input before the timed loop and frees the
// decoded buffer within it.
constexpr size_t kInflatedSize = 10 << 20;

// Resource-like data: words and numbers from a small vocabulary, about 4:1.
const Bytes& content() {
    static const Bytes data = [] {
        static const char* words[] = {"sprite ",      "frame ",  "0.5 ", "texture ",
                                      "{\"x\":12}, ", "layer\n", "node "};
        std::mt19937 random(3);
        Bytes out;
        while (out.size() < kInflatedSize) {
            const char* word = words[random() % 7];
            out.insert(out.end(), word, word + std::strlen(word));
            if (random() % 5 == 0) out.push_back(static_cast<unsigned char>('0' + random() % 10));
        }
        // The last word usually overshoots the target; cutting to the exact size lets the
        // benchmarks compare lengths against kInflatedSize.
        out.resize(kInflatedSize);
        return out;
    }();
    return data;
}

const Bytes& compressed() {
    static const Bytes data = [] {
        // size goes in as the worst-case capacity and comes back from compress2 as the bytes
        // written, to which the buffer is then trimmed.
        uLongf size = compressBound(content().size());
        Bytes out(size);
        compress2(out.data(), &size, content().data(), content().size(), Z_DEFAULT_COMPRESSION);
        out.resize(size);
        return out;
    }();
    return data;
}

void BM_InflateMemory(benchmark::State& state) {
    // Fetched ahead of the loop so that generating and compressing the data on first use is not
    // timed.
    const Bytes& in = compressed();
    for (auto _ : state) {
        unsigned char* out = nullptr;
        const size_t length = lark::ZipUtils::inflateMemory(in.data(), in.size(), &out);
        if (length != kInflatedSize) state.SkipWithError("wrong length");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    // Counted in inflated bytes, as in the zlib reference, so the two rates have the same unit.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kInflatedSize));
}
BENCHMARK(BM_InflateMemory)->Unit(benchmark::kMillisecond);

// The reference: zlib's one-shot call into a buffer of the known final size.
void BM_ZlibUncompress(benchmark::State& state) {
    const Bytes& in = compressed();
    for (auto _ : state) {
        auto* out = static_cast<unsigned char*>(std::malloc(kInflatedSize));
        // Reset on each pass, because uncompress reads it as the buffer's capacity and overwrites
        // it with the length produced.
        uLongf length = kInflatedSize;
        if (uncompress(out, &length, in.data(), in.size()) != Z_OK) state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kInflatedSize));
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

void BM_Base64Decode(benchmark::State& state) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(5);
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) {
        text += alphabet[random() % 64];
        // Breaks after each 76 characters (i = 75, 151 and so on): the 4096-character case gains
        // 53 newlines, making 4149 bytes of input.
        if (i % 76 == 75) text += '\n';  // line-wrapped, as in map files
    }
    for (auto _ : state) {
        unsigned char* out = nullptr;
        const size_t length =
            lark::base64Decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &out);
        benchmark::DoNotOptimize(length);
        std::free(out);
    }
    // The rate is over the encoded text, newlines included, not over the decoded bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(4 << 10)->Arg(1 << 20);

void BM_UTF8ToUTF16(benchmark::State& state) {
    // Mixed Latin, CJK and emoji, like chat text.
    const std::string pieces[] = {"Hello ", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xC3\xA9t\xC3\xA9 ",
                                  "\xF0\x9F\x98\x80"};
    std::mt19937 random(9);
    // Whole pieces are appended, so no multi-byte sequence is cut; a request for 64 bytes can end
    // up as large as 68, which is why the rate uses text.size().
    std::string text;
    while (text.size() < size_t(state.range(0))) text += pieces[random() % 4];
    // Kept outside the loop, so passes after the first convert into a string that has already been
    // used.
    std::u16string out;
    for (auto _ : state) {
        const bool ok = lark::StringUtils::UTF8ToUTF16(text, out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_UTF8ToUTF16)->Arg(64)->Arg(64 << 10);

}  // namespace
