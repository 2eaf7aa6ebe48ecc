// UTF-16 units to the two-byte codes of GB2312 fonts, through the system's
// character-set converter (iconv, UTF-16LE to GBK with transliteration).
// Opened on the first conversion and kept until the converter dies.
#pragma once

#include <cstdint>

namespace lark {

class GB2312Converter {
public:
    GB2312Converter() = default;
    ~GB2312Converter();
    GB2312Converter(const GB2312Converter&) = delete;
    GB2312Converter& operator=(const GB2312Converter&) = delete;

    // The font code of one unit: a unit below 256 is its own code; any other
    // is its two converted bytes, the first one high. False when the unit
    // does not convert to exactly two bytes (or the converter cannot be
    // opened); outCode is then 0.
    bool convert(char16_t unit, uint32_t& outCode);

private:
    bool open();

    void* _handle = nullptr;
    bool _openFailed = false;
};

}  // namespace lark
