// Test helpers: a scratch directory, files, and the independent encoders
// (ImageMagick, etc1tool, libsquish through Python) that make the files the
// decoders are checked against.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lark/core/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace fixtures {

using Bytes = std::vector<unsigned char>;

// The real ImageMagick; /usr/local/bin/convert is not it.
constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kEtc1Tool = "/usr/bin/etc1tool";
constexpr const char* kPython = "/usr/bin/python3";

inline bool executable(const char* path) {
    return access(path, X_OK) == 0;
}

using ScratchDirectory = lark::test::TempDir;

inline bool run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(status, 0) << command;
    return status == 0;
}

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A deterministic RGBA picture with gradients, hard edges, noise and
// transparent areas: hard enough to make every block mode appear.
inline Bytes testPicture(int width, int height, bool withAlpha, uint32_t seed = 1) {
    Bytes out(size_t(width) * height * 4);
    uint32_t state = seed * 2654435761u + 1;
    auto noise = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &out[(size_t(y) * width + x) * 4];
            const bool stripe = ((x / 5) + (y / 7)) % 3 == 0;
            p[0] = static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<unsigned char>(stripe ? 230 : y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = static_cast<unsigned char>(((x + y) * 7 + noise() / 8) & 0xFF);
            unsigned alpha = 255;
            if (withAlpha) {
                alpha = (x * 4 < width) ? 0 : static_cast<unsigned>((y * 255) / (height - 1));
            }
            p[3] = static_cast<unsigned char>(alpha);
        }
    }
    return out;
}

inline Bytes dropAlpha(const Bytes& rgba) {
    Bytes rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    return rgb;
}

// Writes raw RGBA (or RGB) pixels as a PNG through ImageMagick.
inline std::string writePng(const std::string& dir, const std::string& name, const Bytes& pixels, int width,
                            int height, bool rgba) {
    const std::string raw = dir + "/" + name + (rgba ? ".rgba" : ".rgb");
    const std::string png = dir + "/" + name + ".png";
    writeFile(raw, pixels);
    // PNG24/PNG32: a palette PNG is not what every encoder reads correctly.
    run(std::string(kConvert) + " -size " + std::to_string(width) + "x" + std::to_string(height) +
        " -depth 8 " + (rgba ? "rgba:" : "rgb:") + raw + " " + (rgba ? "PNG32:" : "PNG24:") + png);
    return png;
}

// Decodes any file ImageMagick reads to raw 8-bit RGBA.
inline Bytes imageMagickRgba(const std::string& file) {
    const std::string raw = file + ".decoded.rgba";
    run(std::string(kConvert) + " " + file + " -depth 8 rgba:" + raw);
    return readFile(raw);
}

// An exactly sized heap copy, so reading one byte past it is caught.
inline std::unique_ptr<unsigned char[]> exactCopy(const unsigned char* bytes, size_t size) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size > 0 ? size : 1]);
    if (size > 0) {
        std::copy(bytes, bytes + size, copy.get());
    }
    return copy;
}

using LogCapture = lark::test::LogCapture;

}  // namespace fixtures
