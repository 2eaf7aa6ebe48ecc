// TGA parser: true-colour and grey images, plain or run-length encoded.
//
// The image decoder falls back to it for data no other format claims, and
// the tile-map atlas reads its map files with it. The parsed record and its
// pixels come from malloc and go back through tgaFree. Rows are kept
// bottom row first; files stored top row first are reversed on loading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lark {

// Outcome of a parse, in TGAImage::status.
enum TGAStatus : int {
    TGA_OK = 0,
    TGA_ERROR_SHORT_DATA = 2,    // pixel data (plain or run-length) ending before the last pixel
    TGA_ERROR_COLOR_MAPPED = 3,  // colour-mapped images are not read
    TGA_ERROR_HEADER = 4,        // header unreadable or refused, or memory exhausted
    TGA_ERROR_UNSUPPORTED = 5,   // image type or pixel depth not supported
};

struct TGAImage {
    int status;
    unsigned char type;        // 2 true colour, 3 grey, 10 run-length true colour
    unsigned char pixelDepth;  // bits per pixel: 8, 16, 24 or 32
    uint16_t width;
    uint16_t height;
    unsigned char* imageData;  // width x height x pixelDepth / 8 bytes, owned
    int topDown;               // 1 while the rows are in the file's top-first order
};

constexpr size_t kTGAHeaderSize = 18;

// Reads type, size, depth and the top-down flag (descriptor bit 5) from the
// 18-byte header; false when the bytes end before a field it needs.
bool readTGAHeader(const unsigned char* buffer, size_t length, TGAImage* info);

// Copies the pixels of a plain (type 2 or 3) image into info->imageData,
// which holds width x height x depth / 8 bytes, swapping blue and red of 24-
// and 32-bit pixels. The pixels follow the header and the image-ID field.
// False when the bytes are too short for the image.
bool readTGAImageData(const unsigned char* buffer, size_t length, TGAImage* info);

// Reverses the row order and clears the top-down flag; when no temporary row
// can be had nothing changes and the status becomes TGA_ERROR_HEADER.
void flipTGAImage(TGAImage* info);

// A new record whose status tells the outcome; null only for null bytes (or
// when not even the record can be allocated). Run-length data that ends
// before the last pixel is refused like short plain data: status
// TGA_ERROR_SHORT_DATA, a log line and no pixels.
TGAImage* loadTGAFromBuffer(const unsigned char* buffer, size_t length);

// The record of the file read through the file utilities; null when the
// file is missing or empty.
TGAImage* loadTGAFile(const std::string& fileName);

// Releases the pixels and the record; does nothing for null.
void tgaFree(TGAImage* info);

}  // namespace lark
