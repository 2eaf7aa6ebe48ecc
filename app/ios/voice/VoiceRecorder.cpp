/*
 * Records one voice message into a WAV file, either from a capture device or from an installed
 * function that supplies the samples. The calls go in the order prepareToRecord, record, stop.
 * With a device, a thread moves samples from its ring into memory; with an installed source
 * nothing runs until stop asks for them all. Nothing reaches the file before stop, which writes
 * the header and samples in one go.
 */
#include "app/ios/voice/VoiceRecorder.h"

#include <AL/al.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/ios/shell/ShellJournal.h"
#include "app/ios/voice/ReplacingFile.h"
#include "app/ios/voice/VoiceFiles.h"
#include "app/ios/voice/WavHeader.h"
#include "lark/base/Log.h"
#include "lark/base/ThreadStart.h"

namespace pelu {

namespace {

std::mutex& recorderSourceLock() {
    static std::mutex lock;
    return lock;
}

VoiceRecorder::PcmSource& installedRecorderSource() {
    static VoiceRecorder::PcmSource source;
    return source;
}

void recorderJournal(const std::string& entry) {
    ShellJournal::shared().record("recorder: " + entry);
}

// Room for ten seconds between two polls of the capture device.
constexpr ALCsizei kCaptureRing = kVoiceSampleRate * 10;

}  // namespace

void VoiceRecorder::setPcmSource(PcmSource source) {
    std::lock_guard<std::mutex> guard(recorderSourceLock());
    installedRecorderSource() = std::move(source);
}

VoiceRecorder::VoiceRecorder(std::string wavPath, std::string* error) : _path(std::move(wavPath)) {
    {
        // The source is copied once, so a later setPcmSource affects recorders made after it and
        // not this one.
        std::lock_guard<std::mutex> guard(recorderSourceLock());
        _source = installedRecorderSource();
    }
    const std::string folder = VoiceFiles::getParentPath(_path);
    // An empty folder means a bare file name, for which there is no folder to check.
    if (_path.empty() || (!folder.empty() && access(folder.c_str(), W_OK) != 0)) {
        *error = "cannot write " + _path;
        recorderJournal("refused " + _path);
        return;
    }
    error->clear();
    recorderJournal("made " + _path);
}

// A running recording is stopped, and so written, first: that joins the capture thread, which must
// not touch the device once it is closed.
VoiceRecorder::~VoiceRecorder() {
    if (_recording) {
        stop();
    }
    if (_capture != nullptr) {
        alcCaptureCloseDevice(_capture);
    }
}

bool VoiceRecorder::prepareToRecord() {
    // An installed source takes precedence, and no device is opened then. A device opened earlier
    // is kept, so preparing twice is harmless.
    if (!_source && _capture == nullptr) {
        _capture = alcCaptureOpenDevice(nullptr, kVoiceSampleRate, AL_FORMAT_MONO16, kCaptureRing);
    }
    _prepared = _source || _capture != nullptr;
    recorderJournal(_prepared ? (_source ? "prepared (injected source)" : "prepared (capture device)")
                              : "no capture device");
    return _prepared;
}

bool VoiceRecorder::record() {
    if (!_prepared || _recording) {
        return false;
    }
    _samples.clear();
    if (_capture != nullptr) {
        alcCaptureStart(_capture);
        // Set before the thread starts, since captureLoop would otherwise see false and end at
        // once.
        _capturing = true;
        std::string cause;
        if (!lark::ThreadStart::start(
                _captureThread, "VoiceRecorder", [this] { captureLoop(); }, &cause)) {
            // Nothing would take the samples: no recording.
            _capturing = false;
            alcCaptureStop(_capture);
            lark::log("VoiceRecorder: cannot start the capture thread (%s); nothing is recorded",
                      cause.c_str());
            recorderJournal("cannot start the capture thread: " + cause);
            return false;
        }
    }
    _recording = true;
    recorderJournal("record " + _path);
    return true;
}

void VoiceRecorder::captureLoop() {
    while (_capturing) {
        takeCaptured();
        // At 8000 Hz about 160 samples arrive per pause, far below the ten seconds the ring holds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void VoiceRecorder::takeCaptured() {
    ALCint available = 0;
    alcGetIntegerv(_capture, ALC_CAPTURE_SAMPLES, 1, &available);
    if (available <= 0) {
        return;
    }
    std::lock_guard<std::mutex> guard(_samplesLock);
    const size_t start = _samples.size();
    // Both the resize and the capture call count samples, not bytes. The new ones land directly
    // behind those already held.
    _samples.resize(start + static_cast<size_t>(available));
    alcCaptureSamples(_capture, _samples.data() + start, available);
}

bool VoiceRecorder::stop() {
    if (!_recording) {
        return false;
    }
    _recording = false;
    if (_capture != nullptr) {
        // The order matters: the flag lets the loop end, the join leaves this thread as the sole
        // user of the device, and the last takeCaptured fetches what arrived since the final poll.
        _capturing = false;
        _captureThread.join();
        alcCaptureStop(_capture);
        takeCaptured();
    } else if (_source) {
        _samples = _source();
    }
    // Two bytes a sample; clearing the lowest bit of the limit keeps a cut recording from ending
    // in half a sample.
    const size_t bytes = std::min<size_t>(_samples.size() * 2, kMaxWavDataBytes & ~1u);
    ReplacingFile output(_path);
    // The chain stops at the first failure, so commit is reached only after the header and every
    // byte were accepted.
    const bool written =
        output.file() != nullptr &&
        writePcmWavHeader(output.file(), 1, kVoiceSampleRate, static_cast<uint32_t>(bytes)) &&
        fwrite(_samples.data(), 1, bytes, output.file()) == bytes && output.commit();
    recorderJournal((written ? "stopped " : "write failed ") + _path + " " + std::to_string(bytes / 2) +
                    " samples");
    _samples.clear();
    return written;
}

}  // namespace pelu
