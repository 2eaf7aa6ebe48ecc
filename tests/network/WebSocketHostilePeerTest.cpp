// The WebSocket client against a peer that writes its own frames: what the
// client puts on the wire, and what it does with frames no well-behaved
// server sends (oversized, endless, not UTF-8, ping floods). Each ends in an
// error callback and a log line, never a crash, a hang or unbounded memory.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lark/network/WebSocket.h"
#include "tests/network/NetworkPeers.h"
#include "tests/network/WebSocketRecorder.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace test {
namespace {

using network::WebSocket;

// Runs the WebSocket client against a raw peer process whose behaviour is chosen by the path of
// the URL, such as /oversized or /silent. Each test connects with a recorder as delegate, waits
// until the expected callback has come, and compares the list of events. What went over the wire
// is read from the lines the peer prints, and the reason for a refusal from the captured log. The
// callbacks arrive while runUntil or runFor is running, so nothing is checked before one of them
// has had its turn.
class WebSocketHostilePeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessDirector(Size(960, 640));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its peer; TearDown is still called.
        ASSERT_TRUE(peer.running()) << "the raw peer did not start";
    }
    void TearDown() override { shutDownDirector(); }

    std::string url(const std::string& path) const {
        return "ws://127.0.0.1:" + std::to_string(peer.port()) + path;
    }

    // GoogleTest builds a new fixture for each test, so each has a process of its own and the
    // output holds no lines from another test.
    PeerProcess peer{nodePeer("ws_raw_peer.js")};
    LogCapture log;
};

TEST_F(WebSocketHostilePeerTest, ALongTextMessageGoesOutInFragmentsOfAtMost65536Bytes) {
    // The recorder is declared before the socket here and in the tests below, so that the socket,
    // which calls it, is destroyed first.
    WebSocketRecorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, url("/frames")));
    ASSERT_TRUE(runUntil([&] { return recorder.opened(); })) << recorder.summary();
    socket.send(std::string(70000, 't'));
    const std::string bytes(200000, 'b');
    socket.send(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    socket.send(std::string());
    // The numbers are opcode, final flag and payload length. The text of 70000 bytes goes out as
    // opcode 1 with 65536 bytes, then as a continuation, opcode 0, with the remaining 4464.
    EXPECT_TRUE(peer.waitForLine("FRAME 1 0 65536", 5)) << peer.output();
    EXPECT_TRUE(peer.waitForLine("FRAME 0 1 4464", 5)) << peer.output();
    EXPECT_TRUE(peer.waitForLine("FRAME 2 0 65536", 5)) << peer.output();
    // The empty message still makes one frame, final and of length 0. It was sent last, so once
    // its line is there the earlier frames are in the output read next.
    EXPECT_TRUE(peer.waitForLine("FRAME 1 1 0", 5)) << peer.output();
    const std::string frames = peer.output();
    const size_t binaryStart = frames.find("FRAME 2 0 65536");
    // The search begins at the binary message's first frame and wants the three lines directly
    // after one another: 200000 = 3 * 65536 + 3392, with the final flag only on the last.
    EXPECT_NE(frames.find("FRAME 0 0 65536\nFRAME 0 0 65536\nFRAME 0 1 3392", binaryStart), std::string::npos)
        << frames;
    socket.closeAndWait();
}

TEST_F(WebSocketHostilePeerTest, AnOversizedFrameIsRefusedWithinTheBound) {
    WebSocketRecorder recorder;
    WebSocket socket;
    // A bound of 1 MiB set before init; the endless message below is measured against the default
    // instead.
    socket.setMaxMessageSize(1024 * 1024);
    ASSERT_TRUE(socket.init(recorder, url("/oversized")));
    // The close comes after the error, so waiting for it means that the list compared next is
    // complete.
    ASSERT_TRUE(runUntil([&] { return recorder.closeCount() == 1; }, 20)) << recorder.summary();
    EXPECT_EQ(recorder.events(), (std::vector<std::string>{"open", "error 1", "close"}));
    EXPECT_EQ(recorder.messageCount(), 0u);
    EXPECT_TRUE(log.contains("received message is too large")) << log.last();
}

TEST_F(WebSocketHostilePeerTest, AnEndlessFragmentedMessageIsRefusedAtTheDefaultBound) {
    WebSocketRecorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, url("/endless")));
    ASSERT_TRUE(runUntil([&] { return recorder.closeCount() == 1; }, 30)) << recorder.summary();
    EXPECT_EQ(recorder.events(), (std::vector<std::string>{"open", "error 1", "close"}));
    EXPECT_TRUE(log.contains("received message is too large")) << log.last();
    // 1009 is the protocol's close code for a message that is too big.
    EXPECT_TRUE(log.contains("closing with 1009")) << log.last();
}

TEST_F(WebSocketHostilePeerTest, TextThatIsNotUtf8IsRefused) {
    WebSocketRecorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, url("/badutf8")));
    ASSERT_TRUE(runUntil([&] { return recorder.closeCount() == 1; })) << recorder.summary();
    EXPECT_EQ(recorder.events(), (std::vector<std::string>{"open", "error 1", "close"}));
    EXPECT_TRUE(log.contains("received text is not valid UTF-8")) << log.last();
    // 1007 is the close code for data that does not fit its message type, here a text message that
    // is not UTF-8.
    EXPECT_TRUE(peer.waitForLine("CLOSED 1007", 5)) << peer.output();
}

TEST_F(WebSocketHostilePeerTest, APingFloodIsAnsweredAndTheConnectionGoesOn) {
    WebSocketRecorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, url("/pingflood")));
    // The peer's message behind the flood is the marker: its arrival shows that the client got
    // through the pings and still reads data.
    ASSERT_TRUE(runUntil([&] { return recorder.messageCount() == 1; }, 20)) << recorder.summary();
    EXPECT_EQ(recorder.takeMessage().bytes, "after-flood");
    EXPECT_EQ(recorder.errorCount(), 0);
    socket.closeAndWait();
}

TEST_F(WebSocketHostilePeerTest, AHandshakeThatFailsOrIsNeverAnsweredGivesAnErrorThenClose) {
    // "/silent" is given up by the library's time-out (1 s here), which it
    // reports without a connection error.
    const char* const paths[] = {"/silent", "/hangup", "/refused", "/badaccept"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        WebSocketRecorder recorder;
        WebSocket socket;
        socket.setHandshakeTimeout(1);
        ASSERT_TRUE(socket.init(recorder, url(path)));
        EXPECT_TRUE(runUntil([&] { return recorder.closeCount() == 1; }, 15)) << recorder.summary();
        // A little more time after the close, so that a repeated error or close would show up in
        // the exact comparison.
        runFor(0.1);
        EXPECT_EQ(recorder.events(), (std::vector<std::string>{"error 1", "close"}));
        EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
        EXPECT_TRUE(recorder.allOnMainThread());
    }
    EXPECT_TRUE(log.contains("WebSocket: the opening handshake with 127.0.0.1")) << log.last();
}

TEST_F(WebSocketHostilePeerTest, ClosingWhileTheHandshakeIsUnansweredGivesOnlyOnClose) {
    WebSocketRecorder recorder;
    WebSocket socket;
    socket.setHandshakeTimeout(1);
    ASSERT_TRUE(socket.init(recorder, url("/silent")));
    // The handshake has to be under way before close() is called, or the test would cover a socket
    // that has not yet sent its request.
    ASSERT_TRUE(peer.waitForLine("REQUEST /silent", 5)) << peer.output();
    socket.close();
    ASSERT_TRUE(runUntil([&] { return recorder.closeCount() == 1; })) << recorder.summary();
    // Outlasts the handshake time-out of 1 s, so an error raised by it after the close would still
    // be seen.
    runFor(1.5);
    EXPECT_EQ(recorder.events(), (std::vector<std::string>{"close"}));
}

TEST_F(WebSocketHostilePeerTest, AUrlHoldingAControlCharacterIsRefusedAndNothingIsSent) {
    // Only the refused URLs use the path /p, so a "REQUEST /p" in the output would show that one
    // of them was sent.
    const std::string base = url("/p");
    const std::string urls[] = {
        base + "\r\nX-Injected: 1",
        base + "\nX-Injected: 1",
        base + std::string("\0/../other", 10),
        base + "\x7f",
        "ws://127.0.0.1\r\n:" + std::to_string(peer.port()) + "/p",
    };
    for (const std::string& bad : urls) {
        WebSocketRecorder recorder;
        WebSocket socket;
        EXPECT_FALSE(socket.init(recorder, bad));
        EXPECT_TRUE(log.contains("WebSocket: URL refused: control character")) << log.last();
        runFor(0.1);
        EXPECT_TRUE(recorder.events().empty()) << recorder.summary();
    }
    // A good URL after them is the first request the peer sees.
    WebSocketRecorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, url("/frames")));
    ASSERT_TRUE(runUntil([&] { return recorder.opened(); })) << recorder.summary();
    // Once this line has come, an earlier request would already be in the output, which makes the
    // two searches for absent text meaningful.
    ASSERT_TRUE(peer.waitForLine("REQUEST /frames", 5)) << peer.output();
    const std::string seen = peer.output();
    EXPECT_EQ(seen.find("REQUEST /p"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("X-Injected"), std::string::npos) << seen;
    socket.closeAndWait();
}

}  // namespace
}  // namespace test
}  // namespace lark
