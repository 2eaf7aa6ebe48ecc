/*
 * Reads big-endian numbers, varints, strings and colours from a byte buffer by moving a cursor
 * towards its end. Reading past the end gives zero or null and sets `overrun`, which only init
 * clears, so a caller can read a whole group and check once. The buffer is borrowed and must
 * outlive the reads.
 */
#include "lark/skeleton/BinaryInput.h"

#include <cstring>

#include "lark/skeleton/Memory.h"

namespace skel {

void skBinaryInput_init(skBinaryInput* self, const unsigned char* bytes, int length) {
    self->cursor = bytes;
    // Null or a length of zero or less gives an empty input, whose first read sets `overrun`.
    self->end = bytes != nullptr && length > 0 ? bytes + length : bytes;
    self->overrun = 0;
}

int64_t skBinaryInput_remaining(const skBinaryInput* self) {
    return self->end - self->cursor;
}

bool skBinaryInput_hasRoom(skBinaryInput* self, int64_t count, int64_t minBytes) {
    // Divides instead of multiplying, so a huge count cannot overflow: with 10 bytes left and 4
    // per item, 10 / 4 = 2 and a count of 3 is refused. The cursor stays where it is.
    if (count < 0 || (minBytes > 0 && count > skBinaryInput_remaining(self) / minBytes)) {
        self->overrun = 1;
        return false;
    }
    return true;
}

void skBinaryInput_skip(skBinaryInput* self, int64_t count) {
    if (count < 0 || count > skBinaryInput_remaining(self)) {
        self->overrun = 1;
        // Moved to the end so that later reads fail too, instead of going on from a wrong place.
        self->cursor = self->end;
        return;
    }
    self->cursor += count;
}

unsigned char skBinaryInput_readByte(skBinaryInput* self) {
    if (self->cursor >= self->end) {
        self->overrun = 1;
        return 0;
    }
    return *self->cursor++;
}

signed char skBinaryInput_readSByte(skBinaryInput* self) {
    return static_cast<signed char>(skBinaryInput_readByte(self));
}

int skBinaryInput_readBoolean(skBinaryInput* self) {
    return skBinaryInput_readByte(self) != 0 ? 1 : 0;
}

int skBinaryInput_readShort(skBinaryInput* self) {
    // Read in its own statement because the operands of `|` have no fixed order. Bytes 12 34 (hex)
    // give 0x1234; the result is never negative.
    const int high = skBinaryInput_readByte(self);
    return (high << 8) | skBinaryInput_readByte(self);
}

float skBinaryInput_readFloat(skBinaryInput* self) {
    // One check for the four bytes: floats are most of a file.
    if (self->end - self->cursor < 4) {
        self->overrun = 1;
        self->cursor = self->end;
        return 0;
    }
    const unsigned char* bytes = self->cursor;
    self->cursor += 4;
    // The first byte is the highest: 3F 80 00 00 (hex) gives 1.0.
    const uint32_t bits = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                          (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
    float value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

int skBinaryInput_readVarint(skBinaryInput* self, int optimizePositive) {
    uint32_t value = 0;
    // Seven bits per byte, lowest first, with the top bit saying that more follow: AC 02 (hex) is
    // 44 + (2 << 7) = 300. Past the end a zero byte comes back, which ends the loop.
    for (int shift = 0; shift < 28; shift += 7) {
        const uint32_t b = skBinaryInput_readByte(self);
        value |= (b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            break;
        }
        if (shift == 21) {
            // Bits beyond 32 fall off.
            value |= uint32_t(skBinaryInput_readByte(self)) << 28;
        }
    }
    if (!optimizePositive) {
        // Undoes zigzag coding, where small negatives stay short: 0, 1, 2, 3 become 0, -1, 1, -2.
        value = (value >> 1) ^ (0u - (value & 1));
    }
    return static_cast<int>(value);
}

char* skBinaryInput_readString(skBinaryInput* self) {
    // Stored as the byte count plus one: 0 is null, 1 an empty string, 6 five bytes of text.
    const uint32_t length = static_cast<uint32_t>(skBinaryInput_readVarint(self, 1));
    if (length == 0) {
        return nullptr;
    }
    // Checked before copying, in 64 bits, so a damaged length cannot read past the buffer.
    if (int64_t(length) - 1 > skBinaryInput_remaining(self)) {
        self->overrun = 1;
        self->cursor = self->end;
        return nullptr;
    }
    char* text = skCopyTextRange(reinterpret_cast<const char*>(self->cursor), length - 1);
    self->cursor += length - 1;
    return text;
}

// Four bytes in the order r, g, b, a, each scaled to 0..1: 51 gives 0.2 and 255 gives 1.
void skBinaryInput_readColor(skBinaryInput* self, float* r, float* g, float* b, float* a) {
    *r = float(skBinaryInput_readByte(self)) / 255.0f;
    *g = float(skBinaryInput_readByte(self)) / 255.0f;
    *b = float(skBinaryInput_readByte(self)) / 255.0f;
    *a = float(skBinaryInput_readByte(self)) / 255.0f;
}

}  // namespace skel
