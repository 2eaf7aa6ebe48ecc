#include "lark/base/ZlibInflater.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace lark {

namespace {

// zlib counts in uInt; larger buffers are fed in slices of this size.
constexpr std::size_t kMaxZlibSlice = UINT_MAX;

}  // namespace

ZlibInflater::ZlibInflater(int windowBits, std::size_t firstSize, std::size_t cap)
    : _windowBits(windowBits), _cap(std::max<std::size_t>(cap, 1)) {
    std::memset(&_stream, 0, sizeof(_stream));
    _capacity = std::min(std::max<std::size_t>(firstSize, 1), _cap);
}

ZlibInflater::~ZlibInflater() {
    if (_started) inflateEnd(&_stream);
    std::free(_block);
}

const char* ZlibInflater::reason() const {
    return _stream.msg ? _stream.msg : zError(_code);
}

unsigned char* ZlibInflater::release() {
    unsigned char* block = _block;
    _block = nullptr;
    return block;
}

// The first block and zlib's state are set up on the first stream only;
// later streams reuse both.
bool ZlibInflater::prepare() {
    if (!_block) {
        _requested = _capacity;
        _block = static_cast<unsigned char*>(std::malloc(_capacity));
        if (!_block) return false;
    }
    return true;
}

bool ZlibInflater::grow() {
    const std::size_t grown = _capacity > _cap / 2 ? _cap : _capacity * 2;
    _requested = grown;
    auto* bigger = static_cast<unsigned char*>(std::realloc(_block, grown));
    if (!bigger) return false;
    _block = bigger;
    _capacity = grown;
    return true;
}

ZlibInflater::Status ZlibInflater::inflateStream(const unsigned char* in, std::size_t length) {
    _consumed = 0;
    if (!prepare()) return Status::OutOfMemory;
    _code = _started ? inflateReset(&_stream) : inflateInit2(&_stream, _windowBits);
    if (_code != Z_OK) return Status::CannotStart;
    _started = true;

    const unsigned char* end = in + length;
    _stream.next_in = const_cast<Bytef*>(in);
    for (;;) {
        if (_size == _capacity && _capacity < _cap && !grow()) return Status::OutOfMemory;
        // A full block at the cap still gets a call with no room: the
        // stream may have only its trailer left.
        _stream.avail_in = static_cast<uInt>(std::min<std::size_t>(end - _stream.next_in, kMaxZlibSlice));
        _stream.next_out = _block + _size;
        _stream.avail_out = static_cast<uInt>(std::min(_capacity - _size, kMaxZlibSlice));

        _code = inflate(&_stream, Z_NO_FLUSH);
        _size = static_cast<std::size_t>(_stream.next_out - _block);
        _consumed = static_cast<std::size_t>(_stream.next_in - in);
        if (_code == Z_STREAM_END) return Status::Ended;
        if (_code == Z_NEED_DICT) return Status::NeedsDictionary;
        if (_code != Z_OK && _code != Z_BUF_ERROR) return Status::Corrupt;
        // Each pass must fill the output window or use up the input slice;
        // one that does neither means the stream ended early.
        if (_stream.avail_out == 0) {
            if (_code == Z_BUF_ERROR) return Status::OverCap;  // only a full block at the cap has no room
            continue;
        }
        if (_stream.avail_in == 0 && _stream.next_in < end) continue;
        return Status::Truncated;
    }
}

}  // namespace lark
