// The platform's audio-file service, stood in by libsndfile: opens a sound
// file (WAV, AIFF, FLAC, Ogg Vorbis, MP3) by path or from bytes in memory,
// tells its own data format and length, and reads it converted to the client
// format, 16-bit signed native-endian PCM, interleaved when stereo. Reads go
// on where the previous read or seek stopped and give 0 frames at the end;
// seeks take a frame index of the client format. Float data keeps its
// level; where libsndfile cannot seek (GSM 6.10 in WAV) a seek decodes from
// the start up to the frame. The rate and sample width told are the ones
// the header states.
//
// Every call answers with a status: kNoError (0) or a non-zero code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lark {
namespace experimental {
namespace standin {

// What the file holds, before conversion.
struct AudioFileFormat {
    double sampleRate = 0.0;
    uint32_t channelsPerFrame = 0;
    // 8, 16, 24, 32 for integer PCM, 32 or 64 for float; 0 for compressed.
    uint32_t bitsPerChannel = 0;
    bool linearPCM = false;
    bool floatingPoint = false;
    bool bigEndian = false;
};

// The only client format the service converts to: 16-bit signed integer,
// packed, native byte order, the file's own rate and channel count.
struct ClientFormat {
    double sampleRate = 0.0;
    uint32_t channelsPerFrame = 0;
};

class ExtAudioFile {
public:
    static constexpr int32_t kNoError = 0;
    // Not one of libsndfile's own error numbers (those are small positives).
    static constexpr int32_t kBadClientFormat = -50;
    static constexpr int32_t kNotReadable = -39;

    // Opens a file; null, with the status in *status, when it cannot.
    static std::unique_ptr<ExtAudioFile> openPath(const std::string& path, int32_t* status);
    // Opens bytes the caller keeps alive for the life of the file.
    static std::unique_ptr<ExtAudioFile> openBytes(const void* bytes, size_t size, int32_t* status);

    ~ExtAudioFile();
    ExtAudioFile(const ExtAudioFile&) = delete;
    ExtAudioFile& operator=(const ExtAudioFile&) = delete;

    AudioFileFormat fileDataFormat() const { return _fileFormat; }
    // The length in frames as the file states it (64 bits).
    int64_t fileLengthFrames() const { return _frames; }
    // Refuses any rate or channel count but the file's own.
    int32_t setClientFormat(const ClientFormat& format);
    // Reads up to *frames frames into buffer (room for *frames x channels
    // samples); *frames becomes the number delivered, 0 at the end.
    int32_t read(uint32_t* frames, int16_t* buffer);
    int32_t seek(int64_t frame);

    // Bytes behind libsndfile's virtual I/O (openBytes).
    struct Memory;

private:
    ExtAudioFile() = default;
    // The path, or with `memory` its bytes.
    static std::unique_ptr<ExtAudioFile> open(const std::string& path, std::unique_ptr<Memory> memory,
                                              int32_t* status);
    int32_t seekByDecoding(int64_t frame);

    void* _handle = nullptr;  // SNDFILE*
    std::string _path;
    std::unique_ptr<Memory> _memory;
    AudioFileFormat _fileFormat;
    int64_t _frames = 0;
    int _sfFormat = 0;
    int _channels = 0;
    bool _seekable = true;
    // Frames from the start to where the next read begins.
    int64_t _position = 0;
    bool _clientFormatSet = false;
};

}  // namespace standin
}  // namespace experimental
}  // namespace lark
