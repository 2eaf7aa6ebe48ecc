#include "lark/platform/JpegCodec.h"

// jpeglib.h needs FILE and size_t declared before it: JpegCodec.h, included
// first, brings both.
#include <jpeglib.h>
// After jpeglib.h, which it needs: the library's message codes.
#include <jerror.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/platform/TextureMemory.h"

namespace lark {
namespace {

// A progressive file may hold any number of scans, and the decoder walks the
// whole image once for each, however little a scan holds. libjpeg's
// standard progressive script has 10 scans (6 for grey) and tuned encoders
// stay within a few dozen; 256 leaves a wide margin while a file of
// thousands of nearly empty scans is refused before it costs minutes.
constexpr int kMaxScans = 256;

// What the decoder may allocate for itself, beside the pixels: a progressive
// file keeps every coefficient of the image (2 bytes per sample), so this
// refuses a multi-scan image whose coefficients alone would be larger than
// the largest decoded block the engine accepts. Single-scan files need only
// a few rows.
long maxDecoderMemory() {
    return static_cast<long>(TextureMemory::getImageLimit());
}

struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int warnings;
};

// Every stop of a decode or an encode ends here, after its log line.
[[noreturn]] void jpegStop(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(errors->jump, 1);
}

void jpegErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
        // The library's way of saying that the memory limit is reached.
        log("JPEG: %s: the decoder would need more than %ld bytes", message, maxDecoderMemory());
    } else {
        log("JPEG: %s", message);
    }
    jpegStop(cinfo);
}

void jpegEmitMessage(j_common_ptr cinfo, int level) {
    // Only warnings (level -1) are of interest, and only the first: corrupt
    // data repeats the same one for every bad marker.
    if (level >= 0) {
        return;
    }
    auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (errors->warnings++ == 0) {
        char message[JMSG_LENGTH_MAX];
        (*cinfo->err->format_message)(cinfo, message);
        log("JPEG: %s", message);
    }
}

// Called by the decoder between rows of every pass, also while it absorbs
// the scans of a progressive file.
void jpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) {
        return;
    }
    const int scan = reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number;
    if (scan > kMaxScans) {
        log("JPEG: more than %d scans, refused", kMaxScans);
        jpegStop(cinfo);
    }
}

struct JpegReadState {
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    jpeg_progress_mgr progress;
    const unsigned char* bytes;
    size_t length;
    unsigned char* pixels;
    JDIMENSION width;
    JDIMENSION height;
    int components;
    bool grey;
    const ImagePixels* out;  // asked whether the header's size may be decoded
};

// Plain data only in this frame: a library error longjmps back here.
bool readJpeg(JpegReadState* s) {
    s->cinfo.err = jpeg_std_error(&s->errors.manager);
    s->errors.manager.error_exit = jpegErrorExit;
    s->errors.manager.emit_message = jpegEmitMessage;
    if (setjmp(s->errors.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&s->cinfo);
    s->progress.progress_monitor = jpegProgress;
    s->cinfo.progress = &s->progress;
    s->cinfo.mem->max_memory_to_use = maxDecoderMemory();
    jpeg_mem_src(&s->cinfo, s->bytes, static_cast<unsigned long>(s->length));
    jpeg_read_header(&s->cinfo, TRUE);
    s->grey = s->cinfo.jpeg_color_space == JCS_GRAYSCALE;
    s->cinfo.out_color_space = s->grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_calc_output_dimensions(&s->cinfo);
    if (!s->out->admits(s->cinfo.output_width, s->cinfo.output_height,
                        uint64_t(s->cinfo.output_width) * s->cinfo.output_height *
                            static_cast<uint64_t>(s->cinfo.output_components),
                        "JPEG")) {
        return false;
    }
    jpeg_start_decompress(&s->cinfo);
    s->width = s->cinfo.output_width;
    s->height = s->cinfo.output_height;
    s->components = s->cinfo.output_components;
    const size_t stride = size_t(s->width) * s->components;
    s->pixels = static_cast<unsigned char*>(std::malloc(stride * s->height));
    if (s->pixels == nullptr) {
        log("JPEG: no memory for %u x %u pixels", s->width, s->height);
        return false;
    }
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        JSAMPROW row = s->pixels + size_t(s->cinfo.output_scanline) * stride;
        if (jpeg_read_scanlines(&s->cinfo, &row, 1) != 1) {
            log("JPEG: the decoder stopped at line %u", s->cinfo.output_scanline);
            return false;
        }
    }
    return true;
}

struct JpegWriteState {
    jpeg_compress_struct cinfo;
    JpegErrorManager errors;
    std::FILE* file;
    const unsigned char* rgb;
    JDIMENSION width;
    JDIMENSION height;
    int quality;
};

bool writeJpeg(JpegWriteState* s) {
    s->cinfo.err = jpeg_std_error(&s->errors.manager);
    s->errors.manager.error_exit = jpegErrorExit;
    s->errors.manager.emit_message = jpegEmitMessage;
    if (setjmp(s->errors.jump) != 0) {
        return false;
    }
    jpeg_create_compress(&s->cinfo);
    jpeg_stdio_dest(&s->cinfo, s->file);
    s->cinfo.image_width = s->width;
    s->cinfo.image_height = s->height;
    s->cinfo.input_components = 3;
    s->cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s->cinfo);
    jpeg_set_quality(&s->cinfo, s->quality, TRUE);
    jpeg_start_compress(&s->cinfo, TRUE);
    const size_t stride = size_t(s->width) * 3;
    while (s->cinfo.next_scanline < s->cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(s->rgb + size_t(s->cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&s->cinfo, &row, 1);
    }
    jpeg_finish_compress(&s->cinfo);
    return true;
}

}  // namespace

bool JpegCodec::decode(const unsigned char* data, size_t length, ImagePixels& out) {
    if (data == nullptr || length == 0) {
        log("JPEG: no data");
        return false;
    }
    auto* state = static_cast<JpegReadState*>(std::calloc(1, sizeof(JpegReadState)));
    if (state == nullptr) {
        log("JPEG: no memory for a decoder");
        return false;
    }
    state->bytes = data;
    state->length = length;
    state->out = &out;
    const bool ok = readJpeg(state);
    // Not finished explicitly: destroying the decompressor is enough, and
    // works as well after an error.
    jpeg_destroy_decompress(&state->cinfo);
    if (!ok) {
        std::free(state->pixels);
        std::free(state);
        return false;
    }
    out.release();
    out.data = state->pixels;
    out.dataLen = static_cast<ssize_t>(size_t(state->width) * state->height * state->components);
    out.width = static_cast<int>(state->width);
    out.height = static_cast<int>(state->height);
    out.renderFormat = state->grey ? PixelFormat::I8 : PixelFormat::RGB888;
    std::free(state);
    return true;
}

bool JpegCodec::write(std::FILE* file, const unsigned char* rgb, int width, int height, int quality) {
    if (file == nullptr || rgb == nullptr || width <= 0 || height <= 0) {
        log("JPEG: nothing to write");
        return false;
    }
    auto* state = static_cast<JpegWriteState*>(std::calloc(1, sizeof(JpegWriteState)));
    if (state == nullptr) {
        log("JPEG: no memory for an encoder");
        return false;
    }
    state->file = file;
    state->rgb = rgb;
    state->width = static_cast<JDIMENSION>(width);
    state->height = static_cast<JDIMENSION>(height);
    state->quality = quality;
    const bool ok = writeJpeg(state);
    jpeg_destroy_compress(&state->cinfo);
    std::free(state);
    return ok;
}

}  // namespace lark
