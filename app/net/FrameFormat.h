// The game-server protocol's frame, in both directions:
//
//   offset 0, 2 bytes: N, unsigned big-endian, the number of bytes that follow
//   offset 2, 2 bytes: the message code (low 16 bits; read back signed)
//   offset 4, N - 2 bytes: the payload
//
// A frame occupies N + 2 bytes. Receivers take frames of at most
// kMaxFrameSize bytes in all; anything larger, and any N below 2 (no room
// for the code), means the stream can no longer be trusted.
#pragma once

#include <cstdint>

namespace lark {
namespace zarel {

constexpr int32_t kFrameHeaderSize = 4;
constexpr int32_t kFrameLengthFieldSize = 2;
constexpr int32_t kMaxFrameSize = 20480;
// The smallest N: the code and nothing else.
constexpr int32_t kMinFrameLengthField = 2;

}  // namespace zarel
}  // namespace lark
