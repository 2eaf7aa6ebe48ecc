/*
 * Builds two fixed WAV header layouts and finds the samples in an existing WAV file. Both writers
 * fill a zeroed buffer through the little-endian helpers and put it out in one write, so the byte
 * order does not depend on the host. The reader takes the file's size first, then steps from chunk
 * to chunk and accepts samples only after a matching format chunk. On success it leaves the file
 * at the first sample; after a failure the position is wherever the walk stopped.
 */
#include "app/ios/voice/WavHeader.h"

#include <sys/stat.h>

#include <cstring>

#include "lark/base/Log.h"

namespace pelu {

namespace {

void putLe16(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Low half first: 16000 (0x3E80) is stored as 80 3E 00 00.
void putLe32(unsigned char* at, uint32_t value) {
    putLe16(at, value & 0xFFFF);
    putLe16(at + 2, value >> 16);
}

uint32_t getLe16(const unsigned char* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8);
}

uint32_t getLe32(const unsigned char* at) {
    return getLe16(at) | (getLe16(at + 2) << 16);
}

// The file's size, or -1 when it cannot be told (a pipe).
int64_t wavFileSize(FILE* file) {
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

// A short read counts as a failure, whether the file ended or an error occurred.
bool readExactly(FILE* file, unsigned char* into, size_t size) {
    return fread(into, 1, size, file) == size;
}

}  // namespace

bool writeWavHeader(FILE* file, uint32_t frames) {
    // A frame decodes to 320 bytes, which is 160 samples of 2 bytes or 20 ms at 8000 Hz; 50 frames
    // give 16000 bytes.
    const uint32_t dataBytes = frames * 320u;
    unsigned char header[kVoiceWavHeaderSize] = {};
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out the file's first 8 bytes, so the header adds 48 - 8 = 40: 16000
    // data bytes give 16040.
    putLe32(header + 4, dataBytes + 40u);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLe32(header + 16, 20);
    putLe16(header + 20, 1);
    putLe16(header + 22, 1);
    putLe32(header + 24, kVoiceSampleRate);
    putLe32(header + 28, kVoiceSampleRate * 2);
    putLe16(header + 32, 2);
    putLe16(header + 34, 16);
    // 36..39 stay zero: the rest of the 20-byte format chunk.
    std::memcpy(header + 40, "data", 4);
    putLe32(header + 44, dataBytes);
    return fwrite(header, 1, sizeof header, file) == sizeof header;
}

bool writePcmWavHeader(FILE* file, uint16_t channels, uint32_t sampleRate, uint32_t dataBytes) {
    unsigned char header[kPcmWavHeaderSize] = {};
    std::memcpy(header, "RIFF", 4);
    putLe32(header + 4, dataBytes + 36u);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLe32(header + 16, 16);
    putLe16(header + 20, 1);
    putLe16(header + 22, channels);
    putLe32(header + 24, sampleRate);
    // Every channel's sample counts in a frame of the stream.
    putLe32(header + 28, sampleRate * 2u * channels);
    // The bytes of one sample across the channels: 4 for stereo, so at 16000 Hz the byte rate
    // above is 64000.
    putLe16(header + 32, 2u * channels);
    putLe16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    putLe32(header + 40, dataBytes);
    return fwrite(header, 1, sizeof header, file) == sizeof header;
}

bool skipWavHeader(FILE* file, uint64_t* dataBytes) {
    const int64_t fileSize = wavFileSize(file);
    unsigned char riff[12];
    if (fileSize < 0 || !readExactly(file, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        lark::log("#skipWavHeader: not a RIFF WAVE file");
        return false;
    }
    // Mirrors the file's offset, so every read and seek below has to advance it too; the bounds
    // checks rely on it.
    int64_t position = 12;
    bool formatSeen = false;
    while (position + 8 <= fileSize) {
        unsigned char chunk[8];
        if (!readExactly(file, chunk, sizeof chunk)) {
            break;
        }
        position += 8;
        // Kept in 64 bits so that a declared size near 0xFFFFFFFF cannot overflow when the pad
        // byte or the position is added.
        const int64_t size = getLe32(chunk + 4);
        // With 1000 bytes left in the file, a declared size of 600 gives 600, while 0 or 5000
        // gives 1000.
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!formatSeen) {
                lark::log("#skipWavHeader: samples before the format chunk");
                return false;
            }
            // Writers that stream leave 0 or 0xFFFFFFFF here: the file's end
            // then bounds the samples.
            const int64_t left = fileSize - position;
            *dataBytes = static_cast<uint64_t>(size == 0 || size > left ? left : size);
            return true;
        }
        // Chunks are padded to an even length: one of 5 bytes takes up 6.
        int64_t skip = size + (size & 1);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char format[16];
            if (size < 16 || !readExactly(file, format, sizeof format)) {
                lark::log("#skipWavHeader: format chunk of %lld bytes", static_cast<long long>(size));
                return false;
            }
            if (getLe16(format) != 1 || getLe16(format + 2) != 1 || getLe32(format + 4) != kVoiceSampleRate ||
                getLe16(format + 14) != 16) {
                lark::log(
                    "#skipWavHeader: not 16-bit mono 8000 Hz PCM (format %u, %u channels, %u Hz, %u bits)",
                    getLe16(format), getLe16(format + 2), getLe32(format + 4), getLe16(format + 14));
                return false;
            }
            formatSeen = true;
            // The 16 bytes just read are already behind the file position, so only the rest is
            // skipped: 4 bytes for a 20-byte chunk.
            position += 16;
            skip -= 16;
        }
        // Seeking past the end of a file can succeed, so the bound is checked before the seek.
        if (position + skip > fileSize || fseeko(file, static_cast<off_t>(skip), SEEK_CUR) != 0) {
            break;
        }
        position += skip;
    }
    lark::log("#skipWavHeader: no data chunk");
    return false;
}

}  // namespace pelu
