// The byte counts the `gl` bindings hold arrays against, beside the rule
// of the GL ES 2.0 specification written out per case: rows of width x
// bytes per pixel, each but the last padded to the alignment.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "lark/scripting/js-bindings/manual/gl/GLDataSizes.h"

namespace lark {
namespace test {
namespace {

// Checks the size arithmetic in gldata as plain function calls, with no GL context. One table
// pairs image dimensions, format, type and alignment with a byte count, the other pairs uniform
// types with their number of components and an integer flag. Image rows with known set to false
// are the refused ones: the call must return false, and their bytes value is not compared.
struct ImageCase {
    GLsizei width;
    GLsizei height;
    GLenum format;
    GLenum type;
    GLint alignment;
    bool known;
    uint64_t bytes;
};

TEST(GLDataSizesTest, ImageBytesFollowTheRowRule) {
    // Three RGB pixels of one byte per channel make a 9-byte row. Alignment 4 pads it to 12 and
    // alignment 8 to 16, while the last row stays at 9, which gives 33 and 41 bytes. The 65536 x
    // 65536 float image comes to 2^36 bytes, more than a 32-bit count can hold.
    const ImageCase cases[] = {
        {4, 4, GL_RGBA, GL_UNSIGNED_BYTE, 4, true, 64},
        {3, 3, GL_RGB, GL_UNSIGNED_BYTE, 4, true, 12 + 12 + 9},
        {3, 3, GL_RGB, GL_UNSIGNED_BYTE, 1, true, 27},
        {3, 3, GL_RGB, GL_UNSIGNED_BYTE, 8, true, 16 + 16 + 9},
        {5, 2, GL_ALPHA, GL_UNSIGNED_BYTE, 4, true, 8 + 5},
        {5, 2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, true, 10 + 10},
        {3, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 4, true, 8 + 6},
        {3, 2, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, true, 6 + 6},
        {2, 2, GL_RGBA, GL_FLOAT, 4, true, 32 + 32},
        {2, 1, GL_RGB, GL_HALF_FLOAT_OES, 4, true, 12},
        {0, 100, GL_RGBA, GL_UNSIGNED_BYTE, 4, true, 0},
        {65536, 65536, GL_RGBA, GL_FLOAT, 8, true, 65536ull * 16 * 65536},
        {-1, 4, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, 0},
        {4, 4, GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, 4, false, 0},
        {4, 4, 0x1903, GL_UNSIGNED_BYTE, 4, false, 0},
        {4, 4, GL_RGBA, GL_UNSIGNED_BYTE, 3, false, 0},
    };
    for (const ImageCase& row : cases) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " format " << row.format
                                        << " type " << row.type << " alignment " << row.alignment);
        // No row expects this value, so a call that returns true without writing its result fails
        // the comparison below.
        uint64_t bytes = 12345;
        EXPECT_EQ(gldata::imageBytes(row.width, row.height, row.format, row.type, row.alignment, &bytes),
                  row.known);
        if (row.known) {
            EXPECT_EQ(bytes, row.bytes);
        }
    }
}

TEST(GLDataSizesTest, UniformTypesGiveTheirComponentCounts) {
    const struct {
        GLenum type;
        uint32_t count;
        bool integer;
    } cases[] = {
        {GL_FLOAT, 1, false},       {GL_FLOAT_VEC2, 2, false}, {GL_FLOAT_VEC3, 3, false},
        {GL_FLOAT_VEC4, 4, false},  {GL_FLOAT_MAT2, 4, false}, {GL_FLOAT_MAT3, 9, false},
        {GL_FLOAT_MAT4, 16, false}, {GL_INT, 1, true},         {GL_INT_VEC2, 2, true},
        {GL_INT_VEC3, 3, true},     {GL_INT_VEC4, 4, true},    {GL_BOOL, 0, false},
        {GL_SAMPLER_2D, 0, false},
    };
    for (const auto& row : cases) {
        // Starts as the opposite of the expected flag, so the check passes only if the call writes
        // it, even for types whose count is 0.
        bool integer = !row.integer;
        EXPECT_EQ(gldata::uniformValueCount(row.type, &integer), row.count) << row.type;
        EXPECT_EQ(integer, row.integer) << row.type;
    }
    EXPECT_EQ(gldata::indexBytes(GL_UNSIGNED_SHORT), 2u);
    EXPECT_EQ(gldata::indexBytes(GL_FLOAT), 0u);
}

}  // namespace
}  // namespace test
}  // namespace lark
