// GameSocket: the non-blocking TCP endpoint of the game-server protocol,
// with one fixed send buffer and one fixed receive ring (FrameRing) that
// cuts the received stream into frames (FrameFormat.h). It knows nothing of
// message contents and does no name lookup: the host is a numeric IPv4 or
// IPv6 address.
//
// The socket drops itself (closes the descriptor and forgets every buffered
// byte) when the peer closes and no whole frame is left, on a fatal send or
// receive error, on a frame whose length field no receiver accepts, and when
// the peer takes no bytes while the send buffer is full. Callers learn it
// from a false result and from isValid(). Not safe for concurrent use: one
// thread at a time.
#pragma once

#include <cstdint>

#include "app/net/FrameFormat.h"
#include "app/net/FrameRing.h"

class GameSocket {
public:
    // Queued bytes beyond this are flushed before more are queued.
    static constexpr int32_t kSendBufferSize = 8192;
    static constexpr int32_t kRingSize = lark::zarel::FrameRing::kSize;

    GameSocket();
    ~GameSocket();
    GameSocket(const GameSocket&) = delete;
    GameSocket& operator=(const GameSocket&) = delete;

    // Closes any descriptor and forgets every buffered byte.
    void reset();

    // Connects without blocking longer than timeoutSeconds, or until
    // cancelDescriptor (when not -1) becomes readable. A refused or failed
    // connection is reported as false, never as open. Every false return
    // leaves no descriptor.
    bool connect(const char* host, int port, int timeoutSeconds, bool keepAlive, int cancelDescriptor = -1);
    bool isValid() const { return _descriptor >= 0; }
    int descriptor() const { return _descriptor; }
    bool isIPv6() const { return _ipv6; }

    // Appends a frame's bytes to the send buffer, flushing first when they
    // do not fit; when they still do not fit the peer is not reading: the
    // socket drops itself (logged). A frame larger than kMaxFrameSize is
    // refused without touching the connection.
    bool queueSend(const uint8_t* bytes, int32_t count);
    // True when count bytes can be queued now without dropping the
    // connection (flushing if that makes room).
    bool canQueue(int32_t count);
    int32_t pendingSendBytes() const { return _sendLength; }
    // Hands the send buffer to the system once; bytes it does not take stay.
    bool flush();

    void drop();

    // Takes one whole frame out of the ring into destination; length gives
    // the destination's capacity and receives the frame's size. False when
    // no whole frame is there yet, or the connection ended (see isValid).
    bool readFrame(uint8_t* destination, int32_t& length);
    // Takes one whole frame out of the ring into a block from the C heap of
    // exactly its size, which the caller frees. Null when no whole frame is
    // there yet or the connection ended (*length 0), or when no block could
    // be had (*length is the frame's size; the frame stays buffered).
    uint8_t* takeFrame(int32_t* length);
    // A one-byte peek: false (and dropped) when the peer has gone.
    bool checkAlive();

private:
    bool openDescriptor(bool keepAlive);
    bool waitForConnect(int timeoutSeconds, int cancelDescriptor, const char* host, int port);
    bool fillRing();
    // Receives until the ring holds a whole frame or nothing more comes;
    // drops the connection on a malformed frame and on a peer that closed
    // with no whole frame left.
    lark::zarel::FrameRing::Next awaitFrame(int32_t* frameSize);
    void fail(const char* operation, int error);

    bool _ipv6 = false;
    int _descriptor = -1;
    // Room for one frame of the largest size: a frame that alone exceeds
    // kSendBufferSize still goes out when the buffer is empty.
    uint8_t _sendBuffer[lark::zarel::kMaxFrameSize] = {};
    int32_t _sendLength = 0;
    lark::zarel::FrameRing _ring;
    // The peer has closed its side; frames already buffered are still read.
    bool _peerClosed = false;
};
