// Turns a sound file into 16-bit PCM frames for the OpenAL engine, through
// the platform's audio-file service. One thread uses a decoder at a time;
// it lives for one decoding run.
//
// The file's values are untrusted: more than two channels, no channels,
// sample rates outside 1..kMaxSampleRate (as the header states them, so a
// rate of 0 too), samples narrower than a byte and lengths of 0 or of 2^32
// frames and more are refused with a log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lark {
namespace experimental {

namespace standin {
class ExtAudioFile;
}

class AudioDecoder {
public:
    // A frame count or frame index that is refused.
    static constexpr uint32_t INVALID_FRAME_INDEX = 0xFFFFFFFF;
    // The highest sample rate accepted (a 0.1 s buffer must stay small).
    static constexpr uint32_t kMaxSampleRate = 384000;

    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    bool openFile(const char* path);
    // The same checks over a file's bytes held in memory (kept alive by the
    // caller until closeFile): tests and fuzzing read through it.
    bool openBytes(const void* bytes, size_t size);
    // Frames read, 0 on any failure and at the end.
    uint32_t readFrames(uint32_t framesToRead, char* pcmBuf);
    // Reads until framesToRead frames came or a read gave 0; zero-fills the
    // rest of the requested range. The frames read.
    uint32_t readFramesPadded(uint32_t framesToRead, char* pcmBuf);
    bool seek(uint32_t frameOffset);
    void closeFile();
    bool isOpened() const { return _isOpened; }

    uint32_t totalFrameCount() const { return _totalFrames; }
    uint32_t frameBytes() const { return _bytesPerFrame; }
    uint32_t sampleRate() const { return _sampleRate; }
    uint32_t channelCount() const { return _channelCount; }

private:
    // Checks what the service opened (null: the open failed with openStatus).
    bool adopt(std::unique_ptr<standin::ExtAudioFile> file, int32_t openStatus, const char* name);

    bool _isOpened = false;
    std::unique_ptr<standin::ExtAudioFile> _file;
    uint32_t _totalFrames = 0;
    uint32_t _bytesPerFrame = 0;
    uint32_t _sampleRate = 0;
    uint32_t _channelCount = 0;
};

}  // namespace experimental
}  // namespace lark
