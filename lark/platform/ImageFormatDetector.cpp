/*
 * Sorts an image buffer into a format by comparing its first bytes with known signatures. detect
 * runs the tests one after another and returns at the first match. The tests share no state, and
 * each compares the length before it reads. Only detect checks for a null pointer, so a direct
 * caller of a test must not pair null with a non-zero length.
 */
#include "lark/platform/ImageFormatDetector.h"

#include <cstring>

#include "lark/platform/Etc1Decoder.h"

namespace lark {
namespace {

// The length test stops the && before memcmp can read past the end: offset 8 with count 4 needs at
// least 12 bytes.
bool bytesAt(const unsigned char* data, size_t length, size_t offset, const char* expected, size_t count) {
    return length >= offset + count && std::memcmp(data + offset, expected, count) == 0;
}

}  // namespace

Image::Format ImageFormatDetector::detect(const unsigned char* data, size_t length,
                                          const std::string& signature) {
    if (data == nullptr) {
        return Image::Format::UNKNOWN;
    }
    if (isProtected(data, length, signature)) {
        return Image::Format::PROTECTED;
    }
    if (isPng(data, length)) {
        return Image::Format::PNG;
    }
    if (isJpg(data, length)) {
        return Image::Format::JPG;
    }
    if (isTiff(data, length)) {
        return Image::Format::TIFF;
    }
    if (isWebp(data, length)) {
        return Image::Format::WEBP;
    }
    if (isPvr(data, length)) {
        return Image::Format::PVR;
    }
    if (isEtc(data, length)) {
        return Image::Format::ETC;
    }
    if (isS3tc(data, length)) {
        return Image::Format::S3TC;
    }
    if (isAtitc(data, length)) {
        return Image::Format::ATITC;
    }
    return Image::Format::UNKNOWN;
}

bool ImageFormatDetector::isProtected(const unsigned char* data, size_t length,
                                      const std::string& signature) {
    // An empty signature would match every buffer, and the unmasked copy
    // again, without end.
    return !signature.empty() && length > signature.size() &&
           std::memcmp(data, signature.data(), signature.size()) == 0;
}

bool ImageFormatDetector::isPng(const unsigned char* data, size_t length) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // The array also holds a terminating zero, so the count of 8 is spelled out.
    return length > 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool ImageFormatDetector::isJpg(const unsigned char* data, size_t length) {
    return length > 4 && data[0] == 0xFF && data[1] == 0xD8;
}

bool ImageFormatDetector::isTiff(const unsigned char* data, size_t length) {
    if (length <= 4) {
        return false;
    }
    return std::memcmp(data, "II\x2A\x00", 4) == 0 || std::memcmp(data, "MM\x00\x2A", 4) == 0;
}

bool ImageFormatDetector::isWebp(const unsigned char* data, size_t length) {
    // Bytes 4 to 7 hold a size that varies by file and are skipped. "RIFF" alone is not enough,
    // since WAV and AVI files start with it too.
    return length > 12 && bytesAt(data, length, 0, "RIFF", 4) && bytesAt(data, length, 8, "WEBP", 4);
}

bool ImageFormatDetector::isPvr(const unsigned char* data, size_t length) {
    if (length < 52) {
        return false;
    }
    // Version 2 has its tag at offset 44 of the header, version 3 at the very start.
    return bytesAt(data, length, 44, "PVR!", 4) || bytesAt(data, length, 0, "PVR\x03", 4);
}

bool ImageFormatDetector::isEtc(const unsigned char* data, size_t length) {
    // The length must be tested first, because etc1PkmIsValid is not told it.
    return length >= kEtc1PkmHeaderSize && etc1PkmIsValid(data);
}

bool ImageFormatDetector::isS3tc(const unsigned char* data, size_t length) {
    return bytesAt(data, length, 0, "DDS", 3);
}

bool ImageFormatDetector::isAtitc(const unsigned char* data, size_t length) {
    // Matches a KTX file of any internal format; KtxContainer::decode refuses those that are not
    // ATC.
    return bytesAt(data, length, 1, "KTX", 3);
}

}  // namespace lark
