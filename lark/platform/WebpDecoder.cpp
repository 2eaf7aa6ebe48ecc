/*
 * Reads the image's features first, so that the size is checked and the pixel buffer made before
 * libwebp decodes straight into that buffer. The output's size and format are set only once the
 * decode has succeeded.
 */
#include "lark/platform/WebpDecoder.h"

#include <webp/decode.h>

#include "lark/base/Log.h"

namespace lark {

bool WebpDecoder::decode(const unsigned char* data, size_t length, ImagePixels& out) {
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) {
        log("WebP: the decoder configuration cannot be initialised");
        return false;
    }
    if (data == nullptr || WebPGetFeatures(data, length, &config.input) != VP8_STATUS_OK) {
        log("WebP: the features cannot be read");
        return false;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    const bool alpha = config.input.has_alpha != 0;
    const int channels = alpha ? 4 : 3;
    // The limits are asked about the decoded bytes: 100 by 50 pixels take 20,000 with alpha and
    // 15,000 without.
    if (width <= 0 || height <= 0 ||
        !out.admits(uint64_t(width), uint64_t(height), uint64_t(width) * uint64_t(height) * channels,
                    "WebP")) {
        return false;
    }
    out.release();
    if (!out.allocate(uint64_t(width) * height * channels, false, "WebP")) {
        return false;
    }
    config.output.colorspace = alpha ? MODE_rgbA : MODE_RGB;
    // With external memory libwebp writes into out.data without owning it, so WebPFreeDecBuffer
    // below leaves the pixels in place.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.data;
    // Rows follow each other without padding, which is what the allocated size counts on.
    config.output.u.RGBA.stride = width * channels;
    config.output.u.RGBA.size = size_t(out.dataLen);
    const VP8StatusCode status = WebPDecode(data, length, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        log("WebP: decoding failed with status %d", static_cast<int>(status));
        out.release();
        return false;
    }
    out.width = width;
    out.height = height;
    out.renderFormat = alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    out.hasPremultipliedAlpha = alpha;
    return true;
}

}  // namespace lark
