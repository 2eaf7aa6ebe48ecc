// Image decoding through lark::Image of one 2048 x 2048 picture in each kind
// the engine reads through a library or a parser of its own: PNG (with and
// without premultiplication, against libpng's simplified API reading the same
// bytes; the engine's decode should stay within 1.1x of the library's),
// baseline and progressive JPEG, LZW TIFF, run-length TGA and an uncompressed
// PVR with its mipmaps. The files are encoded here, once, before timing.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/support/Picture.h"
#include "lark/platform/Image.h"

namespace {

using lark::bench::Bytes;
using lark::bench::encodePng;
using lark::bench::rgbaPicture;

// Each encoder turns the same RGBA picture into an in-memory file of one format, and the
// benchmarks keep those bytes in function-local statics so that encoding happens once, outside the
// timed loops. decodeWithImage then times creating, decoding and releasing an engine image, while
// the libpng benchmark reads the shared PNG bytes directly. Rates are counted in RGBA bytes of the
// full-size picture, which makes them comparable across formats. PNG premultiplication is a static
// setting of the image class, so the PNG benchmarks set it before they decode.
constexpr int kSize = lark::bench::kPictureSize;

// The picture's colours at quality 90, in one scan or in libjpeg's standard
// progressive scan script.
Bytes encodeJpeg(bool progressive) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which already reports
    // through it. The standard one exits the process on a fatal error, so the calls below have no
    // result checks.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the output and replaces it as it grows; the
    // pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kSize;
    cinfo.image_height = kSize;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above, and they would overwrite quality or
    // progression settings made earlier.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(size_t(kSize) * 3);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned char* rgba = &rgbaPicture()[size_t(cinfo.next_scanline) * kSize * 4];
        for (int x = 0; x < kSize; ++x) {
            // Keeps the three colour bytes of each four-byte pixel and drops alpha, which the RGB
            // input has no place for.
            std::memcpy(&row[size_t(x) * 3], rgba + size_t(x) * 4, 3);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The output buffer does not belong to the compressor's pools, so it outlives the destroy call
    // and must be freed here after copying.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// LZW-compressed RGBA in strips of 64 rows, written by libtiff to a
// temporary file and read back.
Bytes encodeTiff() {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        std::abort();
    }
    // TIFFClose closes the descriptor it was given; the duplicate keeps the temporary file open
    // for reading back.
    TIFF* tiff = TIFFFdOpen(dup(fileno(file)), "bench.tif", "w");
    if (tiff == nullptr) {
        std::abort();
    }
    // Declares the fourth sample as straight alpha, meaning the colours are not multiplied by it.
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(kSize));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(kSize));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // 2048 rows make 32 strips, each compressed independently.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    Bytes row(size_t(kSize) * 4);
    for (uint32_t y = 0; y < uint32_t(kSize); ++y) {
        // libtiff takes a writable row and may alter it while encoding, so it gets a copy and the
        // shared picture stays intact.
        std::memcpy(row.data(), &rgbaPicture()[size_t(y) * row.size()], row.size());
        if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) {
            std::abort();
        }
    }
    TIFFClose(tiff);
    // Measured only after TIFFClose, which flushes the last strip and writes the directory.
    std::fseek(file, 0, SEEK_END);
    Bytes out(size_t(std::ftell(file)));
    std::rewind(file);
    if (std::fread(out.data(), 1, out.size(), file) != out.size()) {
        std::abort();
    }
    std::fclose(file);
    return out;
}

// 32-bit run-length TGA, bottom row first: repeat packets for runs of equal
// pixels, raw packets between them, none crossing a row.
Bytes encodeTga() {
    Bytes out(18, 0);
    // Type 10 is run-length true colour. The size is stored low byte first: 2048 becomes 0 and 8.
    out[2] = 10;
    out[12] = kSize & 0xFF;
    out[13] = kSize >> 8;
    out[14] = kSize & 0xFF;
    out[15] = kSize >> 8;
    out[16] = 32;
    // The origin bits stay clear, which means bottom-left, hence the row loop running from the
    // last row up.
    out[17] = 8;  // alpha bits
    auto bgra = [](const unsigned char* p) { return Bytes{p[2], p[1], p[0], p[3]}; };
    for (int y = kSize - 1; y >= 0; --y) {
        const unsigned char* row = &rgbaPicture()[size_t(y) * kSize * 4];
        int x = 0;
        while (x < kSize) {
            int run = 1;
            while (x + run < kSize && run < 128 && std::memcmp(row + x * 4, row + (x + run) * 4, 4) == 0) {
                ++run;
            }
            if (run > 1) {
                // The low seven bits hold the length minus one, which is why runs stop at 128:
                // five equal pixels give 0x84, 128 give 0xFF.
                out.push_back(static_cast<unsigned char>(0x80 | (run - 1)));
                const Bytes pixel = bgra(row + x * 4);
                out.insert(out.end(), pixel.begin(), pixel.end());
                x += run;
                continue;
            }
            int count = 1;
            // A raw packet grows until the next pixel would start an equal pair, leaving that pair
            // to a repeat packet. For a row ending A B C C it takes A and B, then C C becomes a
            // repeat with header 0x81. The bound test comes first so that the row's last pixel is
            // not compared with one beyond it.
            while (x + count < kSize && count < 128 &&
                   (x + count + 1 >= kSize ||
                    std::memcmp(row + (x + count) * 4, row + (x + count + 1) * 4, 4) != 0)) {
                ++count;
            }
            out.push_back(static_cast<unsigned char>(count - 1));
            for (int i = 0; i < count; ++i) {
                const Bytes pixel = bgra(row + (x + i) * 4);
                out.insert(out.end(), pixel.begin(), pixel.end());
            }
            x += count;
        }
    }
    return out;
}

void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first whatever the host's byte order: 2048 is written as 0, 8, 0, 0.
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

// A PVR version 3 file of RGBA8888 levels from 2048 x 2048 down to 1 x 1
// (each level the picture's top-left corner).
Bytes encodePvr() {
    Bytes out{'P', 'V', 'R', 3};
    put32(out, 0);
    put32(out, 'r' | ('g' << 8) | ('b' << 16) | ('a' << 24));
    put32(out, 0x08080808);
    put32(out, 0);
    put32(out, 0);
    put32(out, kSize);
    put32(out, kSize);
    put32(out, 1);
    put32(out, 1);
    put32(out, 1);
    // The level count must match the loop below: 2048 is 2 to the power 11, so halving down to 1
    // gives 12 levels.
    put32(out, 12);
    put32(out, 0);
    for (int size = kSize; size >= 1; size /= 2) {
        for (int y = 0; y < size; ++y) {
            // The step between rows is the full picture's width at every level, although only the
            // first size pixels are copied.
            const unsigned char* row = &rgbaPicture()[size_t(y) * kSize * 4];
            out.insert(out.end(), row, row + size_t(size) * 4);
        }
    }
    return out;
}

const Bytes& png() {
    static const Bytes bytes = encodePng();
    return bytes;
}

void decodeWithImage(benchmark::State& state, const Bytes& bytes) {
    for (auto _ : state) {
        lark::Image* image = new lark::Image();
        if (!image->initWithImageData(bytes.data(), ssize_t(bytes.size()))) {
            state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
    // Counts 16,777,216 bytes per decode; for the PVR, the smaller mipmap levels are not included.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

void BM_ImagePngDecodePremultiplied(benchmark::State& state) {
    lark::Image::setPNGPremultipliedAlphaEnabled(true);
    decodeWithImage(state, png());
}
BENCHMARK(BM_ImagePngDecodePremultiplied)->Unit(benchmark::kMillisecond);

void BM_ImagePngDecodeStraight(benchmark::State& state) {
    lark::Image::setPNGPremultipliedAlphaEnabled(false);
    decodeWithImage(state, png());
    // Restored so that benchmarks running later do not inherit the straight-alpha setting.
    lark::Image::setPNGPremultipliedAlphaEnabled(true);
}
BENCHMARK(BM_ImagePngDecodeStraight)->Unit(benchmark::kMillisecond);

void BM_LibpngSimplifiedDecode(benchmark::State& state) {
    const Bytes& bytes = png();
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
            state.SkipWithError("begin failed");
            break;
        }
        // Set after the begin call, which fills in the file's own format, and before
        // PNG_IMAGE_SIZE, which depends on it.
        image.format = PNG_FORMAT_RGBA;
        unsigned char* pixels = static_cast<unsigned char*>(std::malloc(PNG_IMAGE_SIZE(image)));
        // A row stride of 0 means tightly packed rows, matching the allocation.
        if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
            state.SkipWithError("finish failed");
        }
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_LibpngSimplifiedDecode)->Unit(benchmark::kMillisecond);

void BM_ImageJpegDecodeBaseline(benchmark::State& state) {
    // The library may call this function several times while choosing an iteration count; the
    // static keeps the encoding to one run.
    static const Bytes bytes = encodeJpeg(false);
    decodeWithImage(state, bytes);
}
BENCHMARK(BM_ImageJpegDecodeBaseline)->Unit(benchmark::kMillisecond);

void BM_ImageJpegDecodeProgressive(benchmark::State& state) {
    static const Bytes bytes = encodeJpeg(true);
    decodeWithImage(state, bytes);
}
BENCHMARK(BM_ImageJpegDecodeProgressive)->Unit(benchmark::kMillisecond);

void BM_ImageTiffDecodeLzw(benchmark::State& state) {
    static const Bytes bytes = encodeTiff();
    decodeWithImage(state, bytes);
}
BENCHMARK(BM_ImageTiffDecodeLzw)->Unit(benchmark::kMillisecond);

void BM_ImageTgaDecodeRunLength(benchmark::State& state) {
    static const Bytes bytes = encodeTga();
    decodeWithImage(state, bytes);
}
BENCHMARK(BM_ImageTgaDecodeRunLength)->Unit(benchmark::kMillisecond);

void BM_ImagePvrDecodeRgba8888Mipmaps(benchmark::State& state) {
    static const Bytes bytes = encodePvr();
    decodeWithImage(state, bytes);
}
BENCHMARK(BM_ImagePvrDecodeRgba8888Mipmaps)->Unit(benchmark::kMillisecond);

}  // namespace
