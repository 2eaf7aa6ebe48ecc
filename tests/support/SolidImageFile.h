// Writes an image file of one colour, for tests that need files to load
// (textures, cube faces, material samplers). The file's extension chooses
// the format: PNG keeps the alpha, JPEG drops it. Image data is taken as
// premultiplied, so keep no channel above the alpha.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "lark/base/math/Color.h"
#include "lark/platform/Image.h"

namespace lark {
namespace test {

inline void writeSolidImage(const std::string& path, int size, const Color4B& colour) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < size * size; ++i) {
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    }
    auto* image = new Image();
    EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), size, size, 8));
    EXPECT_TRUE(image->saveToFile(path, false)) << path;
    image->release();
}

}  // namespace test
}  // namespace lark
