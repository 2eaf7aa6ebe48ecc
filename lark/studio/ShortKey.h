// Keys of editor descriptions ("width", "bgColorR", "backGroundImageData")
// as the readers' lookup tables hash and compare them: by their first and
// last eight bytes and their length, read once. That covers every byte of a
// key of up to sixteen, so most comparisons need no call to memcmp, and a
// hash costs the same for any key; longer keys that differ only in the
// middle share a hash and are told apart by comparing whole texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace larkstudio {

class ShortKey {
public:
    ShortKey(const char* text, size_t length) : _text(text), _length(length) {
        if (length >= 8) {
            std::memcpy(&_head, text, 8);
            std::memcpy(&_tail, text + length - 8, 8);
        } else if (length >= 4) {
            uint32_t first = 0, last = 0;
            std::memcpy(&first, text, 4);
            std::memcpy(&last, text + length - 4, 4);
            _head = first;
            _tail = last;
        } else if (length > 0) {
            _head = uint64_t(uint8_t(text[0])) | uint64_t(uint8_t(text[length / 2])) << 8 |
                    uint64_t(uint8_t(text[length - 1])) << 16;
        }
    }

    size_t length() const { return _length; }

    uint32_t hash() const {
        // The high half of a product depends on every bit of its factor.
        const uint64_t mixed = _head * 0x9E3779B97F4A7C15ull ^ (_tail + _length) * 0xC2B2AE3D27D4EB4Full;
        return uint32_t(mixed >> 32) ^ uint32_t(mixed);
    }

    // Whether `length` bytes at `text` are this key's.
    bool matches(const char* text, size_t length) const {
        if (length != _length) {
            return false;
        }
        const ShortKey other(text, length);
        if (other._head != _head || other._tail != _tail) {
            return false;
        }
        return length <= 16 || std::memcmp(text + 8, _text + 8, length - 16) == 0;
    }

private:
    const char* _text;
    size_t _length;
    uint64_t _head = 0;
    uint64_t _tail = 0;
};

}  // namespace larkstudio
