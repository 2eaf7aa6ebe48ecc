#include "lark/platform/TiffDecoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/platform/TextureMemory.h"

namespace lark {
namespace {

struct TiffSource {
    const unsigned char* bytes;
    toff_t length;
    toff_t offset;
};

// As read(2) does: the bytes that are there, fewer near the end and 0 at
// it, never a negative count. libtiff adds what this returns to the bytes it
// already holds before checking it, so -1 would move its fill position one
// byte before its own buffer.
tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    if (size <= 0 || source->offset >= source->length) {
        return 0;
    }
    const toff_t count = std::min(toff_t(size), source->length - source->offset);
    std::memcpy(buffer, source->bytes + source->offset, size_t(count));
    source->offset += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

// As lseek(2) does, within the data: the new offset, or (toff_t)-1 for a
// position before the start or past the end (the relative forms take the
// offset as signed, as libtiff's own file seek does). libtiff compares the
// result with the position it asked for, so a refused seek fails its read.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    uint64_t target = 0;
    switch (whence) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
        case SEEK_END: {
            const uint64_t base = whence == SEEK_CUR ? source->offset : source->length;
            const auto delta = static_cast<int64_t>(offset);
            if (delta < 0 && uint64_t(-(delta + 1)) >= base) {
                return toff_t(-1);
            }
            target = base + uint64_t(delta);  // wraps back for a negative delta
            break;
        }
        default:
            return toff_t(-1);
    }
    if (target > source->length) {
        return toff_t(-1);
    }
    source->offset = target;
    return source->offset;
}

int tiffClose(thandle_t) {
    return 0;
}

// The byte count of the data, which every offset above stays within.
toff_t tiffSize(thandle_t handle) {
    return static_cast<TiffSource*>(handle)->length;
}

int tiffMap(thandle_t, void**, toff_t*) {
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

int tiffError(TIFF*, void*, const char* module, const char* format, va_list arguments) {
    char message[512];
    std::vsnprintf(message, sizeof(message), format, arguments);
    log("TIFF: %s: %s", module != nullptr ? module : "", message);
    return 1;
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;  // handled: unknown tags and the like are no reason to speak
}

}  // namespace

bool TiffDecoder::decode(const unsigned char* data, size_t length, ImagePixels& out) {
    if (data == nullptr || length == 0) {
        log("TIFF: no data");
        return false;
    }
    TiffSource source{data, toff_t(length), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        log("TIFF: no memory for the decoder options");
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(TextureMemory::getImageLimit()));
    TIFF* tiff = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                   tiffSize, tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        log("TIFF: the library cannot open the data");
        return false;
    }

    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    bool ok = out.admits(width, height, uint64_t(width) * height * 4, "TIFF");
    if (ok) {
        out.release();
        ok = out.allocate(uint64_t(width) * height * 4, false, "TIFF");
    }
    if (ok) {
        // The raster's packed ABGR words are R, G, B, A bytes in memory on
        // this little-endian platform, so the library fills the block itself.
        // Stopping on the first error makes a damaged file fail instead of
        // leaving parts of the image undefined.
        ok = TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(out.data),
                                       ORIENTATION_TOPLEFT, 1) != 0;
        if (!ok) {
            log("TIFF: the raster of %u x %u pixels cannot be read", width, height);
        }
    }
    TIFFClose(tiff);
    if (!ok) {
        out.release();
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.renderFormat = PixelFormat::RGBA8888;
    out.hasPremultipliedAlpha = true;
    return true;
}

}  // namespace lark
