// The Socket.IO client against a socket.io server of the 1.x generation
// (socket.io 4 speaking Engine.IO 3): handshake detection, namespaces,
// events with JSON payloads, heartbeats, disconnects and reconnects.
#include <gtest/gtest.h>

#include <string>

#include "lark/network/SocketIO.h"
#include "lark/network/SocketIOClient.h"
#include "lark/network/SocketIOTransport.h"
#include "tests/network/NetworkPeers.h"
#include "tests/network/SocketIORecorder.h"

namespace lark {
namespace test {
namespace {

using network::SIOClient;
using network::SocketIO;
using network::SocketIOPacket;

// Every test has its own peer process, recorder and director. The peer starts when the fixture is
// constructed, so SetUp has just to check that it runs and take its port.
class SocketIOClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessDirector(Size(960, 640));
        ASSERT_TRUE(peer.running())
            << "the socket.io peer did not start (npm packages missing? run tools/setup.sh)";
        hostPort = "127.0.0.1:" + std::to_string(peer.port());
    }
    void TearDown() override {
        // The Socket.IO instance goes before the director whose scheduler the tests run, and
        // before the recorder, a member its clients report to.
        SocketIO::destroyInstance();
        shutDownDirector();
    }

    // Connects a client to the path and waits for its "connect" event.
    SIOClient* connect(const std::string& path, const std::string& tag = "") {
        // The wait below looks for the event under this tag, so the tag has to be set before the
        // scheduler runs and delivers anything.
        SIOClient* client = SocketIO::connect("http://" + hostPort + path, recorder);
        if (client == nullptr) return nullptr;
        client->setTag(tag);
        // A timeout records a failure but still returns the client. A caller's check for null
        // therefore catches a refused connect, not a missing event.
        if (!runUntil([&] { return recorder.count("event connect", tag) > 0; })) {
            ADD_FAILURE() << "no connect event for " << path << ":" << recorder.summary();
        }
        return client;
    }

    // The lookup is by host and port without the path, so clients of different namespaces find the
    // same transport. It gives null once that transport has ended.
    network::SIOClientImpl* transport() const { return SocketIO::getInstance()->getSocket(hostPort); }

    PeerProcess peer{nodePeer("sio_peer.js", {"2000"})};
    std::string hostPort;
    SocketIORecorder recorder;
};

TEST_F(SocketIOClientTest, DetectsThe1xGenerationAndConnectsTheDefaultNamespace) {
    SIOClient* client = connect("/");
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->isConnected());
    ASSERT_NE(transport(), nullptr);
    EXPECT_EQ(transport()->getVersion(), SocketIOPacket::Version::V10x);
    EXPECT_EQ(transport()->getHeartbeat(), 2);
    EXPECT_EQ(transport()->getTimeout(), 60);
    EXPECT_TRUE(peer.waitForLine("CONNECT /", 5)) << peer.output();
    client->disconnect();
}

TEST_F(SocketIOClientTest, EventsGoOutAsStringsAndComeBackWithTheirJson) {
    SIOClient* client = connect("/");
    ASSERT_NE(client, nullptr);
    client->emit("echo", "say \"hi\"");
    // The peer prints the arguments as JSON, hence the escaped quotes. The client hands the echo
    // on as the same JSON text, quotes included, and reports it both as the named event and as a
    // message.
    EXPECT_TRUE(peer.waitForLine("EVENT / echo [\"say \\\"hi\\\"\"]", 5)) << peer.output();
    ASSERT_TRUE(runUntil([&] { return recorder.count("event echo") > 0; })) << recorder.summary();
    EXPECT_TRUE(recorder.has("event echo \"say \\\"hi\\\"\"")) << recorder.summary();
    EXPECT_TRUE(recorder.has("message \"say \\\"hi\\\"\"")) << recorder.summary();

    client->emit("news", "");
    ASSERT_TRUE(runUntil([&] { return recorder.count("event news") > 0; })) << recorder.summary();
    // An object payload also arrives as its JSON text, not as a parsed value.
    EXPECT_TRUE(recorder.has("event news {\"hello\":\"world\",\"n\":[1,2]}")) << recorder.summary();

    // send() travels as an event named "message", which is how the peer logs it and how it comes
    // back.
    client->send("plain text");
    EXPECT_TRUE(peer.waitForLine("EVENT / message [\"plain text\"]", 5)) << peer.output();
    ASSERT_TRUE(runUntil([&] { return recorder.count("event message") > 0; })) << recorder.summary();
    EXPECT_TRUE(recorder.has("event message \"plain text\"")) << recorder.summary();
    client->disconnect();
}

// The server's request puts an id between the type and the array, as in 4213["question","why?"].
// The name and data must come out without that id.
TEST_F(SocketIOClientTest, AnEventAskingForAnAcknowledgementIsDeliveredWithItsName) {
    SIOClient* client = connect("/");
    ASSERT_NE(client, nullptr);
    client->emit("ask", "");
    ASSERT_TRUE(runUntil([&] { return recorder.count("event question") > 0; })) << recorder.summary();
    EXPECT_TRUE(recorder.has("event question \"why?\"")) << recorder.summary();
    client->disconnect();
}

TEST_F(SocketIOClientTest, TwoNamespacesShareOneTransport) {
    SIOClient* main = connect("/", "main");
    ASSERT_NE(main, nullptr);
    network::SIOClientImpl* shared = transport();
    SIOClient* chat = connect("/chat", "chat");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(transport(), shared);
    EXPECT_TRUE(peer.waitForLine("CONNECT /chat", 5)) << peer.output();

    chat->emit("echo", "in chat");
    EXPECT_TRUE(peer.waitForLine("EVENT /chat echo [\"in chat\"]", 5)) << peer.output();
    ASSERT_TRUE(runUntil([&] { return recorder.count("event echo", "chat") > 0; })) << recorder.summary();
    EXPECT_TRUE(recorder.has("event echo \"in chat\"", "chat"));
    // Both clients use one connection, so the reply has to be routed by its namespace; main must
    // not see chat's echo.
    EXPECT_EQ(recorder.count("event echo", "main"), 0);

    // Leaving /chat keeps the transport for the default namespace.
    chat->disconnect();
    EXPECT_TRUE(peer.waitForLine("DISCONNECT /chat client namespace disconnect", 5)) << peer.output();
    EXPECT_EQ(transport(), shared);
    main->emit("echo", "still here");
    ASSERT_TRUE(runUntil([&] { return recorder.count("event echo", "main") > 0; })) << recorder.summary();
    main->disconnect();
}

// This is the first client for the host, so no transport is open yet when /chat is asked for. The
// request has to be kept and sent after the opening.
TEST_F(SocketIOClientTest, ANamespaceRequestedBeforeTheTransportOpensConnectsWhenItOpens) {
    SIOClient* chat = SocketIO::connect("http://" + hostPort + "/chat", recorder);
    ASSERT_NE(chat, nullptr);
    chat->setTag("chat");
    ASSERT_TRUE(runUntil([&] { return recorder.count("event connect", "chat") > 0; })) << recorder.summary();
    EXPECT_TRUE(peer.waitForLine("CONNECT /chat", 5)) << peer.output();
    chat->disconnect();
}

TEST_F(SocketIOClientTest, HeartbeatsGoOutEveryNineTenthsOfTheInterval) {
    SIOClient* client = connect("/");
    ASSERT_NE(client, nullptr);
    // Interval 2 s: a ping every 1.8 s. The server would drop a silent
    // client after its timeout, so the pings and a live echo show both.
    runFor(4.0);
    // The result is not checked: the call gives the peer's output up to a second to come in before
    // the pings are counted.
    peer.waitForLine("(read what came)", 1);
    size_t pings = 0;
    for (size_t at = peer.output().find("PING\n"); at != std::string::npos;
         at = peer.output().find("PING\n", at + 1)) {
        ++pings;
    }
    // Pings are due at about 1.8 and 3.6 s. The third, at 5.4 s, lies beyond the 4 s run and the
    // extra second.
    EXPECT_EQ(pings, 2u) << peer.output();
    client->emit("echo", "alive");
    ASSERT_TRUE(runUntil([&] { return recorder.count("event echo") > 0; })) << recorder.summary();
    client->disconnect();
}

TEST_F(SocketIOClientTest, SendingBeforeTheConnectEventReportsAnError) {
    SIOClient* client = SocketIO::connect("http://" + hostPort + "/", recorder);
    ASSERT_NE(client, nullptr);
    // The scheduler has not run since connect(), so the client is still unconnected. Each of the
    // two calls reports its error before returning, which makes the count 2 without any waiting.
    client->emit("echo", "early");
    client->send("early");
    EXPECT_EQ(recorder.count("error Client not yet connected"), 2);
    ASSERT_TRUE(runUntil([&] { return client->isConnected(); }));
    client->disconnect();
}

TEST_F(SocketIOClientTest, AServerDisconnectLeavesTheClientUnconnected) {
    SIOClient* client = connect("/");
    ASSERT_NE(client, nullptr);
    client->retain();  // kept past the transport's end to check its state
    client->emit("kick", "");
    ASSERT_TRUE(runUntil([&] { return recorder.count("event disconnect") > 0; })) << recorder.summary();
    EXPECT_FALSE(client->isConnected());
    EXPECT_EQ(transport(), nullptr);
    client->emit("echo", "after");
    EXPECT_EQ(recorder.count("error Client not yet connected"), 1);
    // Left by the server, it still holds the reference connect returned.
    EXPECT_FALSE(client->hasDisconnected());
    client->disconnect();
    EXPECT_TRUE(client->hasDisconnected());
    // Pairs with the retain() above. The reference from connect() was given up by disconnect(), so
    // the checks in between rely on this one.
    client->release();
}

TEST_F(SocketIOClientTest, AClosedConnectionReportsOnCloseToEveryClient) {
    SIOClient* main = connect("/", "main");
    SIOClient* chat = connect("/chat", "chat");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(chat, nullptr);
    main->emit("drop", "");
    ASSERT_TRUE(runUntil([&] {
        return recorder.count("close", "main") == 1 && recorder.count("close", "chat") == 1;
    })) << recorder.summary();
    EXPECT_EQ(transport(), nullptr);
    // Goes on running the scheduler so that a second close report, if one were queued, would push
    // a count above 1.
    runFor(0.2);
    EXPECT_EQ(recorder.count("close", "main"), 1);
    EXPECT_EQ(recorder.count("close", "chat"), 1);
}

TEST_F(SocketIOClientTest, DisconnectThenReconnect) {
    SIOClient* first = connect("/", "first");
    ASSERT_NE(first, nullptr);
    first->disconnect();
    // Leaving the last namespace ends the transport too, so the server may log either reason. The
    // second wait can be short because the first has already given the line five seconds.
    EXPECT_TRUE(peer.waitForLine("DISCONNECT / client namespace disconnect", 5) ||
                peer.waitForLine("DISCONNECT / transport close", 1))
        << peer.output();
    EXPECT_EQ(transport(), nullptr);
    SIOClient* second = connect("/", "second");
    ASSERT_NE(second, nullptr);
    second->emit("echo", "again");
    ASSERT_TRUE(runUntil([&] { return recorder.count("event echo", "second") > 0; })) << recorder.summary();
    second->disconnect();
}

TEST_F(SocketIOClientTest, ConnectingTwiceToTheSamePathStartsAFreshTransport) {
    SIOClient* first = connect("/", "first");
    ASSERT_NE(first, nullptr);
    network::SIOClientImpl* old = transport();
    SIOClient* second = SocketIO::connect("http://" + hostPort + "/", recorder);
    second->setTag("second");
    ASSERT_TRUE(runUntil([&] { return recorder.count("event connect", "second") > 0; }))
        << recorder.summary();
    // The old pointer is not compared with the new one: a new object may be placed at a freed
    // one's address, so equality would prove nothing.
    EXPECT_NE(transport(), nullptr);
    (void)old;
    second->emit("echo", "fresh");
    ASSERT_TRUE(runUntil([&] { return recorder.count("event echo", "second") > 0; })) << recorder.summary();
    // The first client has the same path, so this shows that the echo goes to the client of the
    // fresh transport alone.
    EXPECT_EQ(recorder.count("event echo", "first"), 0);
    second->disconnect();
}

TEST_F(SocketIOClientTest, AFailedHandshakeReportsTheHttpErrorToTheClient) {
    int closedPort = 0;
    {
        // Borrows a port number from a peer that ends with this scope. Nothing should be listening
        // there when the client connects, so the handshake request itself fails.
        PeerProcess gone(nodePeer("sio_raw_peer.js"));
        closedPort = gone.port();
    }
    SIOClient* client = SocketIO::connect("http://127.0.0.1:" + std::to_string(closedPort) + "/", recorder);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(runUntil([&] { return recorder.count("error ") > 0; }, 15)) << recorder.summary();
    EXPECT_FALSE(client->isConnected());
    client->disconnect();
}

}  // namespace
}  // namespace test
}  // namespace lark
