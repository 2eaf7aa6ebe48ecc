// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF): texts from services become platform strings,
// and bytes that are not UTF-8 make none.
#pragma once

#include <cstddef>
#include <string>

namespace pelu {

bool isWellFormedUtf8(const char* bytes, std::size_t length);

inline bool isWellFormedUtf8(const std::string& text) {
    return isWellFormedUtf8(text.data(), text.size());
}

}  // namespace pelu
