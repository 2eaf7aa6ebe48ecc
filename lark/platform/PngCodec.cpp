/*
 * Turns PNG bytes in memory into pixels, and pixel rows into a PNG file, by driving libpng. Each
 * public method zeroes a plain state struct, creates the libpng structures and hands over to a
 * helper that holds the setjmp and makes the calls that may fail. A library error below the helper
 * comes back to it as a false result; the public method then destroys the structures and frees
 * what the state still owns. The caller's image is replaced only once the rows are complete, so a
 * failed decode leaves its old contents alone.
 */
#include "lark/platform/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/platform/PremultipliedAlpha.h"

namespace lark {
namespace {

// Everything the decode touches after setjmp lives here, so that nothing
// needs to survive a longjmp in a local variable.
struct PngReadState {
    const unsigned char* bytes;
    size_t length;
    size_t offset;
    png_structp png;
    png_infop info;
    unsigned char* pixels;
    png_bytep* rows;
    png_uint_32 width;
    png_uint_32 height;
    int colorType;
    size_t rowBytes;
    const ImagePixels* out;  // asked whether the header's size may be decoded
};

// libpng requires that its error handler does not return. The jump lands in readPng or writePng,
// so one of them must still be running; the 1 makes their setjmp test take the failure branch.
void pngError(png_structp png, png_const_charp message) {
    log("PNG: %s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {
    // Warnings (unknown profiles, benign chunk problems) do not stop a decode.
}

void pngReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    // Subtracting cannot wrap because offset never exceeds length: at offset 90 of 100, a request
    // for 10 bytes passes and one for 11 fails. png_error does not return, so the memcpy is not
    // reached then.
    if (state == nullptr || count > state->length - state->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, state->bytes + state->offset, count);
    state->offset += count;
}

// Expects the colour type after libpng's conversions; NONE is how readPng recognises rows it
// cannot hand out.
PixelFormat formatForColorType(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
            return PixelFormat::I8;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return PixelFormat::AI88;
        case PNG_COLOR_TYPE_RGB:
            return PixelFormat::RGB888;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return PixelFormat::RGBA8888;
        default:
            return PixelFormat::NONE;
    }
}

// Runs libpng up to the decoded rows. Only plain data in this frame: a
// library error longjmps back to the setjmp below.
bool readPng(PngReadState* s) {
    if (setjmp(png_jmpbuf(s->png)) != 0) {
        return false;
    }
    png_set_read_fn(s->png, s, pngReadFromMemory);
    // Has to precede png_read_info, which checks the header's dimensions against these limits.
    png_set_user_limits(s->png, kMaxImageDimension, kMaxImageDimension);
    png_read_info(s->png, s->info);

    const int bitDepth = png_get_bit_depth(s->png, s->info);
    const int colorType = png_get_color_type(s->png, s->info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(s->png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(s->png);
    }
    // Transparency can come with grey, RGB or palette images; a palette image that has it
    // therefore ends as RGBA rather than RGB.
    if (png_get_valid(s->png, s->info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(s->png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(s->png);
    }
    if (bitDepth < 8) {
        png_set_packing(s->png);
    }
    png_set_interlace_handling(s->png);
    // Applies the conversions requested above to the info struct, so the values read next describe
    // the output rows. An RGB image 10 pixels wide with 16-bit samples gives 30 bytes a row here,
    // not 60.
    png_read_update_info(s->png, s->info);

    s->width = png_get_image_width(s->png, s->info);
    s->height = png_get_image_height(s->png, s->info);
    s->colorType = png_get_color_type(s->png, s->info);
    s->rowBytes = png_get_rowbytes(s->png, s->info);
    if (formatForColorType(s->colorType) == PixelFormat::NONE) {
        log("PNG: colour type %d is not supported", s->colorType);
        return false;
    }
    // Asked before the allocation, so that a small file announcing a huge image is refused without
    // reserving memory for it.
    if (!s->out->admits(s->width, s->height, uint64_t(s->rowBytes) * s->height, "PNG")) {
        return false;
    }
    // Both blocks are stored in the state at once: decode frees them from there when
    // png_read_image jumps out or one allocation fails.
    s->pixels = static_cast<unsigned char*>(std::malloc(s->rowBytes * s->height));
    s->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * s->height));
    if (s->pixels == nullptr || s->rows == nullptr) {
        log("PNG: no memory for %u x %u pixels", s->width, s->height);
        return false;
    }
    // The rows share one block without gaps, so with 30 bytes a row, row 2 starts at byte 60.
    for (png_uint_32 y = 0; y < s->height; ++y) {
        s->rows[y] = s->pixels + y * s->rowBytes;
    }
    png_read_image(s->png, s->rows);
    return true;
}

// The file and the pixels are borrowed; only the libpng structures are created and destroyed here.
struct PngWriteState {
    std::FILE* file;
    const unsigned char* pixels;
    png_uint_32 width;
    png_uint_32 height;
    int channels;
    png_structp png;
    png_infop info;
};

bool writePng(PngWriteState* s) {
    if (setjmp(png_jmpbuf(s->png)) != 0) {
        return false;
    }
    png_init_io(s->png, s->file);
    png_set_IHDR(s->png, s->info, s->width, s->height, 8,
                 s->channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s->png, s->info);
    // Widened before multiplying. Rows are taken as packed: 5 pixels of 3 channels advance 15
    // bytes.
    const size_t stride = size_t(s->width) * s->channels;
    for (png_uint_32 y = 0; y < s->height; ++y) {
        png_write_row(s->png, s->pixels + y * stride);
    }
    png_write_end(s->png, s->info);
    return true;
}

}  // namespace

bool PngCodec::decode(const unsigned char* data, size_t length, ImagePixels& out, bool premultiply) {
    if (data == nullptr || length < 8 || png_sig_cmp(data, 0, 8) != 0) {
        log("PNG: the data does not begin with a PNG signature");
        return false;
    }
    PngReadState state;
    // Null pointers let the cleanup below run on every path, including those where nothing was
    // allocated.
    std::memset(&state, 0, sizeof(state));
    state.bytes = data;
    state.length = length;
    state.out = &out;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (state.png == nullptr) {
        log("PNG: cannot create a decoder");
        return false;
    }
    state.info = png_create_info_struct(state.png);
    bool ok = state.info != nullptr && readPng(&state);
    png_destroy_read_struct(&state.png, state.info ? &state.info : nullptr, nullptr);
    // The row table only points into the pixel block and is not needed after reading, whatever the
    // result.
    std::free(state.rows);
    if (!ok) {
        std::free(state.pixels);
        return false;
    }

    out.release();
    // The image takes over the malloc'ed block, so it is not freed here.
    out.data = state.pixels;
    out.dataLen = static_cast<ssize_t>(state.rowBytes * state.height);
    out.width = static_cast<int>(state.width);
    out.height = static_cast<int>(state.height);
    out.renderFormat = formatForColorType(state.colorType);
    // Only RGBA is multiplied; grey with alpha keeps straight alpha even when premultiply is set.
    if (out.renderFormat == PixelFormat::RGBA8888 && premultiply) {
        premultiplyAlpha(out.data, size_t(state.width) * state.height);
        out.hasPremultipliedAlpha = true;
    }
    return true;
}

bool PngCodec::write(std::FILE* file, const unsigned char* pixels, int width, int height, int channels) {
    if (file == nullptr || pixels == nullptr || width <= 0 || height <= 0 ||
        (channels != 3 && channels != 4)) {
        log("PNG: nothing to write");
        return false;
    }
    PngWriteState state;
    std::memset(&state, 0, sizeof(state));
    state.file = file;
    state.pixels = pixels;
    state.width = static_cast<png_uint_32>(width);
    state.height = static_cast<png_uint_32>(height);
    state.channels = channels;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (state.png == nullptr) {
        log("PNG: cannot create an encoder");
        return false;
    }
    state.info = png_create_info_struct(state.png);
    // After a library error the file may hold part of a PNG. It stays open in either case, for the
    // caller to close.
    const bool ok = state.info != nullptr && writePng(&state);
    png_destroy_write_struct(&state.png, state.info ? &state.info : nullptr);
    return ok;
}

}  // namespace lark
