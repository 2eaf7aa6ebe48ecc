// FrameRing: the receive ring of a game socket and the rule that cuts its
// byte stream into frames (FrameFormat.h). It holds no descriptor: the
// socket receives into the free span it offers, and takes whole frames out.
// Fixed storage, no allocation; not safe for concurrent use.
#pragma once

#include <cstdint>

namespace lark {
namespace zarel {

class FrameRing {
public:
    static constexpr int32_t kSize = 65536;

    enum class Next {
        // A whole frame is buffered; its size is given.
        kFrame,
        // The frame's header or body has not arrived in full yet.
        kIncomplete,
        // The length field describes no acceptable frame: the stream
        // cannot be trusted from here on.
        kMalformed,
    };

    void clear() {
        _count = 0;
        _start = 0;
    }
    int32_t count() const { return _count; }
    bool full() const { return _count >= kSize; }

    // The contiguous free bytes after the buffered ones, where the next
    // received bytes go; *space is 0 when the ring is full.
    uint8_t* freeSpan(int32_t* space);
    // Counts n bytes written into the free span as buffered.
    void commit(int32_t n) { _count += n; }

    // What the buffered bytes start with; *frameSize is the size the length
    // field gives once it is in (0 before).
    Next next(int32_t* frameSize) const;
    // Moves the first frame (frameSize bytes, length field included) out
    // into the destination, in two copies when it wraps past the ring's end.
    void take(uint8_t* destination, int32_t frameSize);

private:
    uint8_t _bytes[kSize] = {};
    int32_t _count = 0;
    int32_t _start = 0;
};

}  // namespace zarel
}  // namespace lark
