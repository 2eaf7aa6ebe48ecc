/*
 * Reverses image rows in place by swapping the outermost pair and moving inward, so the middle row
 * of an odd count stays put.
 */
#include "lark/base/PixelRows.h"

#include <algorithm>
#include <cstring>

namespace lark {

void flipRowsInPlace(unsigned char* pixels, size_t rowBytes, size_t rows) {
    // With zero rows, rows - 1 below would wrap to a huge index.
    if (pixels == nullptr || rows < 2) {
        return;
    }
    // Rows are swapped a piece at a time through the stack.
    unsigned char piece[1024];
    for (size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        unsigned char* upper = pixels + top * rowBytes;
        unsigned char* lower = pixels + bottom * rowBytes;
        for (size_t done = 0; done < rowBytes; done += sizeof(piece)) {
            // A 2500-byte row moves as pieces of 1024, 1024 and 452 bytes.
            const size_t length = std::min(sizeof(piece), rowBytes - done);
            std::memcpy(piece, upper + done, length);
            std::memcpy(upper + done, lower + done, length);
            std::memcpy(lower + done, piece, length);
        }
    }
}

}  // namespace lark
