// base64Decode: any text decodes without reading or writing outside its
// blocks and gives at most three bytes for every four characters; and the
// input's bytes, encoded here with line breaks, decode back to themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/Base64.h"

namespace lark {
namespace fuzz {
namespace {

// RFC 4648 with padding, a line feed after every 76 characters.
std::string encode(const Bytes& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (n > 1) group |= uint32_t(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += n > 2 ? kAlphabet[group & 63] : '=';
        if (text.size() % 77 == 76) text += '\n';
    }
    return text;
}

}  // namespace

void fuzzBase64(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const Bytes text = input.rest();
    unsigned char* out = nullptr;
    const size_t length = base64Decode(text.data(), text.size(), &out);
    fuzzCheck(length / 3 <= text.size() / 4, "Base64", "at most three bytes for four characters");
    if (length > 0) fuzzCheck(out != nullptr, "Base64", "decoded bytes come in a block");
    touch(out, length);
    std::free(out);

    const std::string encoded = encode(text);
    unsigned char* decoded = nullptr;
    const size_t decodedLength =
        base64Decode(reinterpret_cast<const unsigned char*>(encoded.data()), encoded.size(), &decoded);
    fuzzCheck(decodedLength == text.size(), "Base64", "encoded bytes decode to as many bytes");
    fuzzCheck(decodedLength == 0 || (decoded != nullptr && Bytes(decoded, decoded + decodedLength) == text),
              "Base64", "encoded bytes decode back to themselves");
    std::free(decoded);
}

}  // namespace fuzz
}  // namespace lark
