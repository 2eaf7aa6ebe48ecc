#include "lark/platform/ios/ImageEncoders.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/JpegCodec.h"
#include "lark/platform/PngCodec.h"
#include "lark/platform/PremultipliedAlpha.h"
#include "lark/platform/WholeFileWrite.h"

namespace lark {
namespace {

// Runs `encode` on a stream over the file the engine's writer fills, so an
// image is saved whole or not at all as every save is.
bool writeAtomically(const std::string& path, const std::function<bool(std::FILE*)>& encode) {
    return posixfs::writeFileAtomically(path, [&encode](int fd) {
        // The stream has a descriptor of its own: closing it leaves the
        // writer's open for the sync and the rename.
        const int own = ::dup(fd);
        std::FILE* file = own >= 0 ? ::fdopen(own, "wb") : nullptr;
        if (file == nullptr) {
            if (own >= 0) ::close(own);
            return false;
        }
        // An encoder says only that it failed.
        int error = encode(file) ? 0 : EIO;
        if (std::fflush(file) != 0 && error == 0) error = errno;
        if (std::fclose(file) != 0 && error == 0) error = errno;
        errno = error;
        return error == 0;
    });
}

}  // namespace

bool ImageEncoders::writePng(const std::string& path, const unsigned char* pixels, int width, int height,
                             int bitsPerPixel) {
    if (pixels == nullptr || width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        log("Image: no bitmap to write to %s", printableName(path).c_str());
        return false;
    }
    const unsigned char* rows = pixels;
    std::vector<unsigned char> straight;
    if (bitsPerPixel == 32) {
        straight.resize(size_t(width) * height * 4);
        unpremultiplyAlpha(pixels, straight.data(), size_t(width) * height);
        rows = straight.data();
    }
    return writeAtomically(
        path, [&](std::FILE* file) { return PngCodec::write(file, rows, width, height, bitsPerPixel / 8); });
}

bool ImageEncoders::writeJpeg(const std::string& path, const unsigned char* rgb, int width, int height,
                              float quality) {
    if (rgb == nullptr || width <= 0 || height <= 0) {
        log("Image: no bitmap to write to %s", printableName(path).c_str());
        return false;
    }
    const float clamped = quality < 0.0f ? 0.0f : (quality > 1.0f ? 1.0f : quality);
    const int libraryQuality = static_cast<int>(std::lround(clamped * 100.0f));
    return writeAtomically(
        path, [&](std::FILE* file) { return JpegCodec::write(file, rgb, width, height, libraryQuality); });
}

}  // namespace lark
