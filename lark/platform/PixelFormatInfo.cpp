/*
 * Builds the pixel format table on first request and answers lookups in it. The map lives inside
 * pixelFormatInfoMap, and findPixelFormatInfo reaches it through that function, so neither needs a
 * setup call first.
 */
#include "lark/platform/PixelFormatInfo.h"

#include <GLES2/gl2ext.h>

namespace lark {
namespace {

// The Apple BGRA extension's value; GLES2 headers spell it GL_BGRA_EXT.
constexpr GLenum kGLBGRA = 0x80E1;
// The table uses the literal, so a header that defines the enum differently stops the build here.
static_assert(kGLBGRA == GL_BGRA_EXT, "BGRA enum mismatch");

// Compressed formats take neither a format nor a type.
constexpr GLenum kUnused = 0xFFFFFFFFu;

}  // namespace

const PixelFormatInfoMap& pixelFormatInfoMap() {
    using PF = PixelFormat;
    using Info = PixelFormatInfo;
    // A function-local static is initialised once, even if several threads make the first call
    // together. GLES2 wants the internal format equal to the format, hence the repeated enum in
    // uncompressed rows.
    static const PixelFormatInfoMap table = {
        {PF::BGRA8888, Info(kGLBGRA, kGLBGRA, GL_UNSIGNED_BYTE, 32, false, true)},
        {PF::RGBA8888, Info(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true)},
        {PF::RGBA4444, Info(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true)},
        {PF::RGB5A1, Info(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true)},
        {PF::RGB565, Info(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false)},
        {PF::RGB888, Info(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false)},
        {PF::A8, Info(GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false)},
        {PF::I8, Info(GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false)},
        {PF::AI88, Info(GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true)},
        {PF::PVRTC2, Info(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kUnused, kUnused, 2, true, false)},
        {PF::PVRTC2A, Info(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kUnused, kUnused, 2, true, true)},
        {PF::PVRTC4, Info(GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kUnused, kUnused, 4, true, false)},
        {PF::PVRTC4A, Info(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kUnused, kUnused, 4, true, true)},
    };
    return table;
}

const PixelFormatInfo* findPixelFormatInfo(PixelFormat format) {
    const PixelFormatInfoMap& table = pixelFormatInfoMap();
    const auto found = table.find(format);
    // Map entries stay in place and the table is const, so callers may keep this pointer without
    // copying the entry.
    return found == table.end() ? nullptr : &found->second;
}

}  // namespace lark
