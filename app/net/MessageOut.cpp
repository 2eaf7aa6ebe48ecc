/*
 * Builds an outgoing message in one buffer: the constructor reserves the length field and writes
 * the code, the caller appends a payload, and finishFrame fills in the length and copies the bytes
 * out.
 */
#include "app/net/MessageOut.h"

#include "app/net/FrameFormat.h"
#include "lark/base/Log.h"

namespace {
constexpr int32_t kMessageWords = 1024;
}

MessageOut::MessageOut(int32_t code) : ByteArray(kMessageWords), _code(code) {
    writeShort(0);
    writeShort(code);
}

MessageOut* MessageOut::createForSend(int32_t code) {
    auto* message = new MessageOut(code);
    message->handOverToSend();
    return message;
}

void MessageOut::setPackageLen() {
    setPosition(0);
    // The stored length leaves out its own field: a message of 14 bytes stores 12.
    writeShort(getLength() - lark::zarel::kFrameLengthFieldSize);
    setPosition(0);
}

bool MessageOut::finishFrame(std::vector<uint8_t>* frame) {
    if (!hasBuffer() || getLength() < lark::zarel::kFrameHeaderSize) {
        lark::log("MessageOut::finishFrame: message %d has no header", _code);
        return false;
    }
    if (_writeFailed) {
        // The peer would read the fields after the missing one as that one:
        // a different message. None of it goes out.
        lark::log("MessageOut::finishFrame: message %d lost a field that could not be written; not sent",
                  _code);
        return false;
    }
    if (getLength() > lark::zarel::kMaxFrameSize) {
        lark::log("MessageOut::finishFrame: message %d of %d bytes is larger than a frame (%d); not sent",
                  _code, getLength(), lark::zarel::kMaxFrameSize);
        return false;
    }
    setPackageLen();
    endWrite();
    frame->assign(getBuffer(), getBuffer() + getLength());
    return true;
}

bool consumeMessageForSend(MessageOut* message, std::vector<uint8_t>* frame) {
    if (message == nullptr) return false;
    const bool made = frame != nullptr && message->finishFrame(frame);
    // Released only after the frame is copied, since this may destroy the message. Taking the
    // reference clears its mark, so sending the same message again does not release it twice.
    if (message->takeSendReference()) message->release();
    return made;
}
