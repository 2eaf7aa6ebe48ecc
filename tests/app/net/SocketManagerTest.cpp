/*
 * Tests SocketManager, whose connection is run by a worker thread while the main thread's frames
 * deliver what it found. A test opens a connection to a peer process, steps the frame loop and
 * looks at the recorded statuses, 1 for open and 3 for closed, and at the recorded messages. Two
 * views are kept apart: getReadyState follows the worker at once, while the callbacks wait for a
 * frame or for close. Sleeping without stepping therefore lets the worker run ahead of the
 * callbacks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/net/GameSocket.h"
#include "app/net/MessageIn.h"
#include "app/net/MessageOut.h"
#include "app/net/SocketManager.h"
#include "tests/app/net/NetTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using lark::test::Bytes;
using lark::test::hex;
using lark::test::makeFrame;
using lark::test::payloadOf;
using lark::zarel::SocketManager;
using lark::zarel::SocketThreadHelper;
using Clock = std::chrono::steady_clock;

using Received = lark::test::ReceivedMessage;

class SocketManagerTest : public lark::test::ConnectionTest {
protected:
    void SetUp() override {
        manager = new SocketManager(loop.scheduler());
        listen(manager);
    }
    // Null after a test whose callback dropped the last reference itself.
    void TearDown() override {
        if (manager != nullptr) manager->release();
    }

    void listen(SocketManager* target) {
        target->setCallback([this](SocketManager*, int32_t status) { statuses.push_back(status); },
                            [this](SocketManager*, MessageIn* message) {
                                received.push_back(lark::test::receivedOf(message, loop.frames()));
                            });
    }

    // Returns with the attempt still under way and no frame run, so no status of the new
    // connection has come yet; open goes on until the first one.
    void start(const std::vector<std::string>& mode) {
        peer = lark::test::gamePeer(mode, ownedPeer);
        ASSERT_TRUE(peer->running());
        manager->create("127.0.0.1", peer->port());
    }
    void open(const std::vector<std::string>& mode) {
        start(mode);
        // Any status ends the wait, so the vector must be empty before; the check after it then
        // tells open from closed.
        ASSERT_TRUE(loop.runUntil([this] { return !statuses.empty(); }));
        ASSERT_EQ(statuses, std::vector<int32_t>{1});
    }

    bool sendMessage(int32_t code, const Bytes& payload) {
        MessageOut* message = manager->getMessageOut(code);
        // Results of the single writes are not looked at: a message with a failed write is refused
        // by send.
        for (uint8_t byte : payload) message->writeByte(byte);
        return manager->send(message);
    }

    SocketManager* manager = nullptr;
    std::vector<int32_t> statuses;
    std::vector<Received> received;
};

TEST_F(SocketManagerTest, HostThatIsNoAddressReportsClosedOnceAndReadsClosed) {
    EXPECT_EQ(manager->getReadyState(), SocketManager::kClosed);
    manager->create("abc", 80);
    EXPECT_TRUE(log.contains("[SocketManager::create] _ip: abc, _port: 80"));
    ASSERT_TRUE(loop.runUntil([this] { return !statuses.empty(); }));
    loop.runFor(150);
    EXPECT_EQ(statuses, std::vector<int32_t>{3});
    EXPECT_EQ(manager->getReadyState(), SocketManager::kClosed);
    // The attempt's end was reported: close has nothing more to report.
    manager->close();
    manager->close();
    EXPECT_EQ(statuses, std::vector<int32_t>{3});
    EXPECT_EQ(manager->getReadyState(), SocketManager::kClosed);
}

TEST_F(SocketManagerTest, ConnectionThePeerClosedReadsClosedAndRefusesMessages) {
    open({"send", "close", "sleep:100", hex(makeFrame(7, {1}))});
    // Status 3 comes after the message that arrived before the close, so one message must be there
    // when the wait ends.
    ASSERT_TRUE(loop.runUntil([this] { return statuses.size() >= 2; }));
    EXPECT_EQ(statuses, (std::vector<int32_t>{1, 3}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(manager->getReadyState(), SocketManager::kClosed);
    loop.runFor(100);
    EXPECT_EQ(manager->getReadyState(), SocketManager::kClosed);
    EXPECT_FALSE(sendMessage(1, {2}));
    manager->close();
    EXPECT_EQ(statuses, (std::vector<int32_t>{1, 3}));
}

TEST_F(SocketManagerTest, EndReadsClosedBeforeItsStatusArrivesAndIsReportedOnce) {
    open({"send", "close", "sleep:100"});
    // No frame runs: the worker's end waits undelivered.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The state changes without any frame, straight from the worker, while the status vector stays
    // as it was.
    while (manager->getReadyState() != SocketManager::kClosed && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(manager->getReadyState(), SocketManager::kClosed);
    EXPECT_EQ(statuses, std::vector<int32_t>{1});
    // close itself reports the end that still waits. The frames run afterwards must not report it
    // a second time.
    manager->close();
    EXPECT_EQ(statuses, (std::vector<int32_t>{1, 3}));
    loop.runFor(100);
    EXPECT_EQ(statuses, (std::vector<int32_t>{1, 3}));
}

TEST_F(SocketManagerTest, MessageWithAFailedWriteIsRefusedWholeAndTheOthersGo) {
    open({"record"});
    // A text of 70000 bytes cannot fit a frame of at most 20480, so the write fails and spoils the
    // message; the integer written after it must not make it sendable again.
    const auto sent = lark::test::sendAroundABrokenMessage(
        manager, [](MessageOut* m) { return m->writeString(std::string(70000, 'x')); });
    EXPECT_TRUE(sent.before && sent.after);
    EXPECT_FALSE(sent.failedWrite || sent.broken);
    EXPECT_TRUE(log.contains("message 2 lost a field that could not be written; not sent"));
    EXPECT_TRUE(peer->waitForLine("FRAME 0006000300000009", 10));
    manager->close();
    ASSERT_TRUE(peer->waitForLine("CLOSED", 10));
    EXPECT_EQ(peer->output(), lark::test::kRecordedAroundABrokenMessage);
}

TEST_F(SocketManagerTest, RefusedConnectionReportsClosedAndNeverOpen) {
    manager->create("127.0.0.1", lark::test::closedPort());
    ASSERT_TRUE(loop.runUntil([this] { return !statuses.empty(); }));
    loop.runFor(100);
    EXPECT_EQ(statuses, std::vector<int32_t>{3});
    EXPECT_NE(manager->getReadyState(), SocketManager::kOpen);
}

TEST_F(SocketManagerTest, SentMessageLeavesAsExactlyItsFrame) {
    open({"record"});
    MessageOut* message = manager->getMessageOut(0x1234);
    message->writeInt(-2);
    ASSERT_TRUE(manager->send(message));
    // Length 0006 counts the code and the four bytes of the integer; the code is 1234 and -2 is
    // fffffffe, high byte first.
    EXPECT_TRUE(peer->waitForLine("FRAME 00061234fffffffe", 10));
}

TEST_F(SocketManagerTest, MessagesAreDroppedWhileConnectingAndQueuedOnceOpen) {
    lark::test::SilentListener listener;
    manager->create("127.0.0.1", listener.port());
    MessageOut* early = manager->getMessageOut(1);
    // send gives up one reference even when it refuses the message. The extra one keeps the object
    // alive, and the count must then be back at 1.
    early->retain();
    EXPECT_FALSE(manager->send(early));
    EXPECT_EQ(early->getReferenceCount(), 1u);
    early->release();
    EXPECT_TRUE(log.contains("SocketManager::send: not connected; message 1 dropped"));

    // Open, but the status has not reached the callback: no frame has run.
    start({"echo"});
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (manager->getReadyState() != SocketManager::kOpen && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The second create ends the first attempt and may report it with 3; the open status cannot
    // have come, as no frame has run.
    EXPECT_TRUE(statuses.empty() || statuses.back() == 3);
    statuses.clear();
    ASSERT_TRUE(sendMessage(2, {7, 8}));
    ASSERT_TRUE(loop.runUntil([this] { return !received.empty(); }));
    EXPECT_EQ(statuses, std::vector<int32_t>{1});
    EXPECT_EQ(received[0].code, 2);
    EXPECT_EQ(received[0].payload, (Bytes{7, 8}));
}

TEST_F(SocketManagerTest, FramesArrivingTogetherReachTheCallbackInOrderInOneFrame) {
    // Codes are read back as signed 16 bits: 0x9C41 is 40001, and 40001 - 65536 gives -25535.
    const Bytes a = makeFrame(0x9C41, payloadOf(3, 1));
    const Bytes b = makeFrame(5, payloadOf(0, 2));
    const Bytes c = makeFrame(6, payloadOf(1000, 3));
    start({"send", "stay", "sleep:300", hex(a) + hex(b) + hex(c)});
    ASSERT_TRUE(loop.runUntil([this] { return received.size() >= 3; }));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].code, -25535);
    EXPECT_EQ(received[1].code, 5);
    EXPECT_EQ(received[2].code, 6);
    EXPECT_EQ(received[2].payload, payloadOf(1000, 3));
    EXPECT_EQ(received[0].frame, received[2].frame);
}

TEST_F(SocketManagerTest, CloseReturnsWithinAboutASleepTimeAndNothingArrivesAfterwards) {
    open({"echo"});
    for (int i = 0; i < 20; ++i) sendMessage(i, payloadOf(100, uint8_t(i)));
    // No frame runs, so echoes can gather on the worker's side; close must drop them rather than
    // let them be delivered later.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = Clock::now();
    manager->close();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    // close reports the 3 before it returns; no frame has run since.
    EXPECT_EQ(statuses, (std::vector<int32_t>{1, 3}));
    const size_t messages = received.size();
    loop.runFor(200);
    EXPECT_EQ(received.size(), messages);
    EXPECT_EQ(statuses.size(), 2u);
    EXPECT_FALSE(sendMessage(1, {}));
}

TEST_F(SocketManagerTest, CloseDuringConnectReturnsPromptly) {
    lark::test::SilentListener listener;
    manager->create("127.0.0.1", listener.port());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    manager->close();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(statuses, std::vector<int32_t>{3});

    // Destroying a manager that is still connecting returns as promptly and
    // calls nothing.
    auto* other = new SocketManager(loop.scheduler());
    listen(other);
    other->create("127.0.0.1", listener.port());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto destroyed = Clock::now();
    other->release();
    EXPECT_LT(Clock::now() - destroyed, std::chrono::seconds(2));
    EXPECT_EQ(statuses, std::vector<int32_t>{3});
}

TEST_F(SocketManagerTest, SleepTimeZeroStillDelivers) {
    manager->setSocketSleepTime(0);
    EXPECT_EQ(manager->getSocketSleepTime(), 0);
    open({"echo"});
    ASSERT_TRUE(sendMessage(3, {1, 2, 3}));
    ASSERT_TRUE(loop.runUntil([this] { return !received.empty(); }));
    EXPECT_EQ(received[0].payload, (Bytes{1, 2, 3}));
}

TEST_F(SocketManagerTest, PeerThatNeverReadsEndsTheConnectionWithBoundedQueues) {
    open({"never-read"});
    const Bytes payload = payloadOf(20000, 1);
    // Counts accepted messages, each a frame of 20004 bytes, so the limit of 2000 below allows
    // about 40 MB.
    int sent = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (statuses.size() < 2 && Clock::now() < deadline) {
        if (sendMessage(1, payload)) ++sent;
        loop.step();
    }
    EXPECT_EQ(statuses, (std::vector<int32_t>{1, 3}));
    // Either side may give up first, the queue filled by send or the socket the worker writes to,
    // and each leaves its own text.
    EXPECT_TRUE(log.contains("#send queue full") || log.contains("the peer takes no bytes"));
    // What was accepted fits in the bound and the system's buffers.
    EXPECT_LT(sent, 2000);
    EXPECT_FALSE(sendMessage(1, payload));
    EXPECT_EQ(manager->getReadyState(), SocketManager::kClosed);
}

TEST_F(SocketManagerTest, FloodingPeerIsReadNoFasterThanFramesTakeIt) {
    open({"flood"});
    size_t largestFrame = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < end) {
        // A slow main thread: the worker has time to fill its side.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const size_t before = received.size();
        loop.step();
        largestFrame = std::max(largestFrame, (received.size() - before) * 1000);
    }
    // Without this the bound below would also hold for a connection that delivered nothing.
    EXPECT_GT(received.size(), 0u);
    // The worker checks the bound before each read, so one read (at most a
    // ring's worth of frames) may land on top of it.
    EXPECT_LE(largestFrame, static_cast<size_t>(SocketThreadHelper::kMaxPendingReceiveBytes +
                                                GameSocket::kRingSize + 1000));
}

TEST_F(SocketManagerTest, GarbageStreamsNeverYieldABrokenMessage) {
    peer = lark::test::gamePeer({"garbage", "1", "400"}, ownedPeer);
    ASSERT_TRUE(peer->running());
    for (int seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        statuses.clear();
        received.clear();
        manager->create("127.0.0.1", peer->port());
        // A connection ends the wait by opening and then closing, or by failing outright with 3 as
        // its first status.
        ASSERT_TRUE(loop.runUntil(
            [this] { return statuses.size() >= 2 || (!statuses.empty() && statuses[0] == 3); }));
        for (const Received& message : received) EXPECT_LE(message.payload.size() + 4, 20480u);
        manager->close();
    }
}

TEST_F(SocketManagerTest, CallbacksMayCloseTheConnectionMidDelivery) {
    const Bytes frame = makeFrame(5, payloadOf(10, 1));
    start({"send", "stay", "sleep:300", hex(frame) + hex(frame) + hex(frame)});
    manager->setCallback([this](SocketManager*, int32_t status) { statuses.push_back(status); },
                         [this](SocketManager* owner, MessageIn* message) {
                             received.push_back({message->getCode(), Bytes(), loop.frames()});
                             // The other two messages may wait in the same batch; closing from
                             // inside the callback must discard them and still report 3 once.
                             owner->close();
                         });
    ASSERT_TRUE(loop.runUntil([this] { return !received.empty(); }));
    loop.runFor(100);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(statuses, (std::vector<int32_t>{1, 3}));
}

TEST_F(SocketManagerTest, CallbackMayDropTheLastReferenceToTheManager) {
    const Bytes frame = makeFrame(5, payloadOf(10, 1));
    start({"send", "stay", "sleep:300", hex(frame) + hex(frame)});
    int messages = 0;
    manager->setCallback(nullptr, [this, &messages](SocketManager* owner, MessageIn*) {
        ++messages;
        owner->release();
        // TearDown must not release the manager again.
        manager = nullptr;
    });
    ASSERT_TRUE(loop.runUntil([&messages] { return messages > 0; }));
    // More frames with the manager gone: the scheduler must no longer call it, and the second
    // message must not arrive.
    loop.runFor(100);
    EXPECT_EQ(messages, 1);
}

TEST_F(SocketManagerTest, SecondCreateClosesTheFirstConnection) {
    open({"echo"});
    // The echo peer is shared, so this is the same process as before and the test makes a second
    // connection to it.
    lark::test::PeerProcess* second = lark::test::sharedGamePeer("echo");
    manager->create("127.0.0.1", second->port());
    ASSERT_TRUE(loop.runUntil([this] { return statuses.size() >= 3; }));
    EXPECT_EQ(statuses, (std::vector<int32_t>{1, 3, 1}));
    ASSERT_TRUE(sendMessage(9, {9}));
    ASSERT_TRUE(loop.runUntil([this] { return !received.empty(); }));
    EXPECT_EQ(received[0].code, 9);
}

// Random sizes and codes through the echo peer: every message comes back in
// order and byte for byte. Sends are paced to keep at most `window` bytes in
// flight, as a client waiting for answers does.
void echoMany(lark::test::FrameLoop& loop, SocketManager* manager, std::vector<Received>& received, int count,
              size_t largestPayload, size_t window) {
    // A fixed seed gives the same sizes, codes and bytes on each run, so a failure can be
    // repeated.
    std::mt19937 random(20260101);
    std::vector<std::pair<int32_t, Bytes>> sent;
    size_t inFlight = 0;
    size_t checked = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(180);
    while (checked < static_cast<size_t>(count) && Clock::now() < deadline) {
        // The window is checked before the size is drawn, so the last message sent may reach past
        // it by up to its own length.
        while (sent.size() < static_cast<size_t>(count) && inFlight < window) {
            // About one message in a hundred has the largest size; the others take 0 to an eighth
            // of it, so 0 to 2559 for 20476.
            const size_t size = random() % 100 == 0 ? largestPayload : random() % (largestPayload / 8 + 1);
            Bytes payload(size);
            for (uint8_t& byte : payload) byte = uint8_t(random());
            // Signed 16 bits, the form in which getCode returns it, so the two compare equal.
            const auto code = static_cast<int16_t>(random());
            MessageOut* message = manager->getMessageOut(code);
            for (uint8_t byte : payload) message->writeByte(byte);
            ASSERT_TRUE(manager->send(message));
            inFlight += size + 4;
            sent.emplace_back(code, std::move(payload));
        }
        loop.step();
        // checked carries over between rounds, so each message is compared once, against the sent
        // one at the same position.
        for (; checked < received.size(); ++checked) {
            // A message too many fails here instead of indexing past the end of sent.
            ASSERT_LT(checked, sent.size());
            ASSERT_EQ(received[checked].code, sent[checked].first) << checked;
            ASSERT_EQ(received[checked].payload, sent[checked].second) << checked;
            inFlight -= sent[checked].second.size() + 4;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(checked, static_cast<size_t>(count));
}

TEST_F(SocketManagerTest, TenThousandEchoedMessagesReturnInOrderByteForByte) {
    open({"echo"});
    // 20476 is the largest payload: with the four header bytes it fills a frame of 20480.
    echoMany(loop, manager, received, 10000, 20476, 256 * 1024);
    EXPECT_EQ(statuses, std::vector<int32_t>{1});
}

TEST_F(SocketManagerTest, TenThousandMessagesEchoedByteByByteReturnIntact) {
    open({"echo-bytewise"});
    // Frames are at most 68 bytes and about 4096 bytes are in flight; coming back a byte at a
    // time, even the length field may arrive in halves.
    echoMany(loop, manager, received, 10000, 64, 4096);
    EXPECT_EQ(statuses, std::vector<int32_t>{1});
}

}  // namespace
