// The reading position over a binary skeleton file's bytes. Every read is
// checked against the end: past it a read gives 0 (or no text) and marks
// the input as overrun, which the reader turns into an error. Numbers are
// assembled byte by byte, big-endian, whatever the machine's byte order.
#pragma once

#include <cstdint>

namespace skel {

struct skBinaryInput {
    const unsigned char* cursor;
    const unsigned char* end;
    int overrun;  // a read went past the end
};

void skBinaryInput_init(skBinaryInput* self, const unsigned char* bytes, int length);
int64_t skBinaryInput_remaining(const skBinaryInput* self);
// count records of at least minBytes each can still be in the input; a
// negative count never can. Marks the input as overrun when not.
bool skBinaryInput_hasRoom(skBinaryInput* self, int64_t count, int64_t minBytes);

// Passes over count bytes.
void skBinaryInput_skip(skBinaryInput* self, int64_t count);
unsigned char skBinaryInput_readByte(skBinaryInput* self);
signed char skBinaryInput_readSByte(skBinaryInput* self);
// Any non-zero byte is true.
int skBinaryInput_readBoolean(skBinaryInput* self);
// Unsigned 16 bits.
int skBinaryInput_readShort(skBinaryInput* self);
float skBinaryInput_readFloat(skBinaryInput* self);
// 7 bits a byte, least significant first; a set top bit means another
// byte follows; the fifth byte gives all 8 bits at bit 28. With
// optimizePositive 0 the value is zig-zag decoded (0, -1, 1, -2, ...).
int skBinaryInput_readVarint(skBinaryInput* self, int optimizePositive);
// A varint n then n - 1 bytes of UTF-8: a new text (skMemory), or null for
// n = 0 and past the end.
char* skBinaryInput_readString(skBinaryInput* self);
// r, g, b, a bytes, each / 255.
void skBinaryInput_readColor(skBinaryInput* self, float* r, float* g, float* b, float* a);

}  // namespace skel
