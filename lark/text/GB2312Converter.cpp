/*
 * Turns one UTF-16 unit at a time into a font code, asking iconv only for units from 256 up. The
 * first such unit opens the handle; a failed opening is remembered, so it is tried and logged once
 * per converter.
 */
#include "lark/text/GB2312Converter.h"

#include <iconv.h>

#include "lark/base/Log.h"

namespace lark {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

GB2312Converter::~GB2312Converter() {
    if (_handle != nullptr) {
        iconv_close(static_cast<iconv_t>(_handle));
    }
}

bool GB2312Converter::open() {
    if (_handle != nullptr) {
        return true;
    }
    if (_openFailed) {
        return false;
    }
    iconv_t handle = iconv_open("GBK//TRANSLIT", "UTF-16LE");
    if (handle == kNoConverter) {
        _openFailed = true;
        log("GB2312Converter: the UTF-16LE to GBK converter cannot be opened");
        return false;
    }
    _handle = handle;
    return true;
}

bool GB2312Converter::convert(char16_t unit, uint32_t& outCode) {
    outCode = 0;
    if (unit < 256) {
        outCode = unit;
        return true;
    }
    if (!open()) {
        return false;
    }
    // One unit at a time, so that a unit converting to one byte or failing
    // never shifts the codes of the units after it.
    char input[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char output[4] = {0, 0, 0, 0};
    char* in = input;
    char* out = output;
    size_t inLeft = sizeof(input);
    size_t outLeft = sizeof(output);
    auto handle = static_cast<iconv_t>(_handle);
    // Puts the converter back into its initial state, so nothing left from an earlier unit affects
    // this one.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    const size_t result = iconv(handle, &in, &inLeft, &out, &outLeft);
    // Two of the four output bytes must be used; a unit transliterated to a single ASCII byte is
    // refused.
    if (result == static_cast<size_t>(-1) || inLeft != 0 || sizeof(output) - outLeft != 2) {
        return false;
    }
    // U+4E00 gives the bytes D2 BB and so 0xD2BB. The unsigned casts keep bytes from 0x80 up from
    // being sign-extended.
    outCode = (static_cast<uint32_t>(static_cast<unsigned char>(output[0])) << 8) |
              static_cast<unsigned char>(output[1]);
    return true;
}

}  // namespace lark
