// An exactly sized heap copy of some bytes, so that AddressSanitizer catches
// a decoder reading even one byte past the end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

namespace lark {
namespace test {

inline std::unique_ptr<unsigned char[]> exactCopy(const unsigned char* bytes, size_t size) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size > 0 ? size : 1]);
    if (size > 0) {
        std::copy(bytes, bytes + size, copy.get());
    }
    return copy;
}

}  // namespace test
}  // namespace lark
