// The platform's audio recorder (stand-in): records 8000 Hz mono 16-bit
// PCM into a WAV file. Samples come from OpenAL Soft's capture extension
// when a capture device opens, else from the PCM source a test installed;
// with neither, preparing fails. The file is written, whole, when the
// recording stops. Each step is journaled ("recorder: ..."). Main thread.
#pragma once

#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelu {

class VoiceRecorder {
public:
    // The samples "spoken" between record and stop, asked for at stop.
    using PcmSource = std::function<std::vector<int16_t>()>;

    // Null restores capture from the default capture device.
    static void setPcmSource(PcmSource source);

    // `error` is empty when the recorder was made (the folder is writable).
    VoiceRecorder(std::string wavPath, std::string* error);
    ~VoiceRecorder();
    VoiceRecorder(const VoiceRecorder&) = delete;
    VoiceRecorder& operator=(const VoiceRecorder&) = delete;

    bool prepareToRecord();
    bool record();
    // Ends the recording and writes the file; false when it could not.
    bool stop();
    bool isRecording() const { return _recording; }

private:
    void captureLoop();
    void takeCaptured();

    std::string _path;
    PcmSource _source;
    ALCdevice* _capture = nullptr;
    std::thread _captureThread;
    std::atomic<bool> _capturing{false};
    std::mutex _samplesLock;
    std::vector<int16_t> _samples;
    bool _prepared = false;
    bool _recording = false;
};

}  // namespace pelu
