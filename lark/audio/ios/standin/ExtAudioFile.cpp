#include "lark/audio/ios/standin/ExtAudioFile.h"

#include <sndfile.h>

#include <cstring>
#include <vector>

#include "lark/audio/ios/standin/DeclaredFormat.h"
#include "lark/audio/ios/standin/SixteenBitReads.h"

namespace lark {
namespace experimental {
namespace standin {

// Bytes in memory behind libsndfile's virtual I/O.
struct ExtAudioFile::Memory {
    const unsigned char* bytes = nullptr;
    sf_count_t size = 0;
    sf_count_t position = 0;
};

namespace {

sf_count_t memoryLength(void* user) {
    return static_cast<ExtAudioFile::Memory*>(user)->size;
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* memory = static_cast<ExtAudioFile::Memory*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = memory->position;
    if (whence == SEEK_END) base = memory->size;
    const sf_count_t target = base + offset;
    if (target < 0 || target > memory->size) return -1;
    memory->position = target;
    return target;
}

sf_count_t memoryRead(void* destination, sf_count_t count, void* user) {
    auto* memory = static_cast<ExtAudioFile::Memory*>(user);
    const sf_count_t left = memory->size - memory->position;
    const sf_count_t n = count < left ? count : left;
    if (n <= 0) return 0;
    std::memcpy(destination, memory->bytes + memory->position, static_cast<size_t>(n));
    memory->position += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t memoryTell(void* user) {
    return static_cast<ExtAudioFile::Memory*>(user)->position;
}

SF_VIRTUAL_IO* memoryIo() {
    static SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    return &io;
}

// Frames decoded and dropped per pass of a seek that libsndfile cannot do.
constexpr sf_count_t kSkipFrames = 4096;

AudioFileFormat describe(SNDFILE* handle, const SF_INFO& info) {
    // The header's own rate and sample width where libsndfile reports others.
    const lark::standin::DeclaredFormat declared = lark::standin::declaredFormatOf(handle, info);
    AudioFileFormat format;
    format.sampleRate = declared.sampleRate;
    format.channelsPerFrame = info.channels > 0 ? static_cast<uint32_t>(info.channels) : 0;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int endian = info.format & SF_FORMAT_ENDMASK;
    switch (subtype) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            format.bitsPerChannel = 8;
            break;
        case SF_FORMAT_PCM_16:
            format.bitsPerChannel = 16;
            break;
        case SF_FORMAT_PCM_24:
            format.bitsPerChannel = 24;
            break;
        case SF_FORMAT_PCM_32:
            format.bitsPerChannel = 32;
            break;
        case SF_FORMAT_FLOAT:
            format.bitsPerChannel = 32;
            break;
        case SF_FORMAT_DOUBLE:
            format.bitsPerChannel = 64;
            break;
        default:
            format.bitsPerChannel = 0;
            break;
    }
    if (declared.bitsPerSample != 0) format.bitsPerChannel = static_cast<uint32_t>(declared.bitsPerSample);
    format.floatingPoint = lark::standin::holdsFloatSamples(info.format);
    // FLAC holds integer samples but compressed: not linear PCM on disk.
    format.linearPCM = format.bitsPerChannel != 0 && major != SF_FORMAT_FLAC;
    // AIFF stores big-endian samples unless it says otherwise; a WAV only
    // when it is the RIFX variant, which libsndfile reports as big-endian.
    format.bigEndian = endian == SF_ENDIAN_BIG || (major == SF_FORMAT_AIFF && endian != SF_ENDIAN_LITTLE);
    return format;
}

// Opens the file from its start: the path, or the bytes behind `memory`.
SNDFILE* openHandle(const std::string& path, ExtAudioFile::Memory* memory, SF_INFO* info) {
    std::memset(info, 0, sizeof(*info));
    if (memory != nullptr) return sf_open_virtual(memoryIo(), SFM_READ, info, memory);
    return sf_open(path.c_str(), SFM_READ, info);
}

}  // namespace

std::unique_ptr<ExtAudioFile> ExtAudioFile::open(const std::string& path, std::unique_ptr<Memory> memory,
                                                 int32_t* status) {
    SF_INFO info;
    SNDFILE* handle = openHandle(path, memory.get(), &info);
    if (handle == nullptr) {
        const int error = sf_error(nullptr);
        *status = error != 0 ? error : kNotReadable;
        return nullptr;
    }
    std::unique_ptr<ExtAudioFile> file(new ExtAudioFile());
    file->_handle = handle;
    file->_path = path;
    file->_memory = std::move(memory);
    file->_fileFormat = describe(handle, info);
    file->_frames = info.frames;
    file->_sfFormat = info.format;
    file->_channels = info.channels;
    file->_seekable = info.seekable != 0;
    *status = kNoError;
    return file;
}

std::unique_ptr<ExtAudioFile> ExtAudioFile::openPath(const std::string& path, int32_t* status) {
    return open(path, nullptr, status);
}

std::unique_ptr<ExtAudioFile> ExtAudioFile::openBytes(const void* bytes, size_t size, int32_t* status) {
    auto memory = std::make_unique<Memory>();
    memory->bytes = static_cast<const unsigned char*>(bytes);
    memory->size = static_cast<sf_count_t>(size);
    return open("", std::move(memory), status);
}

ExtAudioFile::~ExtAudioFile() {
    if (_handle != nullptr) sf_close(static_cast<SNDFILE*>(_handle));
}

int32_t ExtAudioFile::setClientFormat(const ClientFormat& format) {
    if (format.channelsPerFrame != _fileFormat.channelsPerFrame ||
        format.sampleRate != _fileFormat.sampleRate) {
        return kBadClientFormat;
    }
    _clientFormatSet = true;
    return kNoError;
}

int32_t ExtAudioFile::read(uint32_t* frames, int16_t* buffer) {
    if (!_clientFormatSet || frames == nullptr || buffer == nullptr) return kBadClientFormat;
    // A short read that hit a decoding error still delivers its frames; the
    // next read reports 0.
    const sf_count_t got = lark::standin::readFramesAs16Bit(
        static_cast<SNDFILE*>(_handle), _fileFormat.floatingPoint, _channels, buffer, *frames);
    *frames = static_cast<uint32_t>(got);
    _position += got;
    return kNoError;
}

int32_t ExtAudioFile::seek(int64_t frame) {
    if (frame < 0) return kNotReadable;
    if (!_seekable) return seekByDecoding(frame);
    const sf_count_t at = sf_seek(static_cast<SNDFILE*>(_handle), frame, SEEK_SET);
    if (at != frame) return kNotReadable;
    _position = frame;
    return kNoError;
}

int32_t ExtAudioFile::seekByDecoding(int64_t frame) {
    // As far as libsndfile's own seek goes: to the stated end, not beyond.
    if (frame > _frames) return kNotReadable;
    if (frame < _position) {
        // A second handle of its own (the bytes from their start, when in
        // memory), so that a failure leaves the first one as it was.
        std::unique_ptr<Memory> memory = _memory ? std::make_unique<Memory>(*_memory) : nullptr;
        if (memory) memory->position = 0;
        SF_INFO info;
        SNDFILE* again = openHandle(_path, memory.get(), &info);
        if (again == nullptr) return kNotReadable;
        if (info.format != _sfFormat || info.channels != _channels || info.frames != _frames) {
            // The file changed under us.
            sf_close(again);
            return kNotReadable;
        }
        sf_close(static_cast<SNDFILE*>(_handle));
        _handle = again;
        _memory = std::move(memory);
        _position = 0;
    }
    std::vector<short> skipped(static_cast<size_t>(kSkipFrames * _channels));
    while (_position < frame) {
        const sf_count_t want = frame - _position < kSkipFrames ? frame - _position : kSkipFrames;
        const sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(_handle), skipped.data(), want);
        if (got <= 0) return kNotReadable;
        _position += got;
    }
    return kNoError;
}

}  // namespace standin
}  // namespace experimental
}  // namespace lark
