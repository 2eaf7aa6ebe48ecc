/*
 * Turns image files or raw RGBA pixels into pixels in memory and counts them against the shared
 * texture memory. File loads lead to initWithImageData(), which drops the previous result and runs
 * decode(): it strips one LKZ or gzip layer, detects the kind, unmasks and recurses for protected
 * content, and otherwise lets decodeKind() choose the decoder that fills _pixels.
 * holdDecodedPixels() comes last; the earlier reservation must be released before it, since
 * _heldBytes records just one. Saving goes the other way, from _pixels to a PNG or JPEG encoder.
 */
#include "lark/platform/Image.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ZipUtils.h"
#include "lark/platform/DdsContainer.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/ImageFormatDetector.h"
#include "lark/platform/JpegCodec.h"
#include "lark/platform/KtxContainer.h"
#include "lark/platform/PixelFormatInfo.h"
#include "lark/platform/PkmContainer.h"
#include "lark/platform/PngCodec.h"
#include "lark/platform/ProtectedImage.h"
#include "lark/platform/PvrContainer.h"
#include "lark/platform/TextureMemory.h"
#include "lark/platform/TextureSupport.h"
#include "lark/platform/TgaImageLoader.h"
#include "lark/platform/TiffDecoder.h"
#include "lark/platform/WebpDecoder.h"
#include "lark/platform/ios/ImageEncoders.h"

namespace lark {
namespace {

// The two flags are independent and a decode loads the one it needs once, so atomics do without a
// lock.
std::atomic<bool> s_pngPremultipliedAlphaEnabled{true};
std::atomic<bool> s_pvrHavePremultipliedAlpha{false};

// A protected image may hold another (possibly inside LKZ or gzip), but not
// without end: content nested deeper than this is refused.
constexpr int kMaxWrapperDepth = 8;
// What an image file holds beside its pixels (headers, metadata).
constexpr uint64_t kWrapperSlack = uint64_t(1) << 20;

// Frees a malloc'ed buffer on every way out of decode(). Used only as a local, because a copy
// would free the same block twice.
struct MallocBlock {
    unsigned char* bytes = nullptr;
    ~MallocBlock() { std::free(bytes); }
};

}  // namespace

Image::Image() : _fileType(Format::UNKNOWN) {}

Image::~Image() {
    releaseHeldPixels();
}

// Unpacked images are charged the sum of their levels, others the length of their single block:
// unpacked levels of 64, 16 and 4 bytes reserve 84.
bool Image::holdDecodedPixels() {
    uint64_t bytes = 0;
    if (_pixels.unpacked) {
        for (int i = 0; i < _pixels.numberOfMipmaps; ++i) {
            bytes += static_cast<uint64_t>(_pixels.mipmaps[i].len);
        }
    } else {
        bytes = _pixels.dataLen > 0 ? static_cast<uint64_t>(_pixels.dataLen) : 0;
    }
    const std::string what =
        "the image " + (_filePath.empty() ? std::string("in memory") : "'" + printableName(_filePath) + "'");
    // On refusal _heldBytes is still 0 from the release before the decode, so nothing is given
    // back later that was never reserved.
    if (!TextureMemory::reserve(bytes, what)) {
        _pixels.release();
        return false;
    }
    _heldBytes = bytes;
    return true;
}

void Image::onParkedUnowned() {
    _pixels.release();
    releaseHeldPixels();
}

// Zeroing the count makes a second call harmless: after onParkedUnowned() has returned the share,
// the destructor returns 0 bytes.
void Image::releaseHeldPixels() {
    TextureMemory::release(_heldBytes);
    _heldBytes = 0;
}

bool Image::initWithImageFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        log("Image: no file utilities to read %s", printableName(path).c_str());
        return false;
    }
    _filePath = files->fullPathForFilename(path);
    _pixels.source = _filePath;
    if (_filePath.empty()) {
        log("Image: %s not found", printableName(path).c_str());
        return false;
    }
    // This local owns the file's bytes until the decode has returned, so nothing left in _pixels
    // may point into them.
    const Data data = files->getDataFromFile(_filePath);
    if (data.isNull()) {
        log("Image: %s is empty or cannot be read", printableName(_filePath).c_str());
        return false;
    }
    return initWithImageData(data.getBytes(), static_cast<ssize_t>(data.getSize()));
}

bool Image::initWithFullPath(const std::string& fullPath) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        log("Image: no file utilities to read %s", printableName(fullPath).c_str());
        return false;
    }
    _filePath = fullPath;
    _pixels.source = fullPath;
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) {
        log("Image: %s is empty or cannot be read", printableName(fullPath).c_str());
        return false;
    }
    return initWithImageData(data.getBytes(), static_cast<ssize_t>(data.getSize()));
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    if (data == nullptr || dataLen <= 0) {
        log("Image: no image data");
        return false;
    }
    // The old pixels and their share go before the decode, so the two images are not counted
    // together. A failed decode therefore does not bring the old image back, while the argument
    // check above leaves it untouched.
    _pixels.release();
    releaseHeldPixels();
    // Without this, a container that fails to inflate would leave the previous image's kind in
    // place.
    _fileType = Format::UNKNOWN;
    return decode(data, static_cast<size_t>(dataLen), 0) && holdDecodedPixels();
}

// Handles one wrapping level per call: at most one LKZ or gzip layer, then possibly one protected
// layer, whose content goes through decode() again. Only protected layers raise the depth, so
// depths 0 to 8 are accepted and 9 is refused. Outer buffers stay allocated until the inner call
// returns.
bool Image::decode(const unsigned char* data, size_t dataLen, int depth) {
    if (depth > kMaxWrapperDepth) {
        log("Image: wrappers nested deeper than %d levels", kMaxWrapperDepth);
        return false;
    }
    MallocBlock inflated;
    const unsigned char* bytes = data;
    size_t length = dataLen;
    // A wrapped image file is at most what one image may take, with room
    // for its levels and headers: a wrapper cannot make more of it.
    uint64_t wrapped = std::min<uint64_t>(TextureMemory::getImageLimit() * 2 + kWrapperSlack,
                                          ZipUtils::getMaxInflatedSize());
    // Zero means no extra bound; otherwise the smaller value wins. An image limit of 64 MiB allows
    // 129 MiB here (unless the ZipUtils cap is lower), and a decoded limit of 10 MiB brings that
    // down to 10.
    if (_pixels.decodedLimit != 0) {
        wrapped = std::min(wrapped, _pixels.decodedLimit);
    }
    const auto wrappedLimit = static_cast<size_t>(wrapped);
    if (ZipUtils::isLKZBuffer(data, dataLen)) {
        const ssize_t size = ZipUtils::inflateLKZBuffer(data, dataLen, &inflated.bytes, wrappedLimit);
        if (size <= 0 || inflated.bytes == nullptr) {
            log("Image: the LKZ container cannot be inflated");
            return false;
        }
        bytes = inflated.bytes;
        length = static_cast<size_t>(size);
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        const size_t size = ZipUtils::inflateMemoryWithHint(data, dataLen, &inflated.bytes,
                                                            ZipUtils::kDefaultInflateHint, wrappedLimit);
        if (size == 0 || inflated.bytes == nullptr) {
            log("Image: the gzip stream cannot be inflated");
            return false;
        }
        bytes = inflated.bytes;
        length = size;
    }

    // One copy of the keys serves detection and unmasking, so the signature that matched and the
    // unmasking belong to the same set.
    const ProtectedImage::Keys keys = ProtectedImage::currentKeys();
    const Format kind = ImageFormatDetector::detect(bytes, length, keys.signature);
    _fileType = kind;
    if (kind == Format::PROTECTED) {
        MallocBlock unmasked;
        size_t unmaskedLength = 0;
        unmasked.bytes = ProtectedImage::unmask(bytes, length, keys, &unmaskedLength);
        if (unmasked.bytes == nullptr) {
            return false;
        }
        // The unmasked bytes are an image file of their own: wrapped, plain
        // or protected once more. The kind recorded is the one found inside.
        return decode(unmasked.bytes, unmaskedLength, depth + 1);
    }
    return decodeKind(kind, bytes, length);
}

bool Image::decodeKind(Format kind, const unsigned char* bytes, size_t length) {
    switch (kind) {
        case Format::PNG:
            return PngCodec::decode(bytes, length, _pixels, s_pngPremultipliedAlphaEnabled.load());
        case Format::JPG:
            return JpegCodec::decode(bytes, length, _pixels);
        case Format::TIFF:
            return TiffDecoder::decode(bytes, length, _pixels);
        case Format::WEBP:
            return WebpDecoder::decode(bytes, length, _pixels);
        case Format::PVR:
            return PvrContainer::decode(bytes, length, _pixels, TextureSupport::fromConfiguration(),
                                        s_pvrHavePremultipliedAlpha.load());
        case Format::ETC:
            return PkmContainer::decode(bytes, length, _pixels);
        case Format::S3TC:
            return DdsContainer::decode(bytes, length, _pixels, TextureSupport::fromConfiguration());
        case Format::ATITC:
            return KtxContainer::decode(bytes, length, _pixels, TextureSupport::fromConfiguration());
        // TGA has no signature at its start to detect, so its decoder is tried on bytes no other
        // kind claimed. The type changes only if that succeeds.
        case Format::UNKNOWN:
            if (TgaImageLoader::decode(bytes, length, _pixels)) {
                _fileType = Format::TGA;
                return true;
            }
            log("Image: unknown image format");
            return false;
        // TGA, RAW_DATA and PROTECTED have no case of their own and end here; decode() deals with
        // PROTECTED before calling.
        default:
            log("Image: unknown image format");
            return false;
    }
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int bitsPerComponent, bool preMulti) {
    (void)bitsPerComponent;
    if (width <= 0 || height <= 0) {
        log("Image: raw data of %d x %d pixels", width, height);
        return false;
    }
    // Computed in 64 bits: two positive ints times 4 still fit, where int arithmetic could
    // overflow. 100 x 50 pixels need 20000 bytes, and a longer source is accepted with the rest
    // ignored.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    if (!_pixels.admits(uint64_t(width), uint64_t(height), bytes, "Image")) {
        return false;
    }
    if (data == nullptr || dataLen < 0 || uint64_t(dataLen) < bytes) {
        log("Image: %lld bytes of raw data for %d x %d RGBA pixels (%llu needed)",
            static_cast<long long>(data != nullptr ? dataLen : 0), width, height,
            static_cast<unsigned long long>(bytes));
        return false;
    }
    // The checks above come first, so a refused call keeps the earlier pixels; from here on they
    // are gone, even if the allocation fails.
    _pixels.release();
    releaseHeldPixels();
    if (!_pixels.allocate(bytes, false, "Image")) {
        return false;
    }
    std::memcpy(_pixels.data, data, static_cast<size_t>(bytes));
    _pixels.width = width;
    _pixels.height = height;
    _pixels.hasPremultipliedAlpha = preMulti;
    _pixels.renderFormat = PixelFormat::RGBA8888;
    return holdDecodedPixels();
}

int Image::getBitPerPixel() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_pixels.renderFormat);
    return info != nullptr ? info->bpp : 0;
}

bool Image::hasAlpha() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_pixels.renderFormat);
    return info != nullptr && info->alpha;
}

bool Image::isCompressed() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_pixels.renderFormat);
    return info != nullptr && info->compressed;
}

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    const PixelFormat format = _pixels.renderFormat;
    if (format != PixelFormat::RGBA8888 && format != PixelFormat::RGB888) {
        log("Image: only RGBA8888 and RGB888 images can be saved (%s)", printableName(filename).c_str());
        return false;
    }
    const bool alpha = format == PixelFormat::RGBA8888;
    // Negative sizes are clamped to 0 before the cast, which would otherwise turn them into huge
    // counts; a count of 0 is then refused below.
    const size_t pixelCount = size_t(std::max(_pixels.width, 0)) * size_t(std::max(_pixels.height, 0));
    const size_t sourceBytes = pixelCount * (alpha ? 4 : 3);
    if (_pixels.data == nullptr || pixelCount == 0 || _pixels.dataLen < 0 ||
        size_t(_pixels.dataLen) < sourceBytes) {
        log("Image: no pixels to save to %s", printableName(filename).c_str());
        return false;
    }

    std::string lower = filename;
    // std::tolower is undefined for negative values other than EOF, so bytes above 127 must pass
    // as unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool png = lower.find(".png") != std::string::npos;
    const int bitsPerPixel = (png && !isToRGB && alpha) ? 32 : 24;

    const unsigned char* pixels = _pixels.data;
    std::vector<unsigned char> rgb;
    // Drops the fourth byte of each pixel for 24-bit output: pixel 2 moves from bytes 8-10 to
    // bytes 6-8. RGB888 pixels are already packed this way and are passed on without a copy.
    if (bitsPerPixel == 24 && alpha) {
        rgb.resize(pixelCount * 3);
        for (size_t i = 0; i < pixelCount; ++i) {
            std::memcpy(&rgb[i * 3], _pixels.data + i * 4, 3);
        }
        pixels = rgb.data();
    }
    if (png) {
        return ImageEncoders::writePng(filename, pixels, _pixels.width, _pixels.height, bitsPerPixel);
    }
    // Reached only with 24-bit pixels, since 32 bits are chosen for PNG alone.
    return ImageEncoders::writeJpeg(filename, pixels, _pixels.width, _pixels.height, 1.0f);
}

void Image::setPNGPremultipliedAlphaEnabled(bool enabled) {
    s_pngPremultipliedAlphaEnabled.store(enabled);
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    s_pvrHavePremultipliedAlpha.store(haveAlphaPremultiplied);
}

}  // namespace lark
