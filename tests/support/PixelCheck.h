// Reading back pixels of the bound frame buffer in GL tests, and an
// assertion that names the pixel and both colours when it fails.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "lark/core/math/Color.h"

namespace lark {
namespace testing {

inline Color4B readPixel(int x, int y) {
    GLubyte rgba[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Color4B(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Each channel within `tolerance` of the expected one.
inline ::testing::AssertionResult isColor(int x, int y, const Color4B& expected, int tolerance = 0) {
    const Color4B actual = readPixel(x, y);
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is (" << int(actual.r) << ", " << int(actual.g) << ", "
           << int(actual.b) << ", " << int(actual.a) << "), expected (" << int(expected.r) << ", "
           << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
}

}  // namespace testing
}  // namespace lark
