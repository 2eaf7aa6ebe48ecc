// Rows of pixels read back from GL: GL hands rows bottom-up, images and
// windows take them top-down.
#pragma once

#include <cstddef>

namespace lark {

// Reverses the order of the rows rowBytes wide in place; no allocation, so
// per-frame read-backs can call it.
void flipRowsInPlace(unsigned char* pixels, size_t rowBytes, size_t rows);

}  // namespace lark
