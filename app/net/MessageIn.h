// MessageIn: a received game-server frame. Adopting the frame's bytes reads
// its message code (signed: 9C 41 is -25535) and leaves the position at the
// first payload byte.
#pragma once

#include <cstdint>

#include "app/net/ByteArray.h"

class MessageIn : public ByteArray {
public:
    // An empty message: a 4096-byte block, code 0.
    MessageIn();
    // A message adopting a frame block from the C heap (length bytes, the
    // length field included). Count 1, not autoreleased.
    static MessageIn* createWithFrame(uint8_t* frame, int32_t length);

    void setData(uint8_t* buffer, int32_t length) override;
    int32_t getCode() const { return _code; }

private:
    struct NoBlock {};
    explicit MessageIn(NoBlock);

    int32_t _code = 0;
};
