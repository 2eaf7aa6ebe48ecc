// The WebSocket client against a ws echo server on 127.0.0.1: open, text and
// binary messages both ways, fragments, close codes, errors, and the
// threading rules (callbacks on the main thread, a deleted socket never
// touched).
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lark/network/WebSocket.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "tests/network/NetworkPeers.h"
#include "tests/network/WebSocketRecorder.h"
#include "tests/support/HeapInUse.h"
#include "tests/support/InjectedFailures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RefusedThreads.h"

namespace lark {
namespace test {
namespace {

using network::WebSocket;

// Each thread of the process has one directory under /proc/self/task, so counting the entries
// whose names do not start with a dot leaves out "." and "..". The result is 0 when the directory
// cannot be opened, and callers compare two counts rather than rely on one.
int threadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return count;
}

// Every test gets a director and an echo peer process of its own. The peer is a member, so it is
// started before SetUp, which needs its port to build the url. Sockets local to a test body are
// gone before TearDown shuts the director down.
class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessDirector(Size(960, 640));
        // A fatal failure in SetUp makes gtest skip the test body, so no test waits on a peer that
        // is not there.
        ASSERT_TRUE(peer.running()) << "the ws peer did not start (npm packages missing? run tools/setup.sh)";
        url = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/echo";
    }
    void TearDown() override { shutDownDirector(); }

    // Opens a socket on the echo peer and waits for onOpen.
    void open(WebSocket& socket, WebSocketRecorder& recorder) {
        ASSERT_TRUE(socket.init(recorder, url));
        ASSERT_TRUE(runUntil([&] { return recorder.opened(); })) << recorder.summary();
        EXPECT_EQ(socket.getReadyState(), WebSocket::State::OPEN);
    }

    PeerProcess peer{nodePeer("ws_echo_peer.js")};
    std::string url;
};

TEST_F(WebSocketTest, OpensOnTheMainThreadAndOffersTheDefaultProtocol) {
    // The recorder is declared before the socket, here and in the other tests, so it is destroyed
    // after it and the socket never holds a reference to a dead delegate.
    WebSocketRecorder recorder;
    WebSocket socket;
    open(socket, recorder);
    EXPECT_TRUE(recorder.allOnMainThread());
    // No protocol list was given to init, so the peer's line shows what the client offered by
    // itself.
    EXPECT_TRUE(peer.waitForLine("OPEN default-protocol /echo", 5)) << peer.output();
    socket.closeAndWait();
}

TEST_F(WebSocketTest, OffersTheGivenProtocolsInOrder) {
    WebSocketRecorder recorder;
    WebSocket socket;
    const std::vector<std::string> protocols = {"chat", "superchat"};
    ASSERT_TRUE(socket.init(recorder, url, &protocols));
    ASSERT_TRUE(runUntil([&] { return recorder.opened(); })) << recorder.summary();
    // The peer's line carries one protocol, the first of the two offered.
    EXPECT_TRUE(peer.waitForLine("OPEN chat /echo", 5)) << peer.output();
    socket.closeAndWait();
}

// Sizes around the fragment size and the library's read size, up to 1 MiB.
const size_t kSizes[] = {0, 1, 125, 126, 65535, 65536, 65537, 70000, 1024 * 1024};

TEST_F(WebSocketTest, TextAndBinaryMessagesGoAndComeBackWholeAtEverySize) {
    WebSocketRecorder recorder;
    WebSocket socket;
    open(socket, recorder);
    // Both kinds run through all nine sizes on one connection. Each echo is awaited and taken
    // before the next send, so a stray or split delivery upsets the count or the bytes of a later
    // round.
    for (bool binary : {false, true}) {
        for (size_t size : kSizes) {
            std::string bytes(size, '\0');
            for (size_t i = 0; i < size; ++i) {
                // Text stays within a to z and is therefore valid UTF-8. Binary uses arbitrary
                // byte values: since 7 and 256 share no factor, any 256 bytes in a row hold each
                // value once. For size 126 the bytes start 126, 133, 140.
                bytes[i] = binary ? static_cast<char>((i * 7 + size) & 255) : static_cast<char>('a' + i % 26);
            }
            if (binary) {
                // The overload chooses the kind of message: pointer and length send binary, a
                // string sends text.
                socket.send(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            } else {
                socket.send(bytes);
            }
            ASSERT_TRUE(runUntil([&] { return recorder.messageCount() == 1; })) << size;
            const auto message = recorder.takeMessage();
            EXPECT_EQ(message.binary, binary) << size;
            EXPECT_EQ(message.length, static_cast<ssize_t>(size));
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on failure,
            // up to 1 MiB each.
            EXPECT_TRUE(message.bytes == bytes)
                << (binary ? "binary" : "text") << " of " << size << " bytes differs";
            // Only text is held to zeroAfterText; for binary the left side already makes the
            // condition true.
            EXPECT_TRUE(binary || message.zeroAfterText) << size;
        }
    }
    socket.closeAndWait();
}

TEST_F(WebSocketTest, AMessageReceivedInFragmentsIsDeliveredOnceJoined) {
    WebSocketRecorder recorder;
    WebSocket socket;
    open(socket, recorder);
    socket.send("fragments:200000:7");
    ASSERT_TRUE(runUntil([&] { return recorder.messageCount() == 1; }));
    // The wait above ends at the first delivery, so a few more frames must run before the count
    // can show that no further piece arrives as a message of its own.
    runFor(0.2);
    ASSERT_EQ(recorder.messageCount(), 1u);
    const auto message = recorder.takeMessage();
    EXPECT_EQ(message.bytes, std::string(200000, 'f'));
    socket.closeAndWait();
}

TEST_F(WebSocketTest, ManyMessagesArriveInOrder) {
    WebSocketRecorder recorder;
    WebSocket socket;
    open(socket, recorder);
    // All 200 sends are made before the main loop runs again, so they queue up together. The
    // replies are then taken one by one and matched with their index, which catches a swap as well
    // as a loss.
    for (int i = 0; i < 200; ++i) socket.send("m" + std::to_string(i));
    ASSERT_TRUE(runUntil([&] { return recorder.messageCount() == 200; }));
    for (int i = 0; i < 200; ++i) EXPECT_EQ(recorder.takeMessage().bytes, "m" + std::to_string(i));
    socket.closeAndWait();
}

TEST_F(WebSocketTest, AFastPeerIsReadOnlyAsFastAsTheMainThreadTakesItsMessages) {
    WebSocketRecorder recorder;
    WebSocket socket;
    // Set before open, which calls init. The limit equals the size of the burst's messages, 262144
    // bytes, so each of them is just allowed.
    socket.setMaxMessageSize(256 * 1024);  // at most 1 MiB waiting for the main thread
    open(socket, recorder);
#ifdef LARK_TEST_SANITIZER_ALLOCATOR
    // Measured after the socket is open, so that the connection's own buffers are part of the
    // baseline.
    const size_t before = heapBytesInUse();
#endif
    socket.send("burst:200:262144");  // 50 MiB
    // The main thread is busy elsewhere for a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
#ifdef LARK_TEST_SANITIZER_ALLOCATOR
    const size_t after = heapBytesInUse();
    // The bound leaves room above the 1 MiB that may wait, yet stays far below the 50 MiB a thread
    // that read on would pile up.
    EXPECT_LT(after, before + 4u * 1024u * 1024u) << "the service thread kept reading";
#endif
    // Once the main thread runs again, everything held back has to arrive; slowing the peer must
    // not lose messages.
    ASSERT_TRUE(runUntil([&] { return recorder.messageCount() == 200; }, 30)) << recorder.messageCount();
    for (int i = 0; i < 200; ++i) {
        const auto message = recorder.takeMessage();
        // Message i is filled with the byte i. With 200 messages no value repeats, so a message
        // out of order or mixed with its neighbour is noticed.
        ASSERT_EQ(message.bytes, std::string(262144, static_cast<char>(i))) << i;
    }
    EXPECT_EQ(recorder.errorCount(), 0);
    socket.closeAndWait();
}

TEST_F(WebSocketTest, SendBeforeOpenIsDropped) {
    WebSocketRecorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, url));
    // No frame has run since init, so onOpen has not been delivered yet.
    socket.send("too early");
    ASSERT_TRUE(runUntil([&] { return recorder.opened(); }));
    socket.send("in time");
    ASSERT_TRUE(runUntil([&] { return recorder.messageCount() == 1; }));
    // Had the early message been kept and sent on opening, its echo would be first in line here.
    EXPECT_EQ(recorder.takeMessage().bytes, "in time");
    socket.closeAndWait();
}

TEST_F(WebSocketTest, CloseLeadsToExactlyOneOnCloseAndANormalCloseFrame) {
    WebSocketRecorder recorder;
    WebSocket socket;
    open(socket, recorder);
    socket.close();
    ASSERT_TRUE(runUntil([&] { return recorder.closeCount() == 1; }));
    // Frames keep running after the first onClose so that a second one would have the chance to
    // show up.
    runFor(0.3);
    EXPECT_EQ(recorder.closeCount(), 1);
    EXPECT_EQ(recorder.errorCount(), 0);
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
    EXPECT_TRUE(peer.waitForLine("CLOSED 1000", 5)) << peer.output();
    EXPECT_EQ(recorder.events().back(), "close");
}

TEST_F(WebSocketTest, MessagesQueuedBeforeCloseAndWaitAreWrittenFirst) {
    WebSocketRecorder recorder;
    WebSocket socket;
    open(socket, recorder);
    socket.send("close:4001");  // the peer closes with 4001 once it reads this
    socket.closeAndWait();
    // The peer's own close, sent once it has read the message, may win the race: the service
    // thread's closed step then reports on a later frame. Otherwise closeAndWait reports at once.
    if (recorder.closeCount() == 1) {
        EXPECT_TRUE(recorder.lastCloseOnCallingThread());
    }
    // Returns at once when closeAndWait has already reported; otherwise it runs the frames that
    // the service thread's report needs.
    ASSERT_TRUE(runUntil([&] { return recorder.closeCount() == 1; }));
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
    // The same race decides which code the peer logs, so either is accepted. The second wait is
    // short because the first has already given the peer its time.
    EXPECT_TRUE(peer.waitForLine("CLOSED 4001", 5) || peer.waitForLine("CLOSED 1000", 1)) << peer.output();
    runFor(0.2);
    EXPECT_EQ(recorder.closeCount(), 1);
}

TEST_F(WebSocketTest, ServerCloseCodesEachGiveOneOnClose) {
    // A closed socket is not reused: each code gets a new socket and recorder. 4000 and 4999 are
    // the two ends of the range left to applications.
    for (int code : {1000, 1001, 4000, 4999}) {
        WebSocketRecorder recorder;
        WebSocket socket;
        open(socket, recorder);
        socket.send("close:" + std::to_string(code));
        ASSERT_TRUE(runUntil([&] { return recorder.closeCount() == 1; })) << code;
        EXPECT_TRUE(peer.waitForLine("CLOSED " + std::to_string(code), 5)) << peer.output();
        EXPECT_EQ(recorder.errorCount(), 0) << code;
        EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
    }
}

TEST_F(WebSocketTest, ARefusedConnectionGivesOnErrorThenOnClose) {
    // A port that was listening a moment ago and is closed now.
    int closedPort = 0;
    {
        // The peer lives only for this block. Its end frees the port, so the connection below
        // meets a port with no listener.
        PeerProcess gone(nodePeer("ws_echo_peer.js"));
        closedPort = gone.port();
    }
    WebSocketRecorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, "ws://127.0.0.1:" + std::to_string(closedPort) + "/"));
    ASSERT_TRUE(runUntil([&] { return recorder.closeCount() == 1; })) << recorder.summary();
    // The whole list is compared, so an "open" or a repeated event fails too. init has returned
    // true by then: a refused connection is reported through callbacks, not by init.
    EXPECT_EQ(recorder.events(), (std::vector<std::string>{"error 1", "close"}));
    EXPECT_TRUE(recorder.allOnMainThread());
}

TEST_F(WebSocketTest, ASocketWhoseThreadIsRefusedGivesOnErrorThenOnCloseLater) {
    // Must exist before init, which is where the service thread is started.
    RefusedThreads refused("WebSocket");
    LogCapture logs;
    WebSocketRecorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, url));
    // Nothing inside init: the caller is not ready for its events yet.
    EXPECT_TRUE(recorder.events().empty());
    ASSERT_TRUE(runUntil([&] { return recorder.closeCount() == 1; })) << recorder.summary();
    EXPECT_EQ(recorder.events(), (std::vector<std::string>{"error 1", "close"}));
    // Even with no service thread to report from, the events come on the main thread while frames
    // run.
    EXPECT_TRUE(recorder.allOnMainThread());
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
    EXPECT_TRUE(logs.contains("WebSocket: cannot start a service thread for 127.0.0.1:" +
                              std::to_string(peer.port()) + ": " + ThreadStart::kRefusedOnRequest));
    runFor(0.2);
    // The peer logs an OPEN line for a connection, so its absence shows that none was made.
    EXPECT_EQ(peer.output().find("OPEN"), std::string::npos);
}

TEST_F(WebSocketTest, AnAllocationFailureOnTheConnectionsWayFailsThatSocketOnly) {
    // Setting up (init), the service thread's start, a received message:
    // wherever memory runs out, that socket reports onError then onClose,
    // once each, on the main thread; the next socket works as ever.
    struct Place {
        const char* site;
        bool opensFirst;
    };
    // The first two places fail before the connection opens. The third needs a message to arrive,
    // so that round opens first and sends "hello" for the peer to echo.
    const Place places[] = {{"WebSocket.init", false}, {"WebSocket", false}, {"WebSocket.receive", true}};
    for (const Place& place : places) {
        SCOPED_TRACE(place.site);
        LogCapture logs;
        WebSocketRecorder recorder;
        {
            WebSocket socket;
            // Limited to the inner block, so the failure is no longer in force when the second
            // socket is opened below.
            test::InjectedFailures failure(place.site, 0);
            ASSERT_TRUE(socket.init(recorder, url));
            if (place.opensFirst) {
                ASSERT_TRUE(runUntil([&] { return recorder.opened(); })) << recorder.summary();
                socket.send("hello");
            }
            ASSERT_TRUE(runUntil([&] { return recorder.closeCount() == 1; })) << recorder.summary();
            runFor(0.1);
            // Counts are compared instead of the whole event list, because the receive round also
            // records its opening.
            EXPECT_EQ(1, recorder.errorCount()) << recorder.summary();
            EXPECT_EQ(1, recorder.closeCount());
            EXPECT_EQ("close", recorder.events().back());
            EXPECT_TRUE(recorder.allOnMainThread());
            EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
            EXPECT_TRUE(logs.contains("out of memory")) << place.site;
        }
        // Uses the same peer and process as the failed socket, so anything the failure left behind
        // in shared state would show here.
        WebSocketRecorder next;
        WebSocket socket;
        open(socket, next);
        socket.send("again");
        ASSERT_TRUE(runUntil([&] { return next.messageCount() == 1; })) << next.summary();
        EXPECT_EQ(next.takeMessage().bytes, "again");
        socket.closeAndWait();
    }
}

TEST_F(WebSocketTest, ASecureUrlGivesOnErrorThenOnCloseAndSendsNothing) {
    WebSocketRecorder recorder;
    WebSocket socket;
    // The port is that of the plain ws peer, which is listening. A client that fell back to an
    // unencrypted connection would therefore get through and leave an OPEN line.
    ASSERT_TRUE(socket.init(recorder, "wss://127.0.0.1:" + std::to_string(peer.port()) + "/"));
    EXPECT_EQ(socket.getPort(), peer.port());
    ASSERT_TRUE(runUntil([&] { return recorder.closeCount() == 1; })) << recorder.summary();
    EXPECT_EQ(recorder.events(), (std::vector<std::string>{"error 1", "close"}));
    runFor(0.2);
    EXPECT_EQ(peer.output().find("OPEN"), std::string::npos);
}

TEST_F(WebSocketTest, ASocketDeletedWithResultsPendingIsNeverCalled) {
    WebSocketRecorder recorder;
    // On the heap so that the test picks the moment of deletion.
    auto* socket = new WebSocket;
    open(*socket, recorder);
    socket->send("burst:50:1000");
    // Let the replies reach the main thread's queue, then delete the socket
    // before the scheduler runs them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto started = std::chrono::steady_clock::now();
    delete socket;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // Counted after the deletion, so whatever the frames below add would be a call made for a dead
    // socket.
    const size_t before = recorder.events().size();
    runFor(0.3);
    EXPECT_EQ(recorder.events().size(), before);
}

TEST_F(WebSocketTest, DeletingAnOpenSocketWithoutClosingDoesNotHang) {
    WebSocketRecorder recorder;
    auto* socket = new WebSocket;
    open(*socket, recorder);
    const auto started = std::chrono::steady_clock::now();
    delete socket;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // Deletion alone still closes properly: the peer sees code 1000, as after close().
    EXPECT_TRUE(peer.waitForLine("CLOSED 1000", 5)) << peer.output();
}

TEST_F(WebSocketTest, EachSocketHasOneServiceThreadThatEndsWithIt) {
    // Taken before the sockets exist, so threads already running in the test process are part of
    // the baseline. With a baseline of 3 the counts below are 5, 4 and 3.
    const int before = threadCount();
    WebSocketRecorder firstRecorder;
    WebSocketRecorder secondRecorder;
    auto* first = new WebSocket;
    auto* second = new WebSocket;
    open(*first, firstRecorder);
    open(*second, secondRecorder);
    EXPECT_EQ(threadCount(), before + 2);
    first->closeAndWait();
    // closeAndWait ends the service thread itself, before the socket is deleted.
    EXPECT_EQ(threadCount(), before + 1);
    delete first;
    delete second;
    // Checked with no wait after the deletes, so the destructor has to join its thread, not just
    // tell it to stop.
    EXPECT_EQ(threadCount(), before);
}

TEST_F(WebSocketTest, DeletingAConnectingSocketDoesNotHang) {
    // Deleted right after init, while the connection is being made.
    WebSocketRecorder recorder;
    auto* socket = new WebSocket;
    ASSERT_TRUE(socket->init(recorder, url));
    const auto started = std::chrono::steady_clock::now();
    delete socket;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    runFor(0.2);
    // The abandoned connection attempt gives neither onError nor onClose.
    EXPECT_TRUE(recorder.events().empty()) << recorder.summary();
}

TEST_F(WebSocketTest, ADirectorResetClosesTheSocket) {
    WebSocketRecorder recorder;
    WebSocket socket;
    open(socket, recorder);
    // Listeners run inside the dispatch, so onClose must have been called by the time it returns;
    // no frame runs before the check.
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("director_reset", nullptr);
    EXPECT_EQ(recorder.closeCount(), 1);
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
    runFor(0.2);
    EXPECT_EQ(recorder.closeCount(), 1);
}

TEST_F(WebSocketTest, InitRefusesUrlsItCannotConnectTo) {
    // In order: no host, an empty host before a port, a port above 65535, a port with letters in
    // it, and a colon with no port. These fail in init itself, unlike a well-formed url whose
    // connection fails later.
    for (const char* bad : {"ws://", "ws://:80/x", "ws://host:99999/", "ws://host:12ab/", "ws://host:/"}) {
        WebSocketRecorder recorder;
        WebSocket socket;
        EXPECT_FALSE(socket.init(recorder, bad)) << bad;
    }
}

}  // namespace
}  // namespace test
}  // namespace lark
