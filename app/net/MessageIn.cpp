/*
 * Adopts a frame's bytes and reads the message code that follows the length field; a block shorter
 * than a frame header keeps code 0.
 */
#include "app/net/MessageIn.h"

#include "app/net/FrameFormat.h"

namespace {
constexpr int32_t kMessageWords = 1024;
}

MessageIn::MessageIn() : ByteArray(kMessageWords) {}

// Asks for zero words because createWithFrame supplies the block straight afterwards.
MessageIn::MessageIn(NoBlock) : ByteArray(0) {}

MessageIn* MessageIn::createWithFrame(uint8_t* frame, int32_t length) {
    auto* message = new MessageIn(NoBlock{});
    message->setData(frame, length);
    return message;
}

void MessageIn::setData(uint8_t* buffer, int32_t length) {
    ByteArray::setData(buffer, length);
    _code = 0;
    if (getLength() >= lark::zarel::kFrameHeaderSize) {
        setPosition(lark::zarel::kFrameLengthFieldSize);
        _code = readShort();
    }
}
