/*
 * Treats a byte array as a circular queue and cuts frames from its front. freeSpan gives the
 * contiguous room behind the buffered bytes, next measures the front frame without consuming it,
 * and take, which checks nothing, must be given a size next reported as kFrame.
 */
#include "app/net/FrameRing.h"

#include <cstring>

#include "app/net/FrameFormat.h"

namespace lark {
namespace zarel {

uint8_t* FrameRing::freeSpan(int32_t* space) {
    const int32_t end = (_start + _count) % kSize;
    if (_count >= kSize) {
        *space = 0;
    } else if (end >= _start) {
        // The buffered bytes do not wrap: free space runs to the ring's end.
        *space = kSize - end;
    } else {
        *space = _start - end;
    }
    return _bytes + end;
}

FrameRing::Next FrameRing::next(int32_t* frameSize) const {
    *frameSize = 0;
    if (_count < kFrameLengthFieldSize) return Next::kIncomplete;
    const int32_t lengthField = (_bytes[_start] << 8) | _bytes[(_start + 1) % kSize];
    *frameSize = lengthField + kFrameLengthFieldSize;
    if (lengthField < kMinFrameLengthField || *frameSize > kMaxFrameSize) return Next::kMalformed;
    return _count >= *frameSize ? Next::kFrame : Next::kIncomplete;
}

void FrameRing::take(uint8_t* destination, int32_t frameSize) {
    // A frame may wrap: with 3 bytes left before the ring's end, a 10-byte frame is copied as 3
    // bytes, then 7 from index 0.
    const int32_t first = frameSize < kSize - _start ? frameSize : kSize - _start;
    std::memcpy(destination, _bytes + _start, static_cast<size_t>(first));
    std::memcpy(destination + first, _bytes, static_cast<size_t>(frameSize - first));
    _start = (_start + frameSize) % kSize;
    _count -= frameSize;
}

}  // namespace zarel
}  // namespace lark
