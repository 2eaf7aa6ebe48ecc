/*
 * Runs MessageManager on a frame loop of the test's own and watches the two things it reports: the
 * result of a connection attempt, 1 or 0, and the messages it hands to the handler registered for
 * their code. Messages are read and dispatched in the scheduler's update, so a test that runs no
 * frame holds them back. A peer process supplies or records the bytes; other messages are put in
 * by hand through handleMessageIn.
 */
#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/net/MessageIn.h"
#include "app/net/MessageManager.h"
#include "app/net/MessageOut.h"
#include "tests/app/net/NetTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using lark::test::Bytes;
using lark::test::hex;
using lark::test::makeFrame;
using lark::test::payloadOf;
using Clock = std::chrono::steady_clock;

using Dispatched = lark::test::ReceivedMessage;

// The frame is copied into a malloc block that nothing here frees: it passes to the message. The
// caller owns the returned message and releases it, as inject does.
MessageIn* messageWithCode(int32_t code, const Bytes& payload) {
    const Bytes frame = makeFrame(code, payload);
    auto* block = static_cast<uint8_t*>(std::malloc(frame.size()));
    std::memcpy(block, frame.data(), frame.size());
    return MessageIn::createWithFrame(block, static_cast<int32_t>(frame.size()));
}

class MessageManagerTest : public lark::test::ConnectionTest {
protected:
    void SetUp() override {
        manager = new MessageManager(loop.scheduler());
        manager->setCallback([this](MessageManager*, int32_t result) { results.push_back(result); });
    }
    // Runs before the fixture's members are destroyed, so the manager still has its scheduler and
    // the vectors its callbacks fill.
    void TearDown() override { manager->release(); }

    // The frame number grows after each update, so messages dispatched in one update carry the
    // same number. The vector must outlive the handler.
    MessageManager::Handler recordInto(std::vector<Dispatched>* into) {
        return [this, into](MessageIn* message) {
            into->push_back(lark::test::receivedOf(message, loop.frames()));
        };
    }

    void connect(const std::vector<std::string>& mode) {
        peer = lark::test::gamePeer(mode, ownedPeer);
        ASSERT_TRUE(peer->running());
        EXPECT_TRUE(manager->create("127.0.0.1", peer->port()));
        // Needs results to be empty beforehand, as an earlier result would end the wait at once.
        // When a test has another attempt pending, the single 1 below also shows that the other
        // one reported nothing.
        ASSERT_TRUE(loop.runUntil([this] { return !results.empty(); }));
        ASSERT_EQ(results, std::vector<int32_t>{1});
        EXPECT_TRUE(manager->isConnect());
    }

    // Hands in a message as a script does: the manager keeps its own
    // reference, the caller drops its one.
    void inject(int32_t code, const Bytes& payload) {
        MessageIn* message = messageWithCode(code, payload);
        manager->handleMessageIn(message);
        message->release();
    }

    MessageManager* manager = nullptr;
    std::vector<int32_t> results;
    std::vector<Dispatched> dispatched;
};

TEST_F(MessageManagerTest, RefusedConnectionReportsZeroOnceAndReadsNothing) {
    manager->create("127.0.0.1", lark::test::closedPort());
    ASSERT_TRUE(loop.runUntil([this] { return !results.empty(); }));
    loop.runFor(100);
    EXPECT_EQ(results, std::vector<int32_t>{0});
    EXPECT_FALSE(manager->isConnect());
    EXPECT_FALSE(manager->send(manager->getMessageOut(1)));
}

TEST_F(MessageManagerTest, FramesArrivingTogetherAreDispatchedInOrderWithinOneUpdate) {
    const Bytes first = makeFrame(12, payloadOf(4, 1));
    const Bytes second = makeFrame(12, payloadOf(9, 2));
    connect({"send", "stay", "sleep:200", hex(first) + hex(second)});
    // The frames wait in the socket until an update reads them, so a handler
    // registered now still receives them.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    manager->addSocketHandler(12, recordInto(&dispatched));
    ASSERT_TRUE(loop.runUntil([this] { return dispatched.size() >= 2; }));
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[0].payload, payloadOf(4, 1));
    EXPECT_EQ(dispatched[1].payload, payloadOf(9, 2));
    // Equal frame numbers mean that one update emptied the socket instead of taking one frame each
    // time.
    EXPECT_EQ(dispatched[0].frame, dispatched[1].frame);
}

TEST_F(MessageManagerTest, UnhandledCodesAndFailingHandlersAreLoggedInGbk) {
    manager->addSocketHandler(2, [](MessageIn*) { throw std::runtime_error("handler failed"); });
    manager->addSocketHandler(3, recordInto(&dispatched));
    manager->removeSocketHandler(4);
    // The refused attempt is enough: once its result is reported, updates dispatch injected
    // messages.
    manager->create("127.0.0.1", lark::test::closedPort());
    ASSERT_TRUE(loop.runUntil([this] { return !results.empty(); }));
    // Code -7 has no handler, 2 throws and 3 records. All are dispatched in one step, so the
    // exception must not stop the message behind it.
    for (int32_t code : {-7, 2, 3}) inject(code, {});
    loop.step();
    EXPECT_TRUE(log.contains("\xCE\xB4\xCC\xED\xBC\xD3\xD6\xA1\xCC\xFD\xD0\xAD\xD2\xE9\xA3\xBA-7"));
    EXPECT_TRUE(log.contains("2:\xD0\xAD\xD2\xE9\xB1\xA8\xB4\xED"));
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].code, 3);
}

TEST_F(MessageManagerTest, InjectedMessagesWaitForTheFirstReportedAttempt) {
    manager->addSocketHandler(5, recordInto(&dispatched));
    inject(5, {1});
    manager->handleMessageIn(nullptr);
    loop.runFor(50);
    EXPECT_TRUE(dispatched.empty());

    manager->create("127.0.0.1", lark::test::closedPort());
    ASSERT_TRUE(loop.runUntil([this] { return !results.empty(); }));
    EXPECT_TRUE(dispatched.empty());
    // The update that reported the result dispatched nothing; the next one does. The null handed
    // in earlier left no message, so the count is one.
    loop.step();
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].payload, Bytes{1});

    // After close the update still dispatches what is handed in.
    manager->close();
    inject(5, {2});
    loop.step();
    EXPECT_EQ(dispatched.size(), 2u);
}

TEST_F(MessageManagerTest, SendReachesThePeerOnlyOnceConnected) {
    lark::test::SilentListener listener;
    manager->create("127.0.0.1", listener.port());
    EXPECT_FALSE(manager->isConnect());
    EXPECT_FALSE(manager->send(manager->getMessageOut(1)));
    EXPECT_TRUE(log.contains("MessageManager::send: not connected; message 1 dropped"));

    connect({"record"});
    MessageOut* message = manager->getMessageOut(0x1234);
    message->writeInt(-2);
    ASSERT_TRUE(manager->send(message));
    // waitForLine runs no frames, so the update that follows the send has to be run here.
    loop.step();
    EXPECT_TRUE(peer->waitForLine("FRAME 00061234fffffffe", 10));
}

TEST_F(MessageManagerTest, MessageWithAFailedWriteIsRefusedWholeAndTheOthersGo) {
    connect({"record"});
    const auto sent = lark::test::sendAroundABrokenMessage(
        manager, [](MessageOut* m) { return m->writeNumberText("seven"); });
    EXPECT_TRUE(sent.before && sent.after);
    EXPECT_FALSE(sent.failedWrite || sent.broken);
    EXPECT_TRUE(log.contains("message 2 lost a field that could not be written; not sent"));
    loop.step();
    // Waiting for the last frame before closing keeps the comparison below from depending on what
    // close does with unsent bytes.
    EXPECT_TRUE(peer->waitForLine("FRAME 0006000300000009", 10));
    manager->close();
    ASSERT_TRUE(peer->waitForLine("CLOSED", 10));
    EXPECT_EQ(peer->output(), lark::test::kRecordedAroundABrokenMessage);
}

TEST_F(MessageManagerTest, CloseDuringAnAttemptReturnsPromptlyAndTheAttemptReportsZero) {
    lark::test::SilentListener listener;
    manager->create("127.0.0.1", listener.port());
    // The attempt has time to reach its wait, so close is measured against a connect that gets no
    // answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    manager->close();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    ASSERT_TRUE(loop.runUntil([this] { return !results.empty(); }, 5));
    EXPECT_EQ(results, std::vector<int32_t>{0});
    EXPECT_FALSE(manager->isConnect());
}

TEST_F(MessageManagerTest, NewCreateAbandonsTheAttemptStillRunning) {
    lark::test::SilentListener listener;
    manager->create("127.0.0.1", listener.port());
    connect({"echo"});
    // Gives the abandoned attempt time to report a 0, which must not come.
    loop.runFor(100);
    EXPECT_EQ(results, std::vector<int32_t>{1});
}

TEST_F(MessageManagerTest, EchoedMessagesReachTheirHandlersAndCloseStopsTheRest) {
    connect({"echo"});
    // The first echo closes the manager from inside its own dispatch; the other two must then not
    // reach the handler, even if they were read already.
    manager->addSocketHandler(7, [this](MessageIn* message) {
        dispatched.push_back({message->getCode(), Bytes(), loop.frames()});
        manager->close();
    });
    for (int i = 0; i < 3; ++i) manager->send(manager->getMessageOut(7));
    ASSERT_TRUE(loop.runUntil([this] { return !dispatched.empty(); }));
    loop.runFor(100);
    EXPECT_EQ(dispatched.size(), 1u);
    EXPECT_FALSE(manager->isConnect());
}

TEST_F(MessageManagerTest, TimeIsMillisecondsSinceTheEpochAndNeverGoesBack) {
    const double first = manager->getTime();
    const double second = manager->getTime();
    EXPECT_LE(first, second);
    timeval now{};
    gettimeofday(&now, nullptr);
    // The microseconds are cut to whole milliseconds before the sum, 250999 to 250, and the
    // tolerance is one second.
    EXPECT_NEAR(static_cast<double>(second), now.tv_sec * 1000.0 + now.tv_usec / 1000, 1000.0);
}

TEST_F(MessageManagerTest, ProcessHasOneManager) {
    MessageManager* process = MessageManager::createManager();
    // A second call returns the same object, apart from the managers the fixture makes with new.
    EXPECT_EQ(process, MessageManager::createManager());
    EXPECT_FALSE(process->isConnect());
}

}  // namespace
