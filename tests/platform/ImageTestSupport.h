// Helpers for the image tests: a scratch directory, pictures made by the
// independent encoders (ImageMagick, etc1tool) from raw pixels, container
// files built byte by byte, gzip/LKZ/protected wrappers, log capture, and a
// scope that makes the engine settings report a chosen set of GPU features.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "lark/core/Configuration.h"
#include "lark/core/Log.h"
#include "lark/platform/Image.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace imagetest {

using Bytes = std::vector<unsigned char>;

// The real ImageMagick; /usr/local/bin/convert is something else.
constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kEtc1Tool = "/usr/bin/etc1tool";

inline bool haveEncoders() {
    return access(kConvert, X_OK) == 0;
}

inline bool haveEtc1Tool() {
    return access(kEtc1Tool, X_OK) == 0;
}

using ScratchDir = test::TempDir;

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(status, 0) << command;
    return status == 0;
}

// A deterministic picture: gradients, stripes, noise and, with alpha, a fully
// transparent band and graded alpha.
inline Bytes picture(int width, int height, int channels, uint32_t seed = 7) {
    Bytes out(size_t(width) * height * channels);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            unsigned char* p = &out[(size_t(y) * width + x) * channels];
            const unsigned char r = static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1));
            const unsigned char g = static_cast<unsigned char>(((x / 3 + y / 4) % 2) ? 220 : y * 7);
            const unsigned char b = static_cast<unsigned char>((state >> 24) & 0xFF);
            if (channels == 1) {
                p[0] = static_cast<unsigned char>((r + g + b) / 3);
            } else if (channels == 2) {
                p[0] = static_cast<unsigned char>((r + g) / 2);
                p[1] =
                    static_cast<unsigned char>(x < width / 4 ? 0 : (y * 255) / (height > 1 ? height - 1 : 1));
            } else {
                p[0] = r;
                p[1] = g;
                p[2] = b;
                if (channels == 4) {
                    p[3] = static_cast<unsigned char>(
                        x < width / 4 ? 0 : (y * 255) / (height > 1 ? height - 1 : 1));
                }
            }
        }
    }
    return out;
}

// Writes raw pixels ("rgba", "rgb", "gray", ...) and converts them with
// ImageMagick; `output` may carry a format prefix such as "PNG32:".
inline std::string encode(const ScratchDir& dir, const std::string& name, const Bytes& pixels, int width,
                          int height, const std::string& rawFormat, const std::string& options,
                          const std::string& outputPrefix, const std::string& extension) {
    const std::string raw = dir.file(name + ".raw");
    const std::string out = dir.file(name + extension);
    writeFile(raw, pixels);
    run(std::string(kConvert) + " -size " + std::to_string(width) + "x" + std::to_string(height) +
        " -depth 8 " + rawFormat + ":" + raw + " " + options + " " + outputPrefix + out);
    return out;
}

// Any file ImageMagick reads, as raw 8-bit RGBA. Rows come in the file's
// storage order unless the options say otherwise ("-auto-orient": top row
// first as the file declares its orientation).
inline Bytes referenceRgba(const std::string& file, const std::string& options = "") {
    const std::string raw = file + ".ref.rgba";
    run(std::string(kConvert) + " " + file + " " + options + " -depth 8 rgba:" + raw);
    return readFile(raw);
}

// The image's pixels widened to RGBA (I8, AI88, RGB888, RGBA8888).
inline Bytes toRgba(Image& image) {
    const size_t count = size_t(image.getWidth()) * image.getHeight();
    Bytes out(count * 4);
    const unsigned char* in = image.getData();
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = &out[i * 4];
        switch (image.getRenderFormat()) {
            case PixelFormat::I8:
                p[0] = p[1] = p[2] = in[i];
                p[3] = 255;
                break;
            case PixelFormat::AI88:
                p[0] = p[1] = p[2] = in[i * 2];
                p[3] = in[i * 2 + 1];
                break;
            case PixelFormat::RGB888:
                p[0] = in[i * 3];
                p[1] = in[i * 3 + 1];
                p[2] = in[i * 3 + 2];
                p[3] = 255;
                break;
            default:
                p[0] = in[i * 4];
                p[1] = in[i * 4 + 1];
                p[2] = in[i * 4 + 2];
                p[3] = in[i * 4 + 3];
                break;
        }
    }
    return out;
}

inline Bytes premultiplied(Bytes rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            rgba[i + c] = static_cast<unsigned char>((rgba[i + c] * (a + 1)) >> 8);
        }
    }
    return rgba;
}

// Largest difference of any byte; the sizes must match.
inline int maxDifference(const Bytes& a, const Bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    return worst;
}

inline void put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

inline void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline void put64(Bytes& out, uint64_t v) {
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A PVR version 2 file: the 52-byte header and the level data.
inline Bytes pvrV2(uint32_t width, uint32_t height, uint32_t formatCode, const Bytes& levels,
                   uint32_t declaredLength = UINT32_MAX) {
    Bytes file;
    put32(file, 52);
    put32(file, height);
    put32(file, width);
    put32(file, 0);
    put32(file, formatCode);
    put32(file, declaredLength == UINT32_MAX ? uint32_t(levels.size()) : declaredLength);
    put32(file, 0);
    for (int i = 0; i < 4; ++i) {
        put32(file, 0);
    }
    file.insert(file.end(), {'P', 'V', 'R', '!'});
    put32(file, 1);
    return concat(file, levels);
}

// A PVR version 3 file: header, metadata, level data.
inline Bytes pvrV3(uint32_t width, uint32_t height, uint64_t pixelFormat, uint32_t levelCount,
                   const Bytes& levels, uint32_t flags = 0, const Bytes& metadata = {},
                   uint32_t declaredMetadata = UINT32_MAX) {
    Bytes file{'P', 'V', 'R', 3};
    put32(file, flags);
    put64(file, pixelFormat);
    put32(file, 0);
    put32(file, 0);
    put32(file, height);
    put32(file, width);
    put32(file, 1);
    put32(file, 1);
    put32(file, 1);
    put32(file, levelCount);
    put32(file, declaredMetadata == UINT32_MAX ? uint32_t(metadata.size()) : declaredMetadata);
    return concat(concat(file, metadata), levels);
}

inline constexpr uint64_t pvrChannels(char c0, char c1, char c2, char c3, unsigned b0, unsigned b1,
                                      unsigned b2, unsigned b3) {
    return uint64_t(uint8_t(c0)) | (uint64_t(uint8_t(c1)) << 8) | (uint64_t(uint8_t(c2)) << 16) |
           (uint64_t(uint8_t(c3)) << 24) | (uint64_t(b0) << 32) | (uint64_t(b1) << 40) |
           (uint64_t(b2) << 48) | (uint64_t(b3) << 56);
}

// A KTX file: the 64-byte header, key/value data, then each level preceded
// by its size word.
inline Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, const std::vector<Bytes>& levels,
                 const Bytes& keyValues = {}, uint32_t declaredLevels = UINT32_MAX) {
    Bytes file{0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    put32(file, 0x04030201);
    put32(file, 0);  // GL type: compressed
    put32(file, 1);
    put32(file, 0);  // GL format
    put32(file, internalFormat);
    put32(file, 0x1907);  // base internal format GL_RGB
    put32(file, width);
    put32(file, height);
    put32(file, 0);
    put32(file, 0);
    put32(file, 1);
    put32(file, declaredLevels == UINT32_MAX ? uint32_t(levels.size()) : declaredLevels);
    put32(file, uint32_t(keyValues.size()));
    file = concat(file, keyValues);
    for (const Bytes& level : levels) {
        put32(file, uint32_t(level.size()));
        file = concat(file, level);
    }
    return file;
}

inline Bytes gzip(const Bytes& data) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, data.size()) + 32);
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A plain LKZ container: big-endian header, then one zlib stream.
inline Bytes lkz(const Bytes& data) {
    uLongf size = compressBound(data.size());
    Bytes packed(size);
    compress(packed.data(), &size, data.data(), data.size());
    packed.resize(size);
    Bytes out{'L', 'K', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
    const uint32_t length = uint32_t(data.size());
    out.insert(out.end(), {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                           static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
    return concat(out, packed);
}

// The signature followed by the data masked with the key (up to its first
// NUL), as the resource tools prepare protected files.
inline Bytes protect(const Bytes& data, const std::string& signature, const std::string& key) {
    Bytes out(signature.begin(), signature.end());
    const size_t k = std::string(key.c_str()).size();
    for (size_t i = 0; i < data.size(); ++i) {
        out.push_back(k == 0 ? data[i]
                             : static_cast<unsigned char>(data[i] ^ static_cast<unsigned char>(key[i % k])));
    }
    return out;
}

using LogCapture = test::LogCapture;

// Makes the engine settings report the GPU extensions given (a fresh
// settings object: before any query, non-power-of-two sizes count as
// unsupported; after one, as supported). Restores a fresh object at the end.
class GpuFeatures {
public:
    explicit GpuFeatures(const std::string& extensions, bool gather = true) {
        Configuration::destroyInstance();
        Configuration::setGPUInfoSource([extensions]() {
            GPUDriverInfo info;
            info.extensions = extensions;
            info.maxTextureSize = 16384;
            return info;
        });
        if (gather) {
            Configuration::getInstance()->gatherGPUInfo();
        }
    }
    ~GpuFeatures() {
        Configuration::setGPUInfoSource(nullptr);
        Configuration::destroyInstance();
    }
    GpuFeatures(const GpuFeatures&) = delete;
    GpuFeatures& operator=(const GpuFeatures&) = delete;
};

constexpr const char* kPvrtcExtension = "GL_IMG_texture_compression_pvrtc";
constexpr const char* kBgraExtension = "GL_IMG_texture_format_BGRA8888";
constexpr const char* kAtcExtension = "GL_AMD_compressed_ATC_texture";

}  // namespace imagetest
}  // namespace lark
