#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "lark/base/PixelRows.h"

namespace {

// Every byte of row r is r plus its column, so a misplaced piece shows.
std::vector<unsigned char> numberedRows(size_t rowBytes, size_t rows) {
    std::vector<unsigned char> pixels(rowBytes * rows);
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < rowBytes; ++c) {
            pixels[r * rowBytes + c] = static_cast<unsigned char>(r * 7 + c);
        }
    }
    return pixels;
}

TEST(PixelRowsTest, ReversesTheRowsWhateverTheirCountAndWidth) {
    // Odd and even counts; rows narrower and wider than the swap's piece.
    const struct {
        size_t rowBytes;
        size_t rows;
    } cases[] = {{4, 1}, {4, 2}, {12, 3}, {4 * 300, 4}, {4 * 257, 5}};
    for (const auto& c : cases) {
        const std::vector<unsigned char> original = numberedRows(c.rowBytes, c.rows);
        std::vector<unsigned char> flipped = original;
        lark::flipRowsInPlace(flipped.data(), c.rowBytes, c.rows);
        for (size_t r = 0; r < c.rows; ++r) {
            const size_t from = (c.rows - 1 - r) * c.rowBytes;
            ASSERT_TRUE(std::equal(original.begin() + static_cast<std::ptrdiff_t>(from),
                                   original.begin() + static_cast<std::ptrdiff_t>(from + c.rowBytes),
                                   flipped.begin() + static_cast<std::ptrdiff_t>(r * c.rowBytes)))
                << c.rowBytes << " x " << c.rows << ", row " << r;
        }
    }
}

}  // namespace
