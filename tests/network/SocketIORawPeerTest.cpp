// The Socket.IO client against a hand-written peer: the 0.9.x generation
// end to end, and servers of either generation that send bad handshakes or
// malformed packets (an error callback and a log line each, and the
// connection goes on).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lark/network/SocketIO.h"
#include "lark/network/SocketIOClient.h"
#include "lark/network/SocketIOTransport.h"
#include "tests/network/NetworkPeers.h"
#include "tests/network/SocketIORecorder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RefusedThreads.h"

namespace lark {
namespace test {
namespace {

using network::SIOClient;
using network::SocketIO;
using network::SocketIOPacket;

// Drives the Socket.IO client against a separate Node process that speaks the protocol by hand,
// with its arguments choosing the generation, the heartbeat and a special handshake reply. Most
// tests go through start(), which launches the peer, keeps its address in hostPort and connects
// with the shared recorder. A test then lets the client run with runUntil or runFor and checks
// three views of the same exchange: the callbacks noted by the recorder, the lines printed by the
// peer, and the log. Callbacks are awaited before they are compared, since connect returns before
// the handshake has finished.
class SocketIORawPeerTest : public ::testing::Test {
protected:
    void SetUp() override { startHeadlessDirector(Size(960, 640)); }
    void TearDown() override {
        // The Socket.IO instance goes before the director, the reverse of the order in which the
        // test brought them up. The fixture's members are destroyed after TearDown, so the
        // recorder still exists while remaining clients are taken down.
        SocketIO::destroyInstance();
        shutDownDirector();
    }

    // Starts the peer with its arguments and connects a client to the path;
    // the client is connected once its "connect" event came.
    SIOClient* start(const std::vector<std::string>& args, const std::string& path = "/") {
        // The new process is created before reset destroys the old one, so a test that calls
        // start() twice has both for a moment. hostPort then changes to the new peer's address.
        peer.reset(new PeerProcess(nodePeer("sio_raw_peer.js", args)));
        if (!peer->running()) {
            ADD_FAILURE() << "the raw Socket.IO peer did not start";
            return nullptr;
        }
        // Host and port without a scheme: this form is the key for getSocket and also the text
        // that appears in the log lines, so the tests reuse it for both.
        hostPort = "127.0.0.1:" + std::to_string(peer->port());
        return SocketIO::connect("http://" + hostPort + path, recorder);
    }

    bool peerSaw(const std::string& line) { return peer->waitForLine(line, 5); }

    std::unique_ptr<PeerProcess> peer;
    std::string hostPort;
    SocketIORecorder recorder;
    LogCapture log;
};

TEST_F(SocketIORawPeerTest, Legacy09HandshakeConnectEventsMessagesAndHeartbeats) {
    // The second argument is the heartbeat in seconds that the peer announces; getHeartbeat must
    // give the same 1 back further down.
    SIOClient* client = start({"0.9", "1"});
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(runUntil([&] { return client->isConnected(); })) << recorder.summary();
    // The trailing space belongs to the text: the recorder joins name and data with a space, and
    // the data is empty for the default namespace. For /chat the same event reads "event connect
    // /chat".
    EXPECT_TRUE(recorder.has("event connect ")) << recorder.summary();
    EXPECT_TRUE(peerSaw("GET /socket.io/1/?EIO=2&transport=polling&b64=true")) << peer->output();
    EXPECT_TRUE(peerSaw("WS /socket.io/1/websocket/legacysid")) << peer->output();
    auto* transport = SocketIO::getInstance()->getSocket(hostPort);
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->getVersion(), SocketIOPacket::Version::V09x);
    EXPECT_EQ(transport->getHeartbeat(), 1);
    EXPECT_EQ(transport->getTimeout(), 60);

    // The argument is sent as a string even though it holds JSON, so its quotes are escaped inside
    // args: {"k":[1]} becomes "{\"k\":[1]}". The echo comes back to the delegate still in that
    // quoted form.
    client->emit("echo", "{\"k\":[1]}");
    EXPECT_TRUE(peerSaw("RECV 5:::{\"name\":\"echo\",\"args\":[\"{\\\"k\\\":[1]}\"]}")) << peer->output();
    ASSERT_TRUE(runUntil([&] { return recorder.count("event echo") > 0; })) << recorder.summary();
    EXPECT_TRUE(recorder.has("event echo \"{\\\"k\\\":[1]}\"")) << recorder.summary();

    // A plain message uses packet type 3, and its echo reaches the delegate twice: through
    // onMessage and as an event named "message". Both are checked.
    client->send("plain");
    EXPECT_TRUE(peerSaw("RECV 3:::plain")) << peer->output();
    ASSERT_TRUE(runUntil([&] { return recorder.count("event message") > 0; })) << recorder.summary();
    EXPECT_TRUE(recorder.has("message plain"));
    EXPECT_TRUE(recorder.has("event message plain"));

    // Heartbeat 1 s: one "2:::" every 0.9 s.
    runFor(2.0);
    // Beats 0.9 s apart fall at least twice into the 2.0 s, so the check does not hang on the
    // exact moment of a single one.
    EXPECT_TRUE(peerSaw("RECV 2:::")) << peer->output();

    client->disconnect();
    EXPECT_TRUE(peerSaw("RECV 0::")) << peer->output();
    EXPECT_TRUE(peerSaw("WSCLOSED")) << peer->output();
}

TEST_F(SocketIORawPeerTest, Legacy09NamespaceConnectAndLeave) {
    SIOClient* main = start({"0.9"});
    ASSERT_NE(main, nullptr);
    // Both clients share one recorder, which files each call under the tag the client has at that
    // moment. The tags are therefore set before runUntil lets events arrive.
    main->setTag("main");
    SIOClient* chat = SocketIO::connect("http://" + hostPort + "/chat", recorder);
    chat->setTag("chat");
    // The transport was not registered yet: /chat makes its own, and joins
    // its namespace when its socket opens.
    ASSERT_TRUE(runUntil([&] { return main->isConnected() && chat->isConnected(); })) << recorder.summary();
    // In 0.9.x packets the namespace stands in the endpoint field, so joining is type 1 with
    // /chat, and the event below carries the same endpoint.
    EXPECT_TRUE(peerSaw("RECV 1::/chat:")) << peer->output();
    EXPECT_TRUE(recorder.has("event connect /chat", "chat")) << recorder.summary();

    chat->emit("echo", "x");
    EXPECT_TRUE(peerSaw("RECV 5::/chat:{\"name\":\"echo\",\"args\":[\"x\"]}")) << peer->output();
    ASSERT_TRUE(runUntil([&] { return recorder.count("event echo", "chat") > 0; })) << recorder.summary();

    chat->disconnect();
    main->disconnect();
}

TEST_F(SocketIORawPeerTest, Legacy09ServerDisconnect) {
    SIOClient* client = start({"0.9"});
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(runUntil([&] { return client->isConnected(); })) << recorder.summary();
    // The server's disconnect can cost the client its last other reference. This one keeps it
    // valid for isConnected and for the late disconnect below, and the release at the end gives it
    // back.
    client->retain();
    client->emit("kick", "");
    ASSERT_TRUE(runUntil([&] { return recorder.count("event disconnect") > 0; })) << recorder.summary();
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(peerSaw("WSCLOSED")) << peer->output();
    client->disconnect();
    client->release();
}

TEST_F(SocketIORawPeerTest, MalformedPacketsOfBothGenerationsEachGiveAnErrorAndTheConnectionGoesOn) {
    // The peer's malformed packets: 13 for 0.9.x, 15 for 1.x. Each is for the
    // default namespace or one without a client, which is reported to "/".
    const std::pair<const char*, int> generations[] = {{"0.9", 13}, {"1.x", 15}};
    for (const auto& generation : generations) {
        SIOClient* client = start({generation.first});
        ASSERT_NE(client, nullptr);
        // The recorder is kept across both passes. Without a tag per generation, the second pass
        // would find the first one's "event after" and stop waiting too early.
        client->setTag(generation.first);
        ASSERT_TRUE(runUntil([&] { return client->isConnected(); })) << recorder.summary();
        client->emit("malformed", "");
        // The "after" event follows the malformed packets on the same connection, so its arrival
        // means the errors have been noted and can be counted. It also shows that good packets
        // still get through.
        ASSERT_TRUE(runUntil([&] { return recorder.count("event after", generation.first) > 0; }))
            << recorder.summary();
        EXPECT_TRUE(recorder.has("event after \"ok\"", generation.first));
        EXPECT_EQ(recorder.count("error malformed packet: ", generation.first), generation.second)
            << recorder.summary();
        EXPECT_TRUE(log.contains("SocketIO: malformed packet from " + hostPort)) << log.last();
        EXPECT_TRUE(client->isConnected());
        client->disconnect();
        // The farewell differs by generation: 0.9.x sends a packet of type 0, while 1.x sends 41,
        // an Engine.IO message (4) holding a Socket.IO disconnect (1). The error count of 13
        // serves here to tell the two apart.
        EXPECT_TRUE(peerSaw(std::string("RECV ") + (generation.second == 13 ? "0::" : "41")))
            << peer->output();
    }
}

TEST_F(SocketIORawPeerTest, APingCarryingProbeIsAnsweredWithAPongCarryingProbe) {
    SIOClient* client = start({"1.x"});
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(runUntil([&] { return client->isConnected(); })) << recorder.summary();
    client->emit("probe", "");
    runFor(1.0);
    // In Engine.IO a pong is type 3 and repeats the data of the ping it answers, so the ping
    // 2probe must bring back 3probe.
    EXPECT_TRUE(peerSaw("RECV 3probe")) << peer->output();
    client->disconnect();
}

TEST_F(SocketIORawPeerTest, BadHandshakesReportAnErrorAndOpenNothing) {
    struct Case {
        std::string reply;
        std::string error;
    };
    // Each reply is paired with the full error text. A 0.9.x reply has the form
    // sid:heartbeat:timeout:transports, while a 0 before a JSON object marks the Engine.IO open
    // packet of 1.x. The 70000 bytes exceed the limit of 65536, and 1e99 is a valid JSON number
    // that is too large for an interval.
    const Case cases[] = {
        {"HTTP500", "HTTP status 500"},
        {std::string(70000, 'x'), "handshake reply longer than 65536 bytes"},
        {"no fields at all", "malformed handshake reply: the reply has no fields"},
        {"bad sid/x:25:60:websocket", "malformed handshake reply: the sid is empty or not URL-safe"},
        {"97:0{\"sid\":\"s\"}",
         "malformed handshake reply: the open packet has no pingInterval or pingTimeout"},
        {"97:0{\"sid\":\"s\",\"pingInterval\":1e99,\"pingTimeout\":1}",
         "malformed handshake reply: the open packet's intervals are out of range"},
        {"97:0{broken}", "malformed handshake reply: the open packet is not a JSON object"},
        {"TWO-LENGTHS", "handshake reply with conflicting Content-Length fields"},
    };
    for (const Case& c : cases) {
        SocketIORecorder caseRecorder;
        // The reply is the peer's third argument, so a heartbeat has to fill the second place
        // although no connection gets far enough to use it.
        peer.reset(new PeerProcess(nodePeer("sio_raw_peer.js", {"0.9", "25", c.reply})));
        ASSERT_TRUE(peer->running());
        const std::string uri = "http://127.0.0.1:" + std::to_string(peer->port()) + "/";
        SIOClient* client = SocketIO::connect(uri, caseRecorder);
        ASSERT_TRUE(runUntil([&] { return caseRecorder.count("error ") > 0; })) << c.reply.substr(0, 40);
        // The whole list is compared, so a second error or an additional close would fail the case
        // as well.
        EXPECT_EQ(caseRecorder.of(""), (std::vector<std::string>{std::string("error ") + c.error}))
            << c.reply;
        EXPECT_TRUE(log.contains("SocketIO: handshake with")) << c.reply.substr(0, 40);
        // The peer gets a little time in which a wrongly opened WebSocket would show up as a "WS "
        // line; checking at once could miss it.
        runFor(0.2);
        EXPECT_EQ(peer->output().find("WS "), std::string::npos) << c.reply.substr(0, 40);
        // caseRecorder ends with this pass, so the client has to be disconnected while its
        // delegate still exists.
        client->disconnect();
    }
}

TEST_F(SocketIORawPeerTest, AHandshakeWhoseThreadIsRefusedReportsAnErrorLaterAndSendsNothing) {
    // Has to stand before start(), because connect is what sets the handshake going, and it stays
    // in force until the test ends.
    RefusedThreads refused("SocketIO");
    SIOClient* client = start({"0.9", "25"});
    // The refusal is not reported through the return value: connect still hands out a client, and
    // the error reaches the delegate on a later turn.
    ASSERT_NE(client, nullptr);
    // Nothing inside connect: the caller is not ready for its events yet.
    EXPECT_EQ(recorder.summary(), "");
    ASSERT_TRUE(runUntil([&] { return recorder.count("error ") > 0; })) << recorder.summary();
    const std::string error =
        std::string("cannot start a thread for the handshake: ") + ThreadStart::kRefusedOnRequest;
    EXPECT_EQ(recorder.of(""), (std::vector<std::string>{"error " + error}));
    EXPECT_TRUE(log.contains("SocketIO: handshake with " + hostPort + " failed: " + error)) << log.last();
    runFor(0.2);
    EXPECT_EQ(peer->output().find("GET "), std::string::npos) << peer->output();
    client->disconnect();
}

TEST_F(SocketIORawPeerTest, LeavingBeforeTheHandshakeAnswersCancelsItPromptly) {
    SIOClient* client = start({"0.9", "25", "SILENT"});
    ASSERT_NE(client, nullptr);
    // Waiting for the request line makes sure that the disconnect meets a request in flight and
    // not one that was never sent.
    EXPECT_TRUE(peerSaw("GET /socket.io/1/?EIO=2&transport=polling&b64=true")) << peer->output();
    const auto started = std::chrono::steady_clock::now();
    client->disconnect();  // the transport goes with its pending request
    // The peer never answers, so a disconnect that waited for the reply would overrun the 3 s. The
    // empty summary afterwards shows that a cancelled handshake brings no callback, not even a
    // close.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    runFor(0.3);
    EXPECT_EQ(recorder.summary(), "");
}

TEST_F(SocketIORawPeerTest, AWebSocketHandshakeThatIsNeverAnsweredEndsInOnClose) {
    // The WebSocket gives up after the library's own time-out of 5 s.
    SIOClient* client = start({"0.9", "25", "UPGRADE-SILENT"});
    ASSERT_NE(client, nullptr);
    // The limit of 20 leaves ample room for the 5 s time-out on a slow machine.
    ASSERT_TRUE(runUntil([&] { return recorder.count("close") > 0; }, 20)) << recorder.summary();
    EXPECT_TRUE(peerSaw("UPGRADE /socket.io/1/websocket/legacysid")) << peer->output();
    // The client went with its transport's close: it is not touched again.
    EXPECT_EQ(recorder.of(""), (std::vector<std::string>{"close"}));
    EXPECT_EQ(SocketIO::getInstance()->getSocket(hostPort), nullptr);
    EXPECT_TRUE(log.contains("WebSocket: the opening handshake with 127.0.0.1")) << log.last();
}

TEST_F(SocketIORawPeerTest, AUriHoldingAControlCharacterIsRefusedAndNothingIsSent) {
    peer.reset(new PeerProcess(nodePeer("sio_raw_peer.js", {"0.9"})));
    ASSERT_TRUE(peer->running());
    const std::string base = "http://127.0.0.1:" + std::to_string(peer->port());
    // The NUL case needs its explicit length: 5 bytes for "/chat", 1 for the NUL and 6 for
    // "/other" make 12. Built without it, the string would end at "/chat" and be a good URI.
    const std::string uris[] = {
        base + "/chat\r\nX-Injected: 1",
        base + std::string("/chat\0/other", 12),
        base + "/\x1b[2J",
        "http://127.0.0.1\n:" + std::to_string(peer->port()) + "/",
    };
    for (const std::string& uri : uris) {
        EXPECT_EQ(SocketIO::connect(uri, recorder), nullptr);
        EXPECT_TRUE(log.contains("SocketIO::connect: URI refused: control character")) << log.last();
    }
    runFor(0.3);
    EXPECT_EQ(recorder.summary(), "");
    // The next good connect is the first request the peer sees.
    SIOClient* client = SocketIO::connect(base + "/", recorder);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(runUntil([&] { return client->isConnected(); })) << recorder.summary();
    ASSERT_TRUE(peerSaw("WS /socket.io/1/websocket/legacysid")) << peer->output();
    // The output must begin with a GET, and the search from position 1 must find no second one.
    // Together they show that the good connect made the only request, so the refused URIs sent
    // none.
    EXPECT_EQ(peer->output().compare(0, 4, "GET "), 0) << peer->output();
    EXPECT_EQ(peer->output().find("GET ", 1), std::string::npos) << peer->output();
    client->disconnect();
}

}  // namespace
}  // namespace test
}  // namespace lark
