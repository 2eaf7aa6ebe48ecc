/*
 * Opens a sound file through libsndfile, checks what its header claims, and decodes it chunk by
 * chunk into one byte block labelled with an OpenAL format and rate. The extension picks one of
 * two readers, and each runs the same two steps in order: openChecked, then decodeInto, which
 * relies on the channel count openChecked has passed. The SoundFile is a local of the reader, so
 * the handle is closed on each way out. Sizes are only asked about at SoundMemory; no bytes are
 * reserved there.
 */
#include "lark/audio/ios/SoundDataReader.h"

#include <sndfile.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "lark/audio/ios/AudioLog.h"
#include "lark/audio/ios/SoundMemory.h"
#include "lark/audio/ios/standin/DeclaredFormat.h"
#include "lark/audio/ios/standin/SixteenBitReads.h"
#include "lark/base/PrintableName.h"

namespace lark {

namespace {

// Both ends are allowed; openChecked compares them with the rate as a double, so a stated 0.5 Hz
// is refused.
constexpr int kMinRate = 1;
constexpr int kMaxRate = 384000;
constexpr sf_count_t kChunkFrames = 4096;

// Owns the libsndfile handle for one read. Copying is deleted because two owners would close the
// same handle twice.
class SoundFile {
public:
    explicit SoundFile(const std::string& path) {
        // libsndfile wants the format field zero when a file is opened for reading, so the
        // clearing has to come before sf_open.
        std::memset(&info, 0, sizeof(info));
        handle = sf_open(path.c_str(), SFM_READ, &info);
    }
    ~SoundFile() {
        if (handle != nullptr) {
            sf_close(handle);
        }
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    SNDFILE* handle = nullptr;
    SF_INFO info;
};

// Bits per sample of a linear PCM subtype; 0 for anything else.
int linearPcmBits(int subtype) {
    // Float and double report their width too, so a float wave file gets past the "not linear PCM"
    // test and is refused by the 8-or-16 test instead.
    switch (subtype) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 8;
        case SF_FORMAT_PCM_16:
            return 16;
        case SF_FORMAT_PCM_24:
            return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 32;
        case SF_FORMAT_DOUBLE:
            return 64;
        default:
            return 0;
    }
}

bool openChecked(SoundFile& file, const std::string& path, const char* reader) {
    if (file.handle == nullptr) {
        // With no handle to ask, sf_strerror(nullptr) gives the reason the last open failed.
        LARK_SOUND_LOG("E", "SoundDataReader", "%s: cannot open %s: %s", reader, path.c_str(),
                       sf_strerror(nullptr));
        return false;
    }
    const SF_INFO& info = file.info;
    if (info.channels < 1 || info.channels > 2) {
        LARK_SOUND_LOG("E", "SoundDataReader", "%s: %s has %d channels (1 or 2 play)", reader, path.c_str(),
                       info.channels);
        return false;
    }
    // The header's own values: libsndfile reads an AIFF rate of 0 as 1 Hz
    // and 7-bit samples as 8-bit ones.
    const standin::DeclaredFormat declared = standin::declaredFormatOf(file.handle, info);
    // Written as a negated range test so that a rate that is not a number fails it as well.
    if (!(declared.sampleRate >= kMinRate && declared.sampleRate <= kMaxRate)) {
        LARK_SOUND_LOG("E", "SoundDataReader", "%s: %s has a sample rate of %.10g Hz", reader, path.c_str(),
                       declared.sampleRate);
        return false;
    }
    if (declared.narrowerThanAByte()) {
        LARK_SOUND_LOG("E", "SoundDataReader", "%s: %s has %d-bit samples (8 bits or more play)", reader,
                       path.c_str(), declared.bitsPerSample);
        return false;
    }
    return true;
}

// Decodes up to the frames the header declares straight into the block
// handed to OpenAL, `bytesPerSample` (1 or 2) bytes a sample, 8-bit samples
// as OpenAL's unsigned ones. The header's size is judged against the sound
// memory limits before anything is decoded or allocated; the block's room is
// only reserved (pages are touched as samples arrive), so a header that
// claims more than the file holds costs what the file holds. False when
// nothing was read or the size is refused.
bool decodeInto(SoundFile& file, const std::string& path, int bytesPerSample,
                std::vector<unsigned char>& bytes) {
    const int channels = file.info.channels;
    const int64_t frameBytes = int64_t{bytesPerSample} * channels;
    // The division rounds down, so a block fits the int that size() returns: 16-bit stereo has 4
    // bytes a frame and may have 536870911 frames. The products below then cannot overflow, and a
    // negative count never reaches the unsigned cast.
    const int64_t maxFrames = INT_MAX / frameBytes;
    if (file.info.frames > maxFrames || file.info.frames < 0) {
        LARK_SOUND_LOG("E", "SoundDataReader", "%s declares %lld frames, more than one buffer holds",
                       printableName(path).c_str(), static_cast<long long>(file.info.frames));
        return false;
    }
    const sf_count_t declared = file.info.frames;
    if (!SoundMemory::admits(static_cast<uint64_t>(declared * frameBytes), path)) {
        return false;
    }
    bytes.clear();
    // The chunks together never pass this size, so the resizes in the loop do not move the block.
    bytes.reserve(static_cast<size_t>(declared * frameBytes));
    const bool floatSamples = standin::holdsFloatSamples(file.info.format);
    std::vector<short> narrow;
    sf_count_t framesRead = 0;
    while (framesRead < declared) {
        // The last chunk is cut to what is left: 10000 declared frames are asked for as 4096, 4096
        // and 1808.
        const sf_count_t want = std::min(kChunkFrames, declared - framesRead);
        const size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(want * frameBytes));
        // 16-bit samples are decoded in place. One-byte samples go through `narrow` first, since
        // the read delivers shorts, twice the room the block has for them.
        short* samples = reinterpret_cast<short*>(bytes.data() + at);
        if (bytesPerSample == 1) {
            narrow.resize(static_cast<size_t>(want * channels));
            samples = narrow.data();
        }
        const sf_count_t got = standin::readFramesAs16Bit(file.handle, floatSamples, channels, samples, want);
        if (got <= 0) {
            // Takes back the room added for this chunk, so the block ends at the last sample read.
            bytes.resize(at);
            break;
        }
        if (bytesPerSample == 1) {
            // OpenAL's 8-bit samples are unsigned.
            std::transform(narrow.begin(), narrow.begin() + got * channels,
                           bytes.begin() + static_cast<long>(at),
                           [](short s) { return static_cast<unsigned char>((s >> 8) + 128); });
        }
        // A short read does not end the loop. The block is trimmed to what arrived, so the next
        // chunk follows without a gap.
        bytes.resize(at + static_cast<size_t>(got * frameBytes));
        framesRead += got;
    }
    // A header that declares 0 frames ends here too, as the loop never runs.
    if (framesRead == 0) {
        LARK_SOUND_LOG("E", "SoundDataReader", "%s holds no audio", printableName(path).c_str());
        return false;
    }
    if (framesRead < declared) {
        LARK_SOUND_LOG("W", "SoundDataReader", "%s ends after %lld of %lld frames",
                       printableName(path).c_str(), static_cast<long long>(framesRead),
                       static_cast<long long>(declared));
        // What the file did not hold is not kept.
        bytes.shrink_to_fit();
    }
    return true;
}

std::string extensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "/snd.d/beep" has no extension, while
    // "/snd.d/beep.wav" gives "wav".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    return path.substr(dot + 1);
}

}  // namespace

std::optional<OpenALAudioData> readAudioDataForOpenAL(const std::string& path) {
    const std::string extension = extensionOf(path);
    // The choice is final: a file the wave reader refuses is not tried again with the converting
    // one.
    if (!extension.empty() && strcasecmp(extension.c_str(), "wav") != 0) {
        return readConvertedAudioData(path);
    }
    return readWaveAudioData(path);
}

std::optional<OpenALAudioData> readWaveAudioData(const std::string& path) {
    SoundFile file(path);
    if (!openChecked(file, path, "readWaveAudioData")) {
        return std::nullopt;
    }
    // libsndfile recognises a file by its contents, so the checks from here on judge the format
    // found, not the extension.
    const int bits = linearPcmBits(file.info.format & SF_FORMAT_SUBMASK);
    if (bits == 0) {
        LARK_SOUND_LOG("E", "SoundDataReader", "readWaveAudioData: %s is not linear PCM", path.c_str());
        return std::nullopt;
    }
    // The swap query compares the file with this machine, so on a little-endian one it reports
    // big-endian data. The other two tests go by the format word, and an AIFF is refused whatever
    // its byte order.
    const bool bigEndian = sf_command(file.handle, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE ||
                           (file.info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG ||
                           (file.info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
    if (bigEndian) {
        LARK_SOUND_LOG("E", "SoundDataReader", "readWaveAudioData: %s is big-endian", path.c_str());
        return std::nullopt;
    }
    // Past this test bits / 8 is 1 or 2, the only sample sizes decodeInto handles.
    if (bits != 8 && bits != 16) {
        LARK_SOUND_LOG("E", "SoundDataReader", "readWaveAudioData: %s has %d bits per sample (8 or 16 play)",
                       path.c_str(), bits);
        return std::nullopt;
    }
    OpenALAudioData data;
    if (!decodeInto(file, path, bits / 8, data.bytes)) {
        return std::nullopt;
    }
    const bool mono = file.info.channels == 1;
    if (bits == 8) {
        data.format = mono ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    } else {
        data.format = mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    }
    data.frequency = file.info.samplerate;
    return data;
}

std::optional<OpenALAudioData> readConvertedAudioData(const std::string& path) {
    SoundFile file(path);
    if (!openChecked(file, path, "readConvertedAudioData")) {
        return std::nullopt;
    }
    OpenALAudioData data;
    // Two bytes a sample whatever the source width, so the limits judge the converted size: one
    // second of 44100 Hz stereo counts as 176400 bytes, even from 8-bit samples.
    if (!decodeInto(file, path, 2, data.bytes)) {
        return std::nullopt;
    }
    data.format = file.info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    data.frequency = file.info.samplerate;
    return data;
}

}  // namespace lark
