// Inflation of zlib, gzip and LKZ containers against plain zlib on the same
// stream, base64 decoding and UTF-8 to UTF-16 conversion.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lark/base/Base64.h"
#include "lark/base/StringUtils.h"
#include "lark/base/ZipUtils.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Measures decompression through ZipUtils beside zlib's own uncompress, and then two text
// conversions. content supplies the shared plain bytes; compressed, deflated and lkz wrap them, or
// a prefix of them, as zlib, gzip or LKZ input. Input is prepared before each timed loop, and the
// inflating loops through ZipUtils check the resulting length so that a failed call is not
// reported as a fast one. Decoders hand back a buffer that the loop frees, so allocation and
// release are timed as well.
constexpr size_t kInflatedSize = 10 << 20;

// Resource-like data: words and numbers from a small vocabulary, about 4:1.
const Bytes& content() {
    static const Bytes data = [] {
        static const char* words[] = {"sprite ",      "frame ",  "0.5 ", "texture ",
                                      "{\"x\":12}, ", "layer\n", "node "};
        // The fixed seed makes the generator produce the same sequence in each run, so compressed
        // sizes stay comparable.
        std::mt19937 random(3);
        Bytes out;
        while (out.size() < kInflatedSize) {
            const char* word = words[random() % 7];
            out.insert(out.end(), word, word + std::strlen(word));
            if (random() % 5 == 0) out.push_back(static_cast<unsigned char>('0' + random() % 10));
        }
        // The loop may overshoot by part of a word; cutting to the exact size lets the benchmarks
        // compare lengths with kInflatedSize.
        out.resize(kInflatedSize);
        return out;
    }();
    return data;
}

const Bytes& compressed() {
    static const Bytes data = [] {
        // compress2 takes the capacity in size and replaces it with the bytes written, hence the
        // bound before the call and the resize after it.
        uLongf size = compressBound(content().size());
        Bytes out(size);
        compress2(out.data(), &size, content().data(), content().size(), Z_DEFAULT_COMPRESSION);
        out.resize(size);
        return out;
    }();
    return data;
}

// windowBits selects the wrapper as well as the window: 15 gives a zlib stream and 15 + 16 a gzip
// one.
Bytes deflated(const Bytes& content, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflate is called just once with Z_FINISH, so the buffer must have room for the whole stream
    // from the start.
    Bytes out(deflateBound(&stream, content.size()) + 32);
    // zlib's input pointer is not const in its default declaration, though deflate only reads
    // through it.
    stream.next_in = const_cast<Bytef*>(content.data());
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The first `size` bytes of the content as a plain LKZ container: header,
// then the zlib stream.
Bytes lkz(size_t size) {
    // size must not exceed kInflatedSize, or the range would run past the end of the content.
    const Bytes part(content().begin(), content().begin() + static_cast<std::ptrdiff_t>(size));
    Bytes out = {'L', 'K', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
    // Appends the inflated size, highest byte first, after the 12 bytes above: 65536 becomes 0, 1,
    // 0, 0. The stream therefore starts at offset 16.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(size >> shift));
    const Bytes stream = deflated(part, 15);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

void BM_InflateMemory(benchmark::State& state) {
    // Fetching the input here builds the static data before timing starts.
    const Bytes& in = compressed();
    for (auto _ : state) {
        unsigned char* out = nullptr;
        const size_t length = lark::ZipUtils::inflateMemory(in.data(), in.size(), &out);
        // SkipWithError does not leave the loop body, so the buffer is still freed below.
        if (length != kInflatedSize) state.SkipWithError("wrong length");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kInflatedSize));
}
BENCHMARK(BM_InflateMemory)->Unit(benchmark::kMillisecond);

void BM_InflateGzip(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    // The argument is the inflated size, and at most kInflatedSize bytes can be taken from the
    // content.
    const Bytes in = deflated(Bytes(content().begin(), content().begin() + state.range(0)), 15 + 16);
    for (auto _ : state) {
        unsigned char* out = nullptr;
        const size_t length = lark::ZipUtils::inflateMemory(in.data(), in.size(), &out);
        if (length != size) state.SkipWithError("wrong length");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_InflateGzip)->Arg(64 << 10)->Arg(kInflatedSize)->Unit(benchmark::kMicrosecond);

void BM_InflateLKZ(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const Bytes in = lkz(size);
    for (auto _ : state) {
        unsigned char* out = nullptr;
        const ssize_t length = lark::ZipUtils::inflateLKZBuffer(in.data(), in.size(), &out);
        // The result is signed, so the expected size is cast to match before comparing.
        if (length != static_cast<ssize_t>(size)) state.SkipWithError("wrong length");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_InflateLKZ)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Arg(3 << 20)
    ->Arg(kInflatedSize)
    ->Unit(benchmark::kMicrosecond);

// The reference: zlib's one-shot call into a buffer of the known final size.
void BM_ZlibUncompress(benchmark::State& state) {
    const Bytes& in = compressed();
    for (auto _ : state) {
        // Allocating in each iteration charges the reference for a fresh output buffer too.
        auto* out = static_cast<unsigned char*>(std::malloc(kInflatedSize));
        // Reset each time because uncompress reads it as the capacity and overwrites it with the
        // length produced.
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
        // A break follows each full run of 76 characters: 4096 characters get 53 breaks, 4149
        // bytes in all. Both sizes used are multiples of 4, so the text needs no padding.
        if (i % 76 == 75) text += '\n';  // line-wrapped, as in map files
    }
    for (auto _ : state) {
        unsigned char* out = nullptr;
        const size_t length =
            lark::base64Decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &out);
        benchmark::DoNotOptimize(length);
        std::free(out);
    }
    // The rate counts encoded input, line breaks included, not decoded bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(4 << 10)->Arg(1 << 20);

void BM_UTF8ToUTF16(benchmark::State& state) {
    // Mixed Latin, CJK and emoji, like chat text.
    const std::string pieces[] = {"Hello ", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xC3\xA9t\xC3\xA9 ",
                                  "\xF0\x9F\x98\x80"};
    // Whole pieces are appended until the size is reached, so no multi-byte sequence is cut and
    // the text may end up to 5 bytes longer than asked.
    std::mt19937 random(9);
    std::string text;
    while (text.size() < size_t(state.range(0))) text += pieces[random() % 4];
    std::u16string out;
    for (auto _ : state) {
        const bool ok = lark::StringUtils::UTF8ToUTF16(text, out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
    }
    // Uses the real length of the text rather than the argument, because of that overshoot.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_UTF8ToUTF16)->Arg(64)->Arg(64 << 10);

}  // namespace
