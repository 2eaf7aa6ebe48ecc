/*
 * Decodes in two steps: a look at the header alone lets the output refuse the declared size before
 * the parser allocates, then the parser loads the whole image. The output is released only after
 * the last check, and takes over the parser's pixel block without a copy.
 */
#include "lark/platform/TgaImageLoader.h"

#include "lark/base/Log.h"
#include "lark/platform/TGAParser.h"

namespace lark {
namespace {

PixelFormat formatFor(const TGAImage& tga) {
    if (tga.type == 2 || tga.type == 10) {
        switch (tga.pixelDepth) {
            case 16:
                return PixelFormat::RGB5A1;
            case 24:
                return PixelFormat::RGB888;
            case 32:
                return PixelFormat::RGBA8888;
            default:
                return PixelFormat::NONE;
        }
    }
    if (tga.type == 3 && tga.pixelDepth == 8) {
        return PixelFormat::I8;
    }
    return PixelFormat::NONE;
}

}  // namespace

bool TgaImageLoader::decode(const unsigned char* data, size_t length, ImagePixels& out) {
    TGAImage header{};
    // A header that is unreadable or has no pixel format skips this check, so that the full load
    // below finds and logs the reason.
    if (data != nullptr && readTGAHeader(data, length, &header) && formatFor(header) != PixelFormat::NONE &&
        header.width > 0 && header.height > 0 &&
        !out.admits(header.width, header.height,
                    uint64_t(header.width) * header.height * (header.pixelDepth / 8), "TGA")) {
        return false;
    }
    TGAImage* tga = loadTGAFromBuffer(data, length);
    if (tga == nullptr) {
        log("TGA: no data");
        return false;
    }
    if (tga->status != TGA_OK) {
        log("TGA: not a readable TGA image (status %d)", tga->status);
        tgaFree(tga);
        return false;
    }
    const PixelFormat format = formatFor(*tga);
    // The parser accepts more than has a format here, such as 16-bit grey or 8-bit true colour.
    if (format == PixelFormat::NONE) {
        log("TGA: image type %u with %u bits per pixel is not supported", tga->type, tga->pixelDepth);
        tgaFree(tga);
        return false;
    }
    if (!ImagePixels::fitsLimits(tga->width, tga->height, tga->pixelDepth / 8, "TGA")) {
        tgaFree(tga);
        return false;
    }
    out.release();
    out.data = tga->imageData;
    // The block now belongs to out; without this, tgaFree below would free it.
    tga->imageData = nullptr;
    out.dataLen = static_cast<ssize_t>(size_t(tga->width) * tga->height * (tga->pixelDepth / 8));
    out.width = tga->width;
    out.height = tga->height;
    out.renderFormat = format;
    tgaFree(tga);
    return true;
}

}  // namespace lark
