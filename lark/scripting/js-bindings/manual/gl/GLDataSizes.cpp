/*
 * Works out how many bytes or values GL moves for a given format, type and size. It is arithmetic
 * on the arguments alone: no GL call is made and no state is kept. An enum outside the tables
 * gives 0, which imageBytes turns into false, so callers must read 0 as "unknown" and not as an
 * empty size.
 */
#include "lark/scripting/js-bindings/manual/gl/GLDataSizes.h"

#include <GLES2/gl2ext.h>

namespace gldata {

namespace {

uint32_t componentsOf(GLenum format) {
    switch (format) {
        case GL_ALPHA:
        case GL_LUMINANCE:
            return 1;
        case GL_LUMINANCE_ALPHA:
            return 2;
        case GL_RGB:
            return 3;
        case GL_RGBA:
        case GL_BGRA_EXT:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

// The packed types hold a whole pixel in two bytes and fit a single format, so another format
// gives 0. The other types multiply by the component count: GL_RGB with GL_FLOAT is 4 * 3 = 12,
// and an unknown format stays 0.
uint32_t pixelBytes(GLenum format, GLenum type) {
    switch (type) {
        case GL_UNSIGNED_BYTE:
            return componentsOf(format);
        case GL_UNSIGNED_SHORT_5_6_5:
            return format == GL_RGB ? 2 : 0;
        case GL_UNSIGNED_SHORT_4_4_4_4:
        case GL_UNSIGNED_SHORT_5_5_5_1:
            return format == GL_RGBA ? 2 : 0;
        case GL_HALF_FLOAT_OES:
            return 2 * componentsOf(format);
        case GL_FLOAT:
            return 4 * componentsOf(format);
        default:
            return 0;
    }
}

bool imageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLint alignment, uint64_t* bytes) {
    const uint32_t pixel = pixelBytes(format, type);
    if (width < 0 || height < 0 || pixel == 0 ||
        (alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8)) {
        return false;
    }
    // An empty image must leave here: with a height of 0, the height - 1 below would wrap around
    // as an unsigned value.
    if (width == 0 || height == 0) {
        *bytes = 0;
        return true;
    }
    // Widened before multiplying, so a wide row does not wrap at 32 bits. Example: 3 x 2 pixels of
    // GL_RGB bytes at alignment 4 give a row of 9, padded to 12, and 12 * 1 + 9 = 21 bytes.
    const uint64_t row = static_cast<uint64_t>(width) * pixel;
    const uint64_t padded = (row + static_cast<uint64_t>(alignment) - 1) / static_cast<uint64_t>(alignment) *
                            static_cast<uint64_t>(alignment);
    *bytes = padded * (static_cast<uint64_t>(height) - 1) + row;
    return true;
}

uint32_t indexBytes(GLenum type) {
    switch (type) {
        case GL_UNSIGNED_BYTE:
            return 1;
        case GL_UNSIGNED_SHORT:
            return 2;
        case GL_UNSIGNED_INT:
            return 4;
        default:
            return 0;
    }
}

uint32_t componentBytes(GLenum type) {
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
            return 1;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
        case GL_HALF_FLOAT_OES:
            return 2;
        case GL_FIXED:
        case GL_FLOAT:
            return 4;
        default:
            return 0;
    }
}

uint32_t uniformValueCount(GLenum type, bool* integer) {
    *integer = false;
    // `integer` is already false here, so float and unknown types need not write it; only the
    // GL_INT cases do.
    switch (type) {
        case GL_INT:
            *integer = true;
            return 1;
        case GL_INT_VEC2:
            *integer = true;
            return 2;
        case GL_INT_VEC3:
            *integer = true;
            return 3;
        case GL_INT_VEC4:
            *integer = true;
            return 4;
        case GL_FLOAT:
            return 1;
        case GL_FLOAT_VEC2:
            return 2;
        case GL_FLOAT_VEC3:
            return 3;
        case GL_FLOAT_VEC4:
        case GL_FLOAT_MAT2:
            return 4;
        case GL_FLOAT_MAT3:
            return 9;
        case GL_FLOAT_MAT4:
            return 16;
        default:
            return 0;
    }
}

}  // namespace gldata
