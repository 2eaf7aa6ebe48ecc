/*
 * Drives a GameSocket straight against a loopback peer, with no manager or worker in between. The
 * mode strings tell the peer what to send or record; the fixture connects, then polls readFrame
 * until a whole frame comes or the socket is no longer valid. Validity shows that a connection
 * ended and the captured log shows why. Frame size, ring and send buffer are probed at their
 * limits with frames built byte by byte.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/net/GameSocket.h"
#include "app/net/WakePipe.h"
#include "tests/app/net/NetTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using lark::test::Bytes;
using lark::test::hex;
using lark::test::makeFrame;
using lark::test::payloadOf;
using Clock = std::chrono::steady_clock;

constexpr int kWaitSeconds = 10;

class GameSocketTest : public ::testing::Test {
protected:
    // A socket connected to a peer running the mode.
    GameSocket* connectTo(const std::vector<std::string>& mode) {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // method returns a pointer.
        peer = lark::test::gamePeer(mode, ownedPeer);
        EXPECT_TRUE(peer->running());
        EXPECT_TRUE(socket->connect("127.0.0.1", peer->port(), 30, false));
        return socket.get();
    }

    // The next frame, waiting for it; empty when the socket ends first.
    Bytes nextFrame() {
        Bytes frame(lark::zarel::kMaxFrameSize);
        const auto deadline = Clock::now() + std::chrono::seconds(kWaitSeconds);
        while (Clock::now() < deadline && socket->isValid()) {
            // In and out: readFrame takes the buffer's capacity here and leaves the frame's length
            // in it, so it is set anew on each pass.
            int32_t length = static_cast<int32_t>(frame.size());
            if (socket->readFrame(frame.data(), length)) {
                frame.resize(static_cast<size_t>(length));
                return frame;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Bytes();
    }

    // Reads until the socket drops itself; false when it does not in time.
    bool waitForDrop() {
        Bytes frame(lark::zarel::kMaxFrameSize);
        const auto deadline = Clock::now() + std::chrono::seconds(kWaitSeconds);
        while (Clock::now() < deadline && socket->isValid()) {
            int32_t length = static_cast<int32_t>(frame.size());
            socket->readFrame(frame.data(), length);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !socket->isValid();
    }

    // Members are destroyed in reverse order: the socket goes first, then an owned peer, and the
    // log captures until last.
    lark::test::LogCapture log;
    lark::test::PeerProcess* peer = nullptr;
    std::unique_ptr<lark::test::PeerProcess> ownedPeer;
    std::unique_ptr<GameSocket> socket = std::make_unique<GameSocket>();
};

TEST_F(GameSocketTest, FramesUpToTheLimitArriveAndLargerOrCodelessOnesDropTheConnection) {
    struct Case {
        int32_t lengthField;
        bool delivered;
    };
    // The length field counts the bytes after itself, so a frame is two bytes longer: 20478 makes
    // 20480, the largest accepted, and 20479 makes 20481. A field of 2 is a code with no payload;
    // 0 and 1 leave no room for the code.
    const Case cases[] = {{20478, true}, {20479, false}, {20480, false}, {0, false}, {1, false}, {2, true}};
    // One peer; each connection gets the frames of the next case.
    std::vector<std::string> mode = {"send", "stay"};
    std::vector<Bytes> frames;
    const Bytes after = makeFrame(9, payloadOf(10, 1));
    for (const Case& c : cases) {
        // Built by hand because makeFrame cannot write a field below 2. For 20478 the two bytes
        // are 0x4F and 0xFE, and the body supplies the code as well as the payload.
        Bytes frame = {uint8_t(c.lengthField >> 8), uint8_t(c.lengthField)};
        const Bytes body = payloadOf(static_cast<size_t>(c.lengthField), 3);
        frame.insert(frame.end(), body.begin(), body.end());
        if (!frames.empty()) mode.push_back("/");
        mode.push_back(hex(frame));
        // Follows each tested frame: arriving intact, it shows that the socket found the right end
        // of the frame before it.
        mode.push_back(hex(after));
        frames.push_back(frame);
    }
    peer = lark::test::gamePeer(mode, ownedPeer);
    ASSERT_TRUE(peer->running());
    for (size_t i = 0; i < frames.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.lengthField);
        log.clear();
        socket = std::make_unique<GameSocket>();
        ASSERT_TRUE(socket->connect("127.0.0.1", peer->port(), 30, false));
        if (c.delivered) {
            EXPECT_EQ(nextFrame(), frames[i]);
            EXPECT_EQ(nextFrame(), after);
            EXPECT_TRUE(socket->isValid());
        } else {
            EXPECT_TRUE(waitForDrop());
            EXPECT_TRUE(log.contains("is refused (4 to 20480); connection dropped"));
        }
    }
}

TEST_F(GameSocketTest, FrameAcrossTheRingsEndArrivesWhole) {
    // 64000 bytes of frames, then one that runs past byte 65536 of the
    // stream, which is where the ring wraps.
    std::vector<Bytes> frames;
    std::vector<std::string> mode = {"send", "stay"};
    for (int i = 0; i < 4; ++i) frames.push_back(makeFrame(i, payloadOf(16000 - 4, uint8_t(i))));
    // This frame covers stream bytes 64000 to 67999: 1536 bytes lie before the wrap and 2464 after
    // it. The next one starts past the wrap and shows that the read position is right again.
    frames.push_back(makeFrame(77, payloadOf(4000 - 4, 77)));
    frames.push_back(makeFrame(78, payloadOf(100, 78)));
    for (const Bytes& frame : frames) mode.push_back(hex(frame));
    connectTo(mode);
    for (const Bytes& frame : frames) EXPECT_EQ(nextFrame(), frame);
}

TEST_F(GameSocketTest, FramesInOnePieceComeOutOneByOneAndHalfAFrameWaits) {
    const Bytes first = makeFrame(1, payloadOf(5, 1));
    const Bytes second = makeFrame(2, payloadOf(0, 2));
    const Bytes third = makeFrame(3, payloadOf(300, 3));
    // The third frame is 304 bytes, so 608 digits; the first 200 digits carry its length, its code
    // and 96 payload bytes. The rest follows after the peer's pause.
    const std::string split = hex(third);
    connectTo(
        {"send", "stay", hex(first) + hex(second) + split.substr(0, 200), "sleep:400", split.substr(200)});
    EXPECT_EQ(nextFrame(), first);
    EXPECT_EQ(nextFrame(), second);
    // Only part of the third frame is there for a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Bytes frame(lark::zarel::kMaxFrameSize);
    int32_t length = static_cast<int32_t>(frame.size());
    // False with the socket still valid means not yet complete. The bytes already there must stay,
    // or the next read could not return the whole frame.
    EXPECT_FALSE(socket->readFrame(frame.data(), length));
    EXPECT_TRUE(socket->isValid());
    EXPECT_EQ(nextFrame(), third);
}

TEST_F(GameSocketTest, QueuingPastTheSendBufferFlushesFirst) {
    connectTo({"record"});
    const Bytes big = makeFrame(1, payloadOf(8000 - 4, 1));
    const Bytes small = makeFrame(2, payloadOf(500 - 4, 2));
    ASSERT_TRUE(socket->queueSend(big.data(), 8000));
    EXPECT_EQ(socket->pendingSendBytes(), 8000);
    ASSERT_TRUE(socket->queueSend(small.data(), 500));
    // 500 and not 8500: the second message did not fit behind the first, so queueSend sent the
    // 8000 bytes before it stored the new ones.
    EXPECT_EQ(socket->pendingSendBytes(), 500);
    ASSERT_TRUE(socket->flush());
    EXPECT_TRUE(peer->waitForLine("FRAME " + hex(big), kWaitSeconds));
    EXPECT_TRUE(peer->waitForLine("FRAME " + hex(small), kWaitSeconds));

    // One frame larger than the buffer still goes out when it is empty.
    const Bytes largest = makeFrame(3, payloadOf(20480 - 4, 3));
    ASSERT_TRUE(socket->queueSend(largest.data(), 20480));
    ASSERT_TRUE(socket->flush());
    EXPECT_TRUE(peer->waitForLine("FRAME " + hex(largest), kWaitSeconds));
    const Bytes tooLarge(20481, 0);
    EXPECT_FALSE(socket->queueSend(tooLarge.data(), 20481));
    EXPECT_TRUE(socket->isValid());
}

TEST_F(GameSocketTest, PeerThatNeverReadsEndsTheConnectionInsteadOfGrowingTheQueue) {
    connectTo({"never-read"});
    const Bytes frame = makeFrame(1, payloadOf(8000 - 4, 1));
    // The count caps the loop at 800 MB should the queue grow without end; the expected exit is
    // queueSend failing once the socket has given up.
    int queued = 0;
    while (queued < 100000 && socket->queueSend(frame.data(), 8000)) ++queued;
    EXPECT_LT(queued, 100000);
    EXPECT_FALSE(socket->isValid());
    EXPECT_TRUE(log.contains("the peer takes no bytes"));
}

TEST_F(GameSocketTest, PeerCloseDeliversWhatArrivedThenDrops) {
    const Bytes frame = makeFrame(4, payloadOf(30, 4));
    connectTo({"send", "close", hex(frame) + hex(frame)});
    EXPECT_EQ(nextFrame(), frame);
    EXPECT_EQ(nextFrame(), frame);
    EXPECT_TRUE(waitForDrop());
    EXPECT_FALSE(log.contains("middle of a frame"));
}

TEST_F(GameSocketTest, CloseInTheMiddleOfAFrameLosesOnlyThatFrame) {
    const Bytes whole = makeFrame(4, payloadOf(30, 4));
    const Bytes part = makeFrame(5, payloadOf(30, 5));
    // Ten of the 34 bytes are sent. The log counts those ten, which arrived, not the 24 still due.
    connectTo({"send", "close", hex(whole) + hex(Bytes(part.begin(), part.begin() + 10))});
    EXPECT_EQ(nextFrame(), whole);
    EXPECT_TRUE(waitForDrop());
    EXPECT_TRUE(log.contains("the peer closed in the middle of a frame (10 bytes lost)"));
}

TEST_F(GameSocketTest, ResetByThePeerDrops) {
    connectTo({"send", "reset", "sleep:100"});
    EXPECT_TRUE(waitForDrop());
    EXPECT_TRUE(log.contains("Connection reset by peer"));
}

TEST_F(GameSocketTest, HostTextsThatAreNoNumericAddressFailAtOnce) {
    // The broadcast address is well formed, yet it has the value inet_addr returns for an error,
    // and connect must refuse it like the others.
    for (const char* host : {"abc", "255.255.255.255", "", "1.2.3.4.5"}) {
        GameSocket attempt;
        const auto start = Clock::now();
        EXPECT_FALSE(attempt.connect(host, 80, 30, false)) << host;
        EXPECT_FALSE(attempt.isValid());
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << host;
    }
    GameSocket v6;
    EXPECT_FALSE(v6.connect("fe80::1", 1, 1, false));
    EXPECT_TRUE(v6.isIPv6());
    EXPECT_FALSE(v6.isValid());

    // The classic short form of a dotted address.
    peer = lark::test::gamePeer({"echo"}, ownedPeer);
    EXPECT_TRUE(socket->connect("127.1", peer->port(), 30, true));
    EXPECT_FALSE(socket->isIPv6());
    const Bytes frame = makeFrame(8, payloadOf(3, 8));
    ASSERT_TRUE(socket->queueSend(frame.data(), static_cast<int32_t>(frame.size())));
    ASSERT_TRUE(socket->flush());
    EXPECT_EQ(nextFrame(), frame);
}

TEST_F(GameSocketTest, RefusedConnectionIsNotReportedOpen) {
    EXPECT_FALSE(socket->connect("127.0.0.1", lark::test::closedPort(), 30, false));
    EXPECT_FALSE(socket->isValid());
    EXPECT_TRUE(log.contains("Connection refused"));
}

TEST_F(GameSocketTest, ConnectReturnsPromptlyWhenCancelled) {
    lark::test::SilentListener listener;
    lark::zarel::WakePipe cancel;
    std::thread canceller([&cancel] {
        // Long enough for connect to be waiting already, so the wake must interrupt a wait and not
        // just be found at its start.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        cancel.wake();
    });
    const auto start = Clock::now();
    EXPECT_FALSE(socket->connect("127.0.0.1", listener.port(), 30, false, cancel.readDescriptor()));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(socket->isValid());
    // The join comes before cancel goes out of scope, and a thread destroyed while joinable would
    // end the process. The checks above are EXPECTs so that it is reached.
    canceller.join();
}

TEST_F(GameSocketTest, DescriptorsAboveTheSelectRangeWork) {
    std::vector<int> filler;
    // New descriptors take the lowest free number, so 1100 held ones push the socket past 1024,
    // the size of select's descriptor set on Linux.
    while (filler.size() < 1100) {
        const int descriptor = ::open("/dev/null", O_RDONLY);
        if (descriptor < 0) break;
        filler.push_back(descriptor);
    }
    if (filler.size() < 1100) {
        for (int descriptor : filler) ::close(descriptor);
        GTEST_SKIP() << "cannot open 1100 descriptors";
    }
    connectTo({"echo"});
    EXPECT_GT(socket->descriptor(), 1024);
    const Bytes frame = makeFrame(8, payloadOf(100, 8));
    ASSERT_TRUE(socket->queueSend(frame.data(), static_cast<int32_t>(frame.size())));
    ASSERT_TRUE(socket->flush());
    EXPECT_EQ(nextFrame(), frame);
    socket.reset();
    for (int descriptor : filler) ::close(descriptor);
}

TEST_F(GameSocketTest, AliveCheckSeesAPeerThatHasGone) {
    connectTo({"accept-close"});
    const auto deadline = Clock::now() + std::chrono::seconds(kWaitSeconds);
    while (Clock::now() < deadline && socket->checkAlive()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(socket->isValid());

    // The other half: a check that always failed would pass the loop above.
    socket = std::make_unique<GameSocket>();
    connectTo({"echo"});
    EXPECT_TRUE(socket->checkAlive());
}

}  // namespace
