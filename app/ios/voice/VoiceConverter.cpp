/*
 * Converts voice messages between AMR, WAV and raw PCM a frame or a block at a time, so memory use
 * does not grow with the file. Each conversion writes through a ReplacingFile and commits last, so
 * an early return leaves the destination as it was. WAV output gets its header twice: a
 * placeholder to hold the space, then the real sizes once they are known. The AMR conversions
 * return a frame count, where 0 reads as failure, but the PCM one returns 0 for success and -1 for
 * failure.
 */
#include "app/ios/voice/VoiceConverter.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <cstring>
#include <memory>

#include "app/ios/voice/AmrFrameTable.h"
#include "app/ios/voice/ReplacingFile.h"
#include "app/ios/voice/WavHeader.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace pelu {

namespace {

constexpr size_t kVoiceStreamBuffer = 1 << 16;
// 160 samples of two bytes make 320 bytes.
constexpr int kPcmFrameBytes = kVoiceFrameSamples * 2;
// The most frames a WAV header's 32-bit sizes can describe.
constexpr uint32_t kMaxDecodedFrames = kMaxWavDataBytes / kPcmFrameBytes;

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches fclose.
struct VoiceFileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using VoiceFile = std::unique_ptr<FILE, VoiceFileCloser>;

VoiceFile openForReading(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file != nullptr) {
        setvbuf(file, nullptr, _IOFBF, kVoiceStreamBuffer);
    }
    return VoiceFile(file);
}

struct DecoderCloser {
    void operator()(void* state) const { Decoder_Interface_exit(state); }
};
struct EncoderCloser {
    void operator()(void* state) const { Encoder_Interface_exit(state); }
};

// The buffer holds one frame, so count must not exceed 160.
bool writeSamples(FILE* file, const int16_t* samples, int count) {
    unsigned char bytes[kPcmFrameBytes];
    for (int i = 0; i < count; ++i) {
        // Going through the unsigned type gives negative samples a defined bit pattern: -2 becomes
        // 0xFFFE and is written low byte first, as FE FF.
        const auto value = static_cast<uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<unsigned char>(value & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(value >> 8);
    }
    return fwrite(bytes, 1, static_cast<size_t>(count) * 2, file) == static_cast<size_t>(count) * 2;
}

bool decodeFrameInto(void* decoder, const uint8_t* frame, FILE* wav) {
    int16_t samples[kVoiceFrameSamples];
    Decoder_Interface_Decode(decoder, frame, samples, 0);
    return writeSamples(wav, samples, kVoiceFrameSamples);
}

}  // namespace

// Takes the first header byte as the pattern for the whole file. The buffer, which must hold 32
// bytes, is zeroed first, so a frame cut short is padded with zeros. At the end of the file the
// header counts as 0, whose frame size is 13, so the result is false but the size is still usable;
// only a reserved type gives size 0.
bool readFirstAmrFrame(FILE* file, uint8_t* frame, int* frameSize, uint8_t* headerByte) {
    std::memset(frame, 0, kAmrMaxFrameSize);
    const int first = getc_unlocked(file);
    *headerByte = first == EOF ? 0 : static_cast<uint8_t>(first);
    *frameSize = amrFrameSize(*headerByte);
    if (first == EOF || *frameSize == 0) {
        return false;
    }
    frame[0] = *headerByte;
    const auto rest = static_cast<size_t>(*frameSize - 1);
    return fread(frame + 1, 1, rest, file) == rest;
}

// Skips ahead to the next byte equal to the first frame's header byte, passing over whatever lies
// between. With 0x3C as that byte (type 7, 32 bytes), it then reads the 31 bytes that follow. A
// later frame cut short by the end of the file gives false and is dropped, unlike the first one.
bool readAmrFrame(FILE* file, uint8_t* frame, int frameSize, uint8_t headerByte) {
    int byte;
    while ((byte = getc_unlocked(file)) != EOF && byte != headerByte) {
    }
    if (byte == EOF) {
        return false;
    }
    frame[0] = headerByte;
    const auto rest = static_cast<size_t>(frameSize - 1);
    return fread(frame + 1, 1, rest, file) == rest;
}

int convertAmrToWav(const std::string& amrPath, const std::string& wavPath) {
    VoiceFile amr = openForReading(amrPath);
    char magic[kAmrMagicSize];
    if (!amr || fread(magic, 1, sizeof magic, amr.get()) != sizeof magic ||
        std::memcmp(magic, kAmrMagic, kAmrMagicSize) != 0) {
        lark::log("#convertAmrToWav: %s is not an AMR file", lark::printableName(amrPath).c_str());
        return 0;
    }
    uint8_t frame[kAmrMaxFrameSize];
    int frameSize = 0;
    uint8_t headerByte = 0;
    readFirstAmrFrame(amr.get(), frame, &frameSize, &headerByte);
    // The result of the read is not tested, because a short first frame is still decoded. Only a
    // reserved type stops here: header 0x4C, for example, has type 9 and size 0.
    if (frameSize == 0) {
        lark::log("#convertAmrToWav: %s starts with a reserved frame type %d",
                  lark::printableName(amrPath).c_str(), (headerByte >> 3) & 0xF);
        return 0;
    }
    ReplacingFile output(wavPath);
    FILE* wav = output.file();
    if (wav == nullptr) {
        lark::log("#convertAmrToWav: cannot write %s", lark::printableName(wavPath).c_str());
        return 0;
    }
    setvbuf(wav, nullptr, _IOFBF, kVoiceStreamBuffer);
    std::unique_ptr<void, DecoderCloser> decoder(Decoder_Interface_init());
    if (!decoder || !writeWavHeader(wav, 0)) {
        return 0;
    }
    // The first frame is decoded even when the file ends inside it: a file
    // of only the magic still plays as one frame of silence.
    bool written = decodeFrameInto(decoder.get(), frame, wav);
    uint32_t frames = 1;
    // The order of the tests matters: after a failed write or at the frame limit, no further input
    // is read.
    while (written && frames < kMaxDecodedFrames && readAmrFrame(amr.get(), frame, frameSize, headerByte)) {
        written = decodeFrameInto(decoder.get(), frame, wav);
        ++frames;
    }
    // The placeholder is overwritten in place, so both headers must have the same length. The
    // commit comes last because it closes the stream.
    if (!written || fseek(wav, 0, SEEK_SET) != 0 || !writeWavHeader(wav, frames) || !output.commit()) {
        lark::log("#convertAmrToWav: writing %s failed", lark::printableName(wavPath).c_str());
        return 0;
    }
    return static_cast<int>(frames);
}

// Accepts 16-bit mono only and returns 0 for other layouts without reading. A partial frame gives
// 0 too, so up to 319 trailing bytes are never returned as samples.
int readPcmFrame(int16_t* samples, FILE* file, int channels, int bits) {
    if (channels != 1 || bits != 16) {
        return 0;
    }
    unsigned char bytes[kPcmFrameBytes];
    if (fread(bytes, 1, sizeof bytes, file) != sizeof bytes) {
        return 0;
    }
    for (int i = 0; i < kVoiceFrameSamples; ++i) {
        // The low byte comes first: bytes 34 12 give 0x1234, and FE FF give 0xFFFE, which is -2.
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
    return kVoiceFrameSamples;
}

int convertWavToAmr(const std::string& wavPath, const std::string& amrPath, int channels, int bits) {
    VoiceFile wav = openForReading(wavPath);
    uint64_t dataBytes = 0;
    if (!wav || !skipWavHeader(wav.get(), &dataBytes)) {
        lark::log("#convertWavToAmr: cannot read %s", lark::printableName(wavPath).c_str());
        return 0;
    }
    ReplacingFile output(amrPath);
    FILE* amr = output.file();
    if (amr == nullptr || fwrite(kAmrMagic, 1, kAmrMagicSize, amr) != kAmrMagicSize) {
        lark::log("#convertWavToAmr: cannot write %s", lark::printableName(amrPath).c_str());
        return 0;
    }
    setvbuf(amr, nullptr, _IOFBF, kVoiceStreamBuffer);
    // The 0 turns discontinuous transmission off, so silence is coded in the speech mode as well.
    // The frames then share one header byte, which readAmrFrame depends on to find them.
    std::unique_ptr<void, EncoderCloser> encoder(Encoder_Interface_init(0));
    if (!encoder) {
        return 0;
    }
    int frames = 0;
    int16_t samples[kVoiceFrameSamples];
    bool written = true;
    // Samples after the data chunk (a trailing LIST chunk) are not speech.
    for (uint64_t left = dataBytes; written && left >= kPcmFrameBytes; left -= kPcmFrameBytes) {
        // The loop counts whole frames: 1000 data bytes give three frames of 320, and the last 40
        // bytes are not encoded. If the header claims more data than the file holds, the short
        // read ends the loop here and the frames encoded so far are kept.
        if (readPcmFrame(samples, wav.get(), channels, bits) == 0) {
            break;
        }
        // The encoder works in the frame it is given (though it takes it as
        // const): it gets this frame's own copy, never a buffer still read.
        uint8_t encoded[kAmrMaxFrameSize + 32];
        const int size = Encoder_Interface_Encode(encoder.get(), MR122, samples, encoded, 0);
        written = size > 0 && fwrite(encoded, 1, static_cast<size_t>(size), amr) == static_cast<size_t>(size);
        ++frames;
    }
    if (!written || !output.commit()) {
        lark::log("#convertWavToAmr: writing %s failed", lark::printableName(amrPath).c_str());
        return 0;
    }
    return frames;
}

// The sample bytes are copied unchanged, so the input must already be two-byte samples, low byte
// first.
int convertPcmToWav(const std::string& pcmPath, const std::string& wavPath, int channels, int sampleRate) {
    VoiceFile pcm = openForReading(pcmPath);
    if (!pcm) {
        printf("open pcm file %s error\n", pcmPath.c_str());
        return -1;
    }
    ReplacingFile output(wavPath);
    FILE* wav = output.file();
    // These range checks keep the later casts to 16 and 32 bits from changing the values.
    if (wav == nullptr || channels <= 0 || channels > 0xFFFF || sampleRate <= 0) {
        printf("create wav file error\n");
        return -1;
    }
    setvbuf(wav, nullptr, _IOFBF, kVoiceStreamBuffer);
    bool written =
        writePcmWavHeader(wav, static_cast<uint16_t>(channels), static_cast<uint32_t>(sampleRate), 0);
    uint64_t dataBytes = 0;
    unsigned char chunk[1 << 15];
    size_t carried = 0;
    size_t got;
    while (written && (got = fread(chunk + carried, 1, sizeof chunk - carried, pcm.get())) > 0) {
        const size_t total = carried + got;
        // Clearing the lowest bit leaves whole samples only: of 7 bytes on hand, 6 are written and
        // 1 is carried to the front of the next read. An odd byte at the end of the file is
        // dropped.
        size_t whole = total & ~static_cast<size_t>(1);
        if (dataBytes + whole > kMaxWavDataBytes) {
            whole = static_cast<size_t>(kMaxWavDataBytes - dataBytes) & ~static_cast<size_t>(1);
        }
        written = fwrite(chunk, 1, whole, wav) == whole;
        dataBytes += whole;
        // The total is even, so under an odd limit it can come no nearer than one below. The break
        // has to precede the carry, which moves a single byte and would lose the rest of a block
        // cut at the limit.
        if (dataBytes >= kMaxWavDataBytes - 1) {
            break;
        }
        carried = total - whole;
        if (carried > 0) {
            chunk[0] = chunk[whole];
        }
    }
    if (!written || fseek(wav, 0, SEEK_SET) != 0 ||
        !writePcmWavHeader(wav, static_cast<uint16_t>(channels), static_cast<uint32_t>(sampleRate),
                           static_cast<uint32_t>(dataBytes)) ||
        !output.commit()) {
        printf("create wav file error\n");
        return -1;
    }
    return 0;
}

bool VoiceConverter::ConvertAmrToWav(const std::string& amrPath, const std::string& wavPath) {
    return convertAmrToWav(amrPath, wavPath) != 0;
}

bool VoiceConverter::ConvertWavToAmr(const std::string& wavPath, const std::string& amrPath) {
    // One channel of 16 bits is the only layout readPcmFrame accepts, and the recorder settings
    // below ask for the same, so they have to change together.
    return convertWavToAmr(wavPath, amrPath, 1, 16) != 0;
}

std::map<std::string, std::string> VoiceConverter::GetAudioRecorderSettingDict() {
    return {{"AVSampleRateKey", "8000.0"},
            {"AVFormatIDKey", "kAudioFormatLinearPCM"},
            {"AVLinearPCMBitDepthKey", "16"},
            {"AVNumberOfChannelsKey", "1"}};
}

}  // namespace pelu
