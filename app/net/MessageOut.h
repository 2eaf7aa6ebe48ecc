// MessageOut: an outgoing game-server message. It starts with a 16-bit
// length placeholder and the 16-bit message code; scripts write the payload
// after them (ByteArray), and a connection finishes it into a frame.
//
// Ownership on sending: a message handed out by a connection's
// getMessageOut carries one reference meant for send, which send consumes
// (the message is released, and so destroyed unless someone else still
// holds it). Any other message (one a script constructed and the autorelease
// pool will release, one a native caller keeps) is copied and left to its
// owners: send never releases a reference it was not given.
#pragma once

#include <cstdint>
#include <vector>

#include "app/net/ByteArray.h"

class MessageOut : public ByteArray {
public:
    explicit MessageOut(int32_t code);
    // A new message carrying the reference send consumes (a connection's
    // getMessageOut); not autoreleased.
    static MessageOut* createForSend(int32_t code);

    // Writes length - 2 into the length field; the position ends at 0.
    void setPackageLen();
    // The code given at construction (only its low 16 bits are sent).
    int32_t getCode() const { return _code; }

    // setPackageLen, endWrite, then the frame's bytes. False, with a log
    // line naming the code, when a write into the message failed (it would
    // go out without that field) or the message is larger than a receiver
    // accepts.
    bool finishFrame(std::vector<uint8_t>* frame);

    // Marks the reference of a new message as the one send will consume.
    void handOverToSend() { _sendOwnsReference = true; }
    // True once for a message handed over: the caller then releases it.
    bool takeSendReference() {
        const bool owned = _sendOwnsReference;
        _sendOwnsReference = false;
        return owned;
    }

private:
    int32_t _code;
    bool _sendOwnsReference = false;
};

// Consumes a message given to a connection's send: finishes its frame into
// `frame` (when frame is not null and the message fits) and releases the
// reference that getMessageOut handed out, if it carries one. True when the
// frame was made.
bool consumeMessageForSend(MessageOut* message, std::vector<uint8_t>* frame);
