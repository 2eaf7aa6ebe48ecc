// Inflates zlib or gzip streams into one malloc'd block that grows with what
// actually comes out, doubling from a first size up to a cap. A header or a
// size hint that claims a large output therefore costs no more memory than
// the stream really yields, and nothing ever grows past the cap.
//
// Internal to ZipUtils, which chooses the sizes and reports the failures.
// Streams inflated one after another (the members of a gzip file) append to
// the same block.
#pragma once

#include <zlib.h>

#include <cstddef>

namespace lark {

class ZlibInflater {
public:
    enum class Status {
        Ended,            // the stream ended; its output is in the block
        OverCap,          // the stream holds more than the cap allows
        Truncated,        // the input ran out before the stream ended
        Corrupt,          // zlib rejected the data (reason() says why)
        NeedsDictionary,  // a zlib stream made with a preset dictionary
        OutOfMemory,      // the block could not grow to requested() bytes
        CannotStart,      // zlib could not be set up (reason() says why)
    };

    // windowBits as for zlib's inflateInit2 (15 + 32 detects zlib or gzip).
    // firstSize is kept within 1 and the cap.
    ZlibInflater(int windowBits, std::size_t firstSize, std::size_t cap);
    ~ZlibInflater();
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    // Inflates one stream from the start of `in`, appending its output.
    Status inflateStream(const unsigned char* in, std::size_t length);

    // Input bytes the last inflateStream used (up to the end of its stream,
    // or as far as it got).
    std::size_t consumed() const { return _consumed; }
    // Output of every stream so far.
    std::size_t size() const { return _size; }
    std::size_t requested() const { return _requested; }
    const char* reason() const;
    int zlibCode() const { return _code; }

    // Hands the block over (null when nothing was ever allocated); the
    // caller frees it.
    unsigned char* release();

private:
    bool prepare();
    bool grow();

    z_stream _stream;
    bool _started = false;
    int _windowBits;
    unsigned char* _block = nullptr;
    std::size_t _capacity;
    std::size_t _cap;
    std::size_t _size = 0;
    std::size_t _consumed = 0;
    std::size_t _requested = 0;
    int _code = Z_OK;
};

}  // namespace lark
