// Reads a fuzzer's input as the parameters and payload of one call: a few
// leading bytes choose sizes, flags and variants, the rest is the payload.
//
// Past the end every read gives 0, so any input is a valid call; the fuzzer
// learns the layout from the seeds and from coverage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lark {
namespace fuzz {

using Bytes = std::vector<unsigned char>;

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : _data(data), _size(size) {}

    uint8_t byte() { return _at < _size ? _data[_at++] : 0; }
    // Little-endian.
    uint16_t u16() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }
    uint32_t u32() {
        const uint32_t low = u16();
        return low | (uint32_t(u16()) << 16);
    }
    bool flag() { return (byte() & 1) != 0; }

    // Up to `count` bytes (fewer at the end), as a block of exactly that
    // size so that the sanitizers see any read past it.
    Bytes take(size_t count) {
        const size_t n = count < remaining() ? count : remaining();
        Bytes out(_data + _at, _data + _at + n);
        _at += n;
        return out;
    }
    std::string takeText(size_t count) {
        const Bytes bytes = take(count);
        return std::string(bytes.begin(), bytes.end());
    }
    // Bytes up to (not including) the next `stop` byte, which is consumed.
    std::string takeUntil(uint8_t stop) {
        std::string out;
        while (_at < _size && _data[_at] != stop) out.push_back(static_cast<char>(_data[_at++]));
        if (_at < _size) ++_at;
        return out;
    }
    Bytes rest() { return take(remaining()); }

    size_t remaining() const { return _size - _at; }
    // The unread bytes in place: the fuzzer's own exact-size block.
    const uint8_t* restInPlace() const { return _data + _at; }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _at = 0;
};

}  // namespace fuzz
}  // namespace lark
