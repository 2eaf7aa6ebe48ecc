/*
 * Opens a sound from a path or from memory, checks what the audio-file service reports about it
 * and hands out its samples as 16-bit PCM. Both open calls close what was open and pass the result
 * to adopt, which fills the fields only when its checks have passed. Reads move on from the
 * current position in the file, and seek changes that position.
 */
#include "lark/audio/ios/AudioDecoder.h"

#include <cstring>

#include "lark/audio/ios/AudioLog.h"
#include "lark/audio/ios/standin/ExtAudioFile.h"
#include "lark/base/PrintableName.h"

namespace lark {
namespace experimental {

using standin::ExtAudioFile;

// Constructor and destructor are defined here because the unique_ptr member needs the full
// ExtAudioFile type, which the header only declares.
AudioDecoder::AudioDecoder() = default;

AudioDecoder::~AudioDecoder() {
    closeFile();
}

bool AudioDecoder::openFile(const char* path) {
    // Closing first means that a failed open leaves no earlier file readable.
    closeFile();
    if (path == nullptr || std::strlen(path) == 0) {
        audioLog(
            "E/AudioDecoder (54): (path == nullptr || strlen(path) == 0) failed, message: Invalid path!");
        return false;
    }
    int32_t status = ExtAudioFile::kNoError;
    std::unique_ptr<ExtAudioFile> file = ExtAudioFile::openPath(path, &status);
    return adopt(std::move(file), status, path);
}

bool AudioDecoder::openBytes(const void* bytes, size_t size) {
    closeFile();
    int32_t status = ExtAudioFile::kNoError;
    std::unique_ptr<ExtAudioFile> file = ExtAudioFile::openBytes(bytes, size, &status);
    return adopt(std::move(file), status, "(memory)");
}

// Owns the file while checking it: an early return destroys it and leaves the fields as closeFile
// left them, so the decoder stays closed.
bool AudioDecoder::adopt(std::unique_ptr<ExtAudioFile> file, int32_t openStatus, const char* name) {
    if (!file) {
        audioLog(
            "E/AudioDecoder (62): (status != noErr) failed, message: ExtAudioFileOpenURL FAILED, Error = "
            "%ld\n",
            static_cast<long>(openStatus));
        return false;
    }
    const standin::AudioFileFormat fileFormat = file->fileDataFormat();
    if (fileFormat.channelsPerFrame > 2) {
        audioLog(
            "E/AudioDecoder (70): (fileFormat.mChannelsPerFrame > 2) failed, message: Unsupported Format, "
            "channel "
            "count is greater than stereo!");
        return false;
    }
    if (fileFormat.channelsPerFrame == 0) {
        audioLog(
            "E/AudioDecoder (71): (fileFormat.mChannelsPerFrame == 0) failed, message: Unsupported Format, "
            "no "
            "channels: %s\n",
            printableName(name).c_str());
        return false;
    }
    // Truncation as the platform does it; NaN and out-of-range rates fail
    // the range test.
    if (!(fileFormat.sampleRate >= 1.0 && fileFormat.sampleRate <= kMaxSampleRate)) {
        audioLog(
            "E/AudioDecoder (72): (sampleRate out of range) failed, message: Unsupported Format, sample rate "
            "%.0f "
            "of %s\n",
            fileFormat.sampleRate, printableName(name).c_str());
        return false;
    }
    // libsndfile would read samples narrower than a byte as 8-bit ones:
    // noise.
    if (fileFormat.linearPCM && !fileFormat.floatingPoint && fileFormat.bitsPerChannel < 8) {
        audioLog(
            "E/AudioDecoder (73): (fileFormat.mBitsPerChannel < 8) failed, message: Unsupported Format, "
            "%u-bit samples: %s\n",
            static_cast<unsigned>(fileFormat.bitsPerChannel), printableName(name).c_str());
        return false;
    }
    // Rate and channels stay those of the file, so only the sample type is converted and the frame
    // count below fits what the reads deliver.
    standin::ClientFormat client;
    client.sampleRate = fileFormat.sampleRate;
    client.channelsPerFrame = fileFormat.channelsPerFrame;
    const int32_t status = file->setClientFormat(client);
    if (status != ExtAudioFile::kNoError) {
        audioLog(
            "E/AudioDecoder (85): (status != noErr) failed, message: ExtAudioFileSetProperty FAILED, Error = "
            "%ld\n",
            static_cast<long>(status));
        return false;
    }
    const int64_t frames = file->fileLengthFrames();
    if (frames <= 0) {
        audioLog(
            "E/AudioDecoder (96): (totalFrames <= 0) failed, message: Total frames is 0, it's an invalid "
            "audio "
            "file: %s\n",
            printableName(name).c_str());
        return false;
    }
    // The frame counters are 32 bits wide: a longer file is refused rather
    // than cut short by a wrapped count.
    if (frames >= static_cast<int64_t>(INVALID_FRAME_INDEX)) {
        audioLog(
            "E/AudioDecoder (97): (totalFrames >= INVALID_FRAME_INDEX) failed, message: Total frames %lld is "
            "too "
            "many: %s\n",
            static_cast<long long>(frames), printableName(name).c_str());
        return false;
    }
    _file = std::move(file);
    _channelCount = fileFormat.channelsPerFrame;
    // A 16-bit sample takes two bytes, so a frame is 2 bytes in mono and 4 in stereo.
    _bytesPerFrame = 2 * _channelCount;
    // The fraction is cut off: 22050.5 becomes 22050.
    _sampleRate = static_cast<uint32_t>(fileFormat.sampleRate);
    // The cast loses nothing, as the length lies between 1 and 4294967294 here.
    _totalFrames = static_cast<uint32_t>(frames);
    _isOpened = true;
    return true;
}

// Makes one read, which may give fewer frames than asked for. The buffer needs room for
// framesToRead times frameBytes() bytes. A result of 0 does not tell the end of the file from an
// error.
uint32_t AudioDecoder::readFrames(uint32_t framesToRead, char* pcmBuf) {
    if (!isOpened()) {
        audioLog("E/AudioDecoder (133): (!isOpened()) failed, message: decoder isn't openned");
        return 0;
    }
    if (framesToRead == 0) {
        audioLog("E/AudioDecoder (135): (framesToRead == 0) failed, message: frameToRead is 0");
        return 0;
    }
    if (framesToRead == INVALID_FRAME_INDEX) {
        audioLog(
            "E/AudioDecoder (134): (framesToRead == INVALID_FRAME_INDEX) failed, message: frameToRead is "
            "INVALID_FRAME_INDEX");
        return 0;
    }
    if (pcmBuf == nullptr) {
        audioLog("E/AudioDecoder (136): (pcmBuf == nullptr) failed, message: pcmBuf is nullptr");
        return 0;
    }
    // Goes in as the count wanted and comes back as the count read.
    uint32_t frames = framesToRead;
    // The caller's buffer holds whole 16-bit samples but may be unaligned.
    const int32_t status = _file->read(&frames, reinterpret_cast<int16_t*>(pcmBuf));
    return status == ExtAudioFile::kNoError ? frames : 0;
}

// With 4410 stereo frames wanted and 3000 left, the reads add up to 3000 and the next one gives 0.
// The last 1410 frames, 5640 bytes, then become silence and the result is 3000.
uint32_t AudioDecoder::readFramesPadded(uint32_t framesToRead, char* pcmBuf) {
    uint32_t framesRead = 0;
    while (framesRead < framesToRead) {
        // Asks only for what is still missing and writes behind what came; the size_t factor keeps
        // the byte offset from wrapping at 32 bits.
        const uint32_t got =
            readFrames(framesToRead - framesRead, pcmBuf + static_cast<size_t>(framesRead) * _bytesPerFrame);
        if (got == 0) break;
        framesRead += got;
    }
    // A closed decoder has a frame size of 0, so the length in bytes is unknown and the buffer
    // stays as it was.
    if (framesRead < framesToRead && pcmBuf != nullptr && _bytesPerFrame != 0) {
        std::memset(pcmBuf + static_cast<size_t>(framesRead) * _bytesPerFrame, 0,
                    static_cast<size_t>(framesToRead - framesRead) * _bytesPerFrame);
    }
    return framesRead;
}

bool AudioDecoder::seek(uint32_t frameOffset) {
    if (!isOpened()) {
        audioLog("E/AudioDecoder (176): (!isOpened()) failed, message: decoder isn't openned");
        return false;
    }
    if (frameOffset == INVALID_FRAME_INDEX) {
        audioLog(
            "E/AudioDecoder (177): (frameOffset == INVALID_FRAME_INDEX) failed, message: frameIndex is "
            "INVALID_FRAME_INDEX");
        return false;
    }
    return _file->seek(frameOffset) == ExtAudioFile::kNoError;
}

// Can be called repeatedly: without a file only the flag is cleared, since the counters are set
// and zeroed together with _file.
void AudioDecoder::closeFile() {
    if (_file) {
        _file.reset();
        _totalFrames = 0;
        _bytesPerFrame = 0;
        _sampleRate = 0;
        _channelCount = 0;
    }
    _isOpened = false;
}

}  // namespace experimental
}  // namespace lark
