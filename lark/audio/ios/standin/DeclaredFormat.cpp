#include "lark/audio/ios/standin/DeclaredFormat.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace lark {
namespace standin {

namespace {

// The first bytes of one chunk and its whole length; false when the file
// has no such chunk.
struct ChunkStart {
    unsigned char bytes[32] = {};
    uint32_t length = 0;
};

bool readChunkStart(SNDFILE* file, const char* id, ChunkStart& chunk) {
    SF_CHUNK_INFO wanted;
    std::memset(&wanted, 0, sizeof(wanted));
    std::strncpy(wanted.id, id, sizeof(wanted.id) - 1);
    wanted.id_size = static_cast<unsigned>(std::strlen(id));
    SF_CHUNK_ITERATOR* iterator = sf_get_chunk_iterator(file, &wanted);
    if (iterator == nullptr) return false;
    SF_CHUNK_INFO found;
    std::memset(&found, 0, sizeof(found));
    if (sf_get_chunk_size(iterator, &found) != SF_ERR_NO_ERROR) return false;
    chunk.length = found.datalen;
    // libsndfile copies at most datalen bytes, whatever the chunk claims.
    found.data = chunk.bytes;
    found.datalen = sizeof(chunk.bytes);
    return sf_get_chunk_data(iterator, &found) == SF_ERR_NO_ERROR;
}

uint32_t read16(const unsigned char* at, bool bigEndian) {
    return bigEndian ? (uint32_t{at[0]} << 8) | at[1] : (uint32_t{at[1]} << 8) | at[0];
}

// An IEEE 754 80-bit extended number (big-endian), as AIFF stores its rate.
double extendedToDouble(const unsigned char* at) {
    const int exponent = ((at[0] & 0x7F) << 8) | at[1];
    uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i) mantissa = (mantissa << 8) | at[i];
    const double magnitude = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return (at[0] & 0x80) != 0 ? -magnitude : magnitude;
}

// Only 8-bit data can hold samples the header says are narrower: wider
// integer, compressed and float data decode whatever width it gives.
bool eightBitPcm(const SF_INFO& info) {
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8;
}

}  // namespace

DeclaredFormat declaredFormatOf(SNDFILE* file, const SF_INFO& info) {
    DeclaredFormat declared;
    declared.sampleRate = info.samplerate;
    if (file == nullptr) return declared;
    ChunkStart chunk;
    const bool widthMatters = eightBitPcm(info);
    switch (info.format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
            // Format tag, channels, rate, byte rate, block align, bits.
            if (widthMatters && readChunkStart(file, "fmt ", chunk) && chunk.length >= 16) {
                const bool bigEndian = (info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG;
                declared.bitsPerSample = static_cast<int>(read16(chunk.bytes + 14, bigEndian));
            }
            break;
        case SF_FORMAT_AIFF:
            // Channels, frames, sample size, then the rate.
            if (readChunkStart(file, "COMM", chunk) && chunk.length >= 18) {
                if (widthMatters) declared.bitsPerSample = static_cast<int>(read16(chunk.bytes + 6, true));
                const double stated = extendedToDouble(chunk.bytes + 8);
                if (info.samplerate == 1 && !(stated >= 1.0)) declared.sampleRate = stated;
            }
            break;
        default:
            break;
    }
    return declared;
}

}  // namespace standin
}  // namespace lark
