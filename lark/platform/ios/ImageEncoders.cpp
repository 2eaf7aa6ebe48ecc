#include "lark/platform/ios/ImageEncoders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/JpegCodec.h"
#include "lark/platform/PngCodec.h"
#include "lark/platform/PremultipliedAlpha.h"

namespace lark {
namespace {

// Runs `encode` on a temporary file beside `path` and renames it over
// `path` only when everything was written.
bool writeAtomically(const std::string& path, const std::function<bool(std::FILE*)>& encode) {
    std::vector<char> name(path.begin(), path.end());
    static const char kSuffix[] = ".XXXXXX";
    name.insert(name.end(), kSuffix, kSuffix + sizeof(kSuffix));  // with the NUL
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0) {
        log("Image: cannot create a temporary file for %s: %s", printableName(path).c_str(),
            std::strerror(errno));
        return false;
    }
    // mkstemp creates the file private; the result is an ordinary file.
    ::fchmod(descriptor, 0644);
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        ::close(descriptor);
        ::unlink(name.data());
        log("Image: cannot open a temporary file for %s", printableName(path).c_str());
        return false;
    }
    bool ok = encode(file);
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(name.data(), path.c_str()) != 0) {
        log("Image: cannot write %s: %s", printableName(path).c_str(), std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        ::unlink(name.data());
    }
    return ok;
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
