// Drawing onto the test surface: a projection whose points are its pixels
// (origin at the bottom left), a program cache that holds programs built in
// the current context, and texture bytes and textures given as packed colours.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/Texture2D.h"
#include "tests/support/GLTest.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace test {

inline Mat4 surfaceProjection() {
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0.0f, static_cast<float>(kSurfaceSize), 0.0f,
                                      static_cast<float>(kSurfaceSize), -1.0f, 1.0f, &projection);
    return projection;
}

// A cache built without a context holds empty programs: it is dropped then,
// so that the next look-up builds them in the current one. `probe` names a
// program the fixture draws with.
inline void dropProgramsBuiltWithoutContext(const char* probe) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(probe);
    if (program == nullptr || program->getProgram() == 0) {
        GLProgramCache::destroyInstance();
    }
}

// The RGBA8888 bytes of pixels given as 0xRRGGBBAA.
inline std::vector<unsigned char> packedPixelBytes(const std::vector<uint32_t>& pixels) {
    std::vector<unsigned char> bytes;
    for (uint32_t pixel : pixels) {
        const Color4B colour = packedColor(pixel);
        bytes.insert(bytes.end(), {colour.r, colour.g, colour.b, colour.a});
    }
    return bytes;
}

// A new RGBA8888 texture of width x height pixels given as 0xRRGGBBAA, first
// row at the top; the caller releases it.
inline Texture2D* newPackedTexture(int width, int height, const std::vector<uint32_t>& pixels) {
    const std::vector<unsigned char> bytes = packedPixelBytes(pixels);
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()), PixelFormat::RGBA8888,
                                      width, height,
                                      Size(static_cast<float>(width), static_cast<float>(height))));
    return texture;
}

}  // namespace test
}  // namespace lark
