/*
 * Turns TGA bytes into a heap record with its pixels, bottom row first. loadTGAFromBuffer leads:
 * it reads the header, judges type, depth and size, holds the declared size against the bytes
 * present and the one-image limit, and only then allocates the pixel block. The run-length or the
 * plain reader fills the block, and a top-first image is flipped last. The readers rely on those
 * earlier checks for the pixel size and the room in the block. Once the record exists, failures
 * are told through its status, so a caller must check that and still free the record.
 */
#include "lark/platform/TGAParser.h"

#include <cstdlib>
#include <cstring>

#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/TextureMemory.h"

namespace lark {
namespace {

constexpr size_t kIdLengthOffset = 0;
constexpr size_t kTypeOffset = 2;
constexpr size_t kWidthOffset = 12;
constexpr size_t kHeightOffset = 14;
constexpr size_t kDepthOffset = 16;
constexpr size_t kDescriptorOffset = 17;
constexpr unsigned char kTopDownBit = 0x20;

constexpr unsigned char kTypeColorMapped = 1;
constexpr unsigned char kTypeTrueColor = 2;
constexpr unsigned char kTypeGrey = 3;
constexpr unsigned char kTypeRunLength = 10;

// The largest count a packet header can give: seven bits plus one.
constexpr size_t kMaxPacketPixels = 128;

inline uint16_t readLE16(const unsigned char* p) {
    // Low byte first: the bytes 0x00 0x01 give 256.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The pixels start after the header and the image-ID field it announces.
inline size_t pixelDataOffset(const unsigned char* buffer) {
    // The ID length is one byte, so the pixels start between 18 and 273.
    return kTGAHeaderSize + buffer[kIdLengthOffset];
}

inline size_t bytesPerPixel(const TGAImage* info) {
    return info->pixelDepth / 8;
}

inline size_t imageSize(const TGAImage* info) {
    // Widened before multiplying: two uint16_t values would multiply as int, which 65535 x 65535
    // overflows.
    return size_t(info->width) * info->height * bytesPerPixel(info);
}

// Files store blue-green-red; the engine wants red-green-blue.
inline void copyPixel(unsigned char* to, const unsigned char* from, size_t bpp) {
    std::memcpy(to, from, bpp);
    // Pixels of 8 and 16 bits keep their bytes; from 24 bits up the outer colours swap and alpha
    // stays, so 10, 20, 30, 255 becomes 30, 20, 10, 255.
    if (bpp >= 3) {
        to[0] = from[2];
        to[2] = from[0];
    }
}

// Decodes run-length packets until the image is full. Returns the number of
// pixels written: fewer than width x height when the data ends first.
size_t readRunLengthData(const unsigned char* buffer, size_t length, TGAImage* info) {
    const size_t bpp = bytesPerPixel(info);
    const size_t total = size_t(info->width) * info->height;
    size_t position = pixelDataOffset(buffer);
    unsigned char* out = info->imageData;
    size_t written = 0;
    while (written < total) {
        if (position >= length) {
            return written;
        }
        const unsigned char header = buffer[position++];
        // The low seven bits hold the count less one and the top bit picks the kind: 0x82 repeats
        // one pixel three times, 0x02 is followed by three separate pixels.
        const size_t count = size_t(header & 0x7F) + 1;
        if (header & 0x80) {
            // position never passes length here, so the subtraction cannot wrap.
            if (length - position < bpp) {
                return written;
            }
            // Room for the deepest pixel: loadTGAFromBuffer lets through at most 32 bits.
            unsigned char pixel[4];
            copyPixel(pixel, buffer + position, bpp);
            position += bpp;
            // The check against total cuts off a packet that runs past the last pixel, so out
            // stays inside the block.
            for (size_t k = 0; k < count && written < total; ++k, ++written, out += bpp) {
                std::memcpy(out, pixel, bpp);
            }
        } else {
            for (size_t k = 0; k < count && written < total; ++k, ++written, out += bpp) {
                if (length - position < bpp) {
                    return written;
                }
                copyPixel(out, buffer + position, bpp);
                position += bpp;
            }
        }
    }
    return written;
}

// The most pixels `available` bytes of packets can describe: every packet
// takes at least a header byte and one pixel and yields at most 128 pixels.
size_t maxRunLengthPixels(size_t available, size_t bpp) {
    // Rounded up, so that a cut-off last packet still counts and the bound never falls too low:
    // with 3-byte pixels, 4 bytes make one packet and 5 bytes make two, or 256 pixels.
    const size_t packets = (available + bpp) / (bpp + 1);
    return packets * kMaxPacketPixels;
}

}  // namespace

// Fields are stored as far as the bytes reach, even when the result is false: 10 bytes still give
// the type. The values themselves are not judged here.
bool readTGAHeader(const unsigned char* buffer, size_t length, TGAImage* info) {
    if (buffer == nullptr || info == nullptr) {
        return false;
    }
    if (length < kTypeOffset + 1) {
        return false;
    }
    info->type = buffer[kTypeOffset];
    if (length < kDepthOffset + 1) {
        return false;
    }
    info->width = readLE16(buffer + kWidthOffset);
    info->height = readLE16(buffer + kHeightOffset);
    info->pixelDepth = buffer[kDepthOffset];
    if (length < kDescriptorOffset + 1) {
        return false;
    }
    info->topDown = (buffer[kDescriptorOffset] & kTopDownBit) ? 1 : 0;
    return true;
}

// Expects info to be filled from this same buffer by readTGAHeader. Rows keep the file's order;
// reversing them is left to flipTGAImage.
bool readTGAImageData(const unsigned char* buffer, size_t length, TGAImage* info) {
    if (buffer == nullptr || info == nullptr || info->imageData == nullptr || length < kTGAHeaderSize) {
        return false;
    }
    const size_t offset = pixelDataOffset(buffer);
    const size_t size = imageSize(info);
    // The first test guards the subtraction in the second, which would wrap if the image ID ran
    // past the data.
    if (length < offset || length - offset < size) {
        return false;
    }
    const size_t bpp = bytesPerPixel(info);
    if (bpp < 3) {
        std::memcpy(info->imageData, buffer + offset, size);
        return true;
    }
    const unsigned char* from = buffer + offset;
    unsigned char* to = info->imageData;
    for (size_t i = 0; i < size; i += bpp) {
        copyPixel(to + i, from + i, bpp);
    }
    return true;
}

void flipTGAImage(TGAImage* info) {
    if (info == nullptr || info->imageData == nullptr) {
        return;
    }
    const size_t rowSize = size_t(info->width) * bytesPerPixel(info);
    // malloc(0) may return null, which would look like exhausted memory, so at least one byte is
    // asked for.
    auto* row = static_cast<unsigned char*>(std::malloc(rowSize > 0 ? rowSize : 1));
    if (row == nullptr) {
        log("TGA: no memory for a row of %zu bytes to reverse the image", rowSize);
        info->status = TGA_ERROR_HEADER;
        return;
    }
    // Swaps pairs from the outside in; the middle row of an odd height stays: of 5 rows, 0 and 4
    // then 1 and 3 trade places.
    for (size_t y = 0; y < info->height / 2u; ++y) {
        unsigned char* top = info->imageData + y * rowSize;
        unsigned char* bottom = info->imageData + (info->height - 1 - y) * rowSize;
        std::memcpy(row, top, rowSize);
        std::memcpy(top, bottom, rowSize);
        std::memcpy(bottom, row, rowSize);
    }
    std::free(row);
    info->topDown = 0;
}

TGAImage* loadTGAFromBuffer(const unsigned char* buffer, size_t length) {
    if (buffer == nullptr) {
        return nullptr;
    }
    // Zeroed, so tgaFree works on a record that never got pixels. A zero status equals TGA_OK,
    // though, so each early return below must set its error first.
    auto* info = static_cast<TGAImage*>(std::calloc(1, sizeof(TGAImage)));
    if (info == nullptr) {
        log("TGA: no memory for the image record");
        return nullptr;
    }

    if (!readTGAHeader(buffer, length, info)) {
        log("TGA: %zu bytes are too few for a header", length);
        info->status = TGA_ERROR_HEADER;
        return info;
    }
    if (info->type == kTypeColorMapped) {
        info->status = TGA_ERROR_COLOR_MAPPED;
        return info;
    }
    if (info->type != kTypeTrueColor && info->type != kTypeGrey && info->type != kTypeRunLength) {
        info->status = TGA_ERROR_UNSUPPORTED;
        return info;
    }
    // Whole bytes only, which keeps the pixel size between 1 and 4 for the readers.
    if (info->pixelDepth != 8 && info->pixelDepth != 16 && info->pixelDepth != 24 && info->pixelDepth != 32) {
        log("TGA: %u bits per pixel are not supported", info->pixelDepth);
        info->status = TGA_ERROR_UNSUPPORTED;
        return info;
    }
    if (info->width == 0 || info->height == 0) {
        log("TGA: an image of %u x %u pixels is refused", info->width, info->height);
        info->status = TGA_ERROR_HEADER;
        return info;
    }

    // Check the declared size against the data before allocating, so a
    // forged header cannot ask for gigabytes.
    const size_t size = imageSize(info);
    const size_t offset = pixelDataOffset(buffer);
    // An ID field reaching past the data leaves 0 bytes instead of a wrapped, huge count.
    const size_t available = length > offset ? length - offset : 0;
    if (info->type == kTypeRunLength) {
        const size_t pixels = size_t(info->width) * info->height;
        // Only an upper bound: 256 x 256 pixels of 24 bits need 512 packets, so fewer than 2045
        // bytes are refused here. Data that passes can still run out while decoding.
        if (pixels > maxRunLengthPixels(available, bytesPerPixel(info))) {
            log("TGA: %zu bytes of run-length data cannot hold %u x %u pixels", available, info->width,
                info->height);
            info->status = TGA_ERROR_SHORT_DATA;
            return info;
        }
    } else if (available < size) {
        log("TGA: %zu bytes of pixel data for %u x %u pixels of %u bits", available, info->width,
            info->height, info->pixelDepth);
        info->status = TGA_ERROR_SHORT_DATA;
        return info;
    }

    // Run-length data expands 128 to 1: the one-image limit holds before
    // allocating. (Sizes past the largest texture are a tile map's data;
    // TgaImageLoader refuses them as images.)
    const uint64_t limit = TextureMemory::getImageLimit();
    // A size equal to the limit passes: 4096 x 4096 pixels of 32 bits are exactly the default 64
    // MB.
    if (size > limit) {
        log("TGA: %u x %u pixels of %u bits take %zu bytes, more than one image may take (%llu)", info->width,
            info->height, info->pixelDepth, size, static_cast<unsigned long long>(limit));
        info->status = TGA_ERROR_HEADER;
        return info;
    }
    info->imageData = static_cast<unsigned char*>(std::calloc(size, 1));
    if (info->imageData == nullptr) {
        log("TGA: no memory for %zu bytes of pixels", size);
        info->status = TGA_ERROR_HEADER;
        return info;
    }
    if (info->type == kTypeRunLength) {
        // Data that ends before the last pixel is a damaged file, as short
        // plain data is: its missing pixels are not the picture.
        const size_t pixels = size_t(info->width) * info->height;
        const size_t decoded = readRunLengthData(buffer, length, info);
        if (decoded < pixels) {
            log("TGA: the run-length data ends after %zu of %zu pixels", decoded, pixels);
            std::free(info->imageData);
            // Cleared because the record goes back to the caller, whose tgaFree would otherwise
            // free the block twice.
            info->imageData = nullptr;
            info->status = TGA_ERROR_SHORT_DATA;
            return info;
        }
    } else if (!readTGAImageData(buffer, length, info)) {
        std::free(info->imageData);
        info->imageData = nullptr;
        info->status = TGA_ERROR_SHORT_DATA;
        return info;
    }

    // Set before the flip, which replaces it with an error when it has no memory for its row;
    // setting it afterwards would hide that.
    info->status = TGA_OK;
    if (info->topDown) {
        flipTGAImage(info);
    }
    return info;
}

TGAImage* loadTGAFile(const std::string& fileName) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        log("TGA: no file utilities to read %s", printableName(fileName).c_str());
        return nullptr;
    }
    Data data = files->getDataFromFile(fileName);
    if (data.isNull()) {
        return nullptr;
    }
    // The pixels are copied into the record's own block, so the result outlives data.
    return loadTGAFromBuffer(data.getBytes(), static_cast<size_t>(data.getSize()));
}

void tgaFree(TGAImage* info) {
    if (info == nullptr) {
        return;
    }
    // The pixel pointer may be null, after a failed load or once TgaImageLoader has taken the
    // block; free ignores it.
    std::free(info->imageData);
    std::free(info);
}

}  // namespace lark
