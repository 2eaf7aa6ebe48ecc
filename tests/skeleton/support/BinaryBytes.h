// Bytes of binary skeleton files laid out by hand in tests: big-endian
// floats and shorts, varints, texts as length + 1. Kept apart from the
// Python writer of the fixtures, so that the two cannot share a misreading.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace lark {
namespace test {

class BinaryBytes {
public:
    BinaryBytes& bytes(std::initializer_list<int> values) {
        for (int value : values) _bytes.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    BinaryBytes& byte(int value) { return bytes({value}); }
    BinaryBytes& boolean(bool value) { return byte(value ? 1 : 0); }
    BinaryBytes& varint(uint32_t value) {
        while (value >= 0x80) {
            byte(int((value & 0x7F) | 0x80));
            value >>= 7;
        }
        return byte(int(value));
    }
    BinaryBytes& signedVarint(int32_t value) {
        return varint((uint32_t(value) << 1) ^ uint32_t(value >> 31));
    }
    BinaryBytes& floats(std::initializer_list<float> values) {
        for (float value : values) {
            uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof(bits));
            bytes({int(bits >> 24), int((bits >> 16) & 0xFF), int((bits >> 8) & 0xFF), int(bits & 0xFF)});
        }
        return *this;
    }
    BinaryBytes& shorts(std::initializer_list<int> values) {
        for (int value : values) bytes({(value >> 8) & 0xFF, value & 0xFF});
        return *this;
    }
    BinaryBytes& string(const char* text) {
        if (text == nullptr) return byte(0);
        varint(uint32_t(std::strlen(text) + 1));
        for (const char* c = text; *c != '\0'; ++c) byte(*c);
        return *this;
    }
    BinaryBytes& append(const BinaryBytes& other) {
        _bytes.insert(_bytes.end(), other._bytes.begin(), other._bytes.end());
        return *this;
    }
    const std::vector<unsigned char>& data() const { return _bytes; }

private:
    std::vector<unsigned char> _bytes;
};

}  // namespace test
}  // namespace lark
