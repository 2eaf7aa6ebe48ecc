// The game-server frame reader and message reads: a received byte stream is
// cut into the same frames a straightforward reading of the format gives,
// however the bytes arrive and wherever the ring wraps, and every read a
// script can make on a received message stays inside the message.
//
// Input: byte 0 moves the ring's start on by byte x 256 before the stream
// (so frames cross the ring's end anywhere); byte 1 seeds the sizes of the
// pieces the stream arrives in; the rest is the stream. Each whole frame
// becomes a MessageIn, read by a sequence of operations chosen by its own
// payload bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/net/ByteArray.h"
#include "app/net/FrameFormat.h"
#include "app/net/FrameRing.h"
#include "app/net/MessageIn.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"

namespace lark {
namespace fuzz {
namespace {

using zarel::FrameRing;

constexpr const char* kTarget = "GameFrame";

// Writes up to count bytes into the ring's free space (two spans at most,
// as two receives would); returns how many fitted.
size_t feed(FrameRing& ring, const uint8_t* bytes, size_t count) {
    size_t written = 0;
    for (int span = 0; span < 2 && written < count; ++span) {
        int32_t space = 0;
        uint8_t* free = ring.freeSpan(&space);
        const size_t n =
            count - written < static_cast<size_t>(space) ? count - written : static_cast<size_t>(space);
        std::memcpy(free, bytes + written, n);
        ring.commit(static_cast<int32_t>(n));
        written += n;
    }
    return written;
}

// Moves the ring's start on by whole frames, as earlier traffic would.
void advance(FrameRing& ring, int32_t bytes) {
    std::vector<uint8_t> frame(zarel::kMaxFrameSize);
    while (bytes >= zarel::kFrameHeaderSize) {
        const int32_t size = bytes < zarel::kMaxFrameSize ? bytes : zarel::kMaxFrameSize;
        const int32_t lengthField = size - zarel::kFrameLengthFieldSize;
        std::fill(frame.begin(), frame.end(), 0);
        frame[0] = uint8_t(lengthField >> 8);
        frame[1] = uint8_t(lengthField);
        feed(ring, frame.data(), static_cast<size_t>(size));
        int32_t frameSize = 0;
        fuzzCheck(ring.next(&frameSize) == FrameRing::Next::kFrame && frameSize == size, kTarget,
                  "a frame written whole is read whole");
        ring.take(frame.data(), frameSize);
        bytes -= size;
    }
}

// Reads the message the way a script might, choosing each read by the
// message's own bytes; the position never leaves the message.
void readMessage(MessageIn* message) {
    ByteArray destination(1);
    for (int step = 0; step < 64 && message->getBytesAvailable() > 0; ++step) {
        const uint8_t choice = static_cast<uint8_t>(message->getCharAt(message->getPosition()));
        const int32_t before = message->getPosition();
        switch (choice % 12) {
            case 0:
                message->readByte();
                break;
            case 1:
                message->readShort();
                break;
            case 2:
                message->readUInt();
                break;
            case 3:
                message->readNumber();
                break;
            case 4:
                message->readBoolean();
                break;
            case 5:
                message->readTmpFloat();
                break;
            case 6: {
                const std::string text = message->readString();
                touch(text.data(), text.size());
                break;
            }
            case 7:
                message->readIntString();
                break;
            case 8:
                message->readBytes(&destination, choice % 3, choice % 5 - 1);
                break;
            case 9:
                message->setPosition(message->getPosition() + choice % 7);
                break;
            case 10:
                message->addPosition(-(choice % 9));
                break;
            default:
                destination.writeBytes(message, choice % 4, choice % 17);
                break;
        }
        fuzzCheck(message->getPosition() >= 0, kTarget, "the position never goes below 0");
        if (message->getPosition() == before && choice % 12 < 9) message->addPosition(1);
    }
    fuzzCheck(destination.getLength() <= ByteArray::kMaxBytes, kTarget, "copies stay bounded");
    touch(destination.getBuffer(), static_cast<size_t>(destination.getLength()));
}

}  // namespace

void fuzzGameFrame(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const int32_t startOffset = input.byte() * 256;
    uint32_t pieceSeed = input.byte() | 1u;
    const Bytes stream = input.rest();

    auto ring = std::make_unique<FrameRing>();
    advance(*ring, startOffset);

    size_t fed = 0;
    size_t expectedAt = 0;  // where the next frame starts in the stream
    std::vector<uint8_t> frame(zarel::kMaxFrameSize);
    bool malformed = false;
    while (!malformed && (fed < stream.size() || ring->count() > 0)) {
        // The next piece: 1 to 4096 bytes, wrapping into two spans at most.
        pieceSeed = pieceSeed * 1103515245u + 12345u;
        size_t piece = 1 + (pieceSeed >> 8) % 4096;
        if (piece > stream.size() - fed) piece = stream.size() - fed;
        fed += feed(*ring, stream.data() + fed, piece);
        const bool allFed = fed == stream.size();
        for (;;) {
            int32_t frameSize = 0;
            const FrameRing::Next next = ring->next(&frameSize);
            const size_t left = stream.size() - expectedAt;
            const int32_t lengthField = left >= 2 ? (stream[expectedAt] << 8) | stream[expectedAt + 1] : -1;
            if (next == FrameRing::Next::kMalformed) {
                fuzzCheck(lengthField >= 0 && (lengthField < 2 || lengthField + 2 > zarel::kMaxFrameSize),
                          kTarget, "only impossible length fields are refused");
                malformed = true;
                break;
            }
            if (next == FrameRing::Next::kIncomplete) {
                fuzzCheck(!allFed || lengthField < 0 || static_cast<size_t>(lengthField) + 2 > left, kTarget,
                          "a frame waits only while bytes are missing");
                if (allFed) ring->clear();
                break;
            }
            fuzzCheck(frameSize == lengthField + 2 && frameSize <= zarel::kMaxFrameSize, kTarget,
                      "a frame's size is its length field plus two");
            ring->take(frame.data(), frameSize);
            fuzzCheck(
                std::memcmp(frame.data(), stream.data() + expectedAt, static_cast<size_t>(frameSize)) == 0,
                kTarget, "a frame holds the stream's bytes");
            expectedAt += static_cast<size_t>(frameSize);

            auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(frameSize)));
            std::memcpy(block, frame.data(), static_cast<size_t>(frameSize));
            MessageIn* message = MessageIn::createWithFrame(block, frameSize);
            fuzzCheck(message->getCode() == static_cast<int16_t>((frame[2] << 8) | frame[3]), kTarget,
                      "the code is the frame's signed 16-bit field");
            readMessage(message);
            message->release();
        }
    }
}

}  // namespace fuzz
}  // namespace lark
