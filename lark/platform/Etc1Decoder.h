// ETC1 software decoding and the PKM header test.
//
// Used when the GPU cannot take ETC1 data (PKM files, PVR version 3 files)
// and by the image recogniser. Pure functions over caller-owned memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lark {

constexpr size_t kEtc1PkmHeaderSize = 16;
constexpr size_t kEtc1EncodedBlockSize = 8;  // one 4 x 4 block

// True when the 16 header bytes start with "PKM 10", declare format 0 and
// encoded sizes of at least the image size and less than 4 pixels more.
// The caller guarantees 16 readable bytes.
bool etc1PkmIsValid(const unsigned char* header);

// Image width and height from a PKM header (big-endian 16-bit).
uint32_t etc1PkmGetWidth(const unsigned char* header);
uint32_t etc1PkmGetHeight(const unsigned char* header);

// Decodes width x height pixels from `inLength` bytes of blocks into `out`,
// row y starting at out + y * stride. pixelSize 3 writes R, G, B; pixelSize 2
// writes little-endian RGB565. The caller provides stride x height bytes.
// Returns 0 on success; -1 for a pixel size other than 2 or 3, a stride
// shorter than a row, or input shorter than the image's blocks (nothing is
// written then). A width or height of 0 decodes nothing and succeeds.
int etc1DecodeImage(const unsigned char* in, size_t inLength, unsigned char* out, uint32_t width,
                    uint32_t height, uint32_t pixelSize, uint32_t stride);

}  // namespace lark
