// One asynchronous texture load: the file to decode, who to tell, and the
// decoded images on their way from the loading thread to the main thread.
//
// Made and destroyed on the main thread (its images are engine objects);
// between handing it to the loading thread and getting it back, only that
// thread touches the image fields and `loadSuccess`. The callback is the
// main thread's alone, so it can be emptied while the image decodes.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "lark/platform/Image.h"
#include "lark/platform/PixelFormat.h"

namespace lark {

class Texture2D;

struct TextureLoadRequest {
    using Callback = std::function<void(Texture2D*)>;

    // `alphaSuffix` is taken now: the process-wide one may change while the
    // loading thread reads it.
    TextureLoadRequest(std::string fullPath, Callback callback, PixelFormat pixelFormat,
                       std::string alphaSuffix)
        : fileName(std::move(fullPath)),
          callback(std::move(callback)),
          image(new Image()),
          alphaImage(new Image()),
          pixelFormat(pixelFormat),
          alphaSuffix(std::move(alphaSuffix)) {}

    ~TextureLoadRequest() {
        image->release();
        alphaImage->release();
    }

    TextureLoadRequest(const TextureLoadRequest&) = delete;
    TextureLoadRequest& operator=(const TextureLoadRequest&) = delete;

    const std::string fileName;
    Callback callback;
    Image* const image;
    // Decoded only for an ETC image with an alpha file beside it.
    Image* const alphaImage;
    const PixelFormat pixelFormat;
    const std::string alphaSuffix;
    bool loadSuccess = false;
    bool alphaLoadSuccess = false;
};

}  // namespace lark
