// SocketIO from script against the network tests' socket.io peer on
// 127.0.0.1: handlers registered with `on` (chained, replaced, "default"),
// event data as text or null, sends before the connection, the tag, and
// the end of a client (the server's disconnect, the connection's close,
// the script's disconnect, a second connect to the same namespace, the
// engine's release) after which its object has no native.
#include <gtest/gtest.h>

#include <string>

#include "lark/scripting/js-bindings/manual/network/JSBSocketIO.h"
#include "tests/scripting/WebBindingFixture.h"

namespace lark {
namespace test {
namespace {

// Handlers that note "<tag>:<event>:<data as JSON>" into `seen`.
const char* const kNotes =
    "var seen = [];"
    "function note(client, name) {"
    "  return function (data) { seen.push(client.tag + ':' + name + ':' + JSON.stringify(data)); };"
    "}"
    "function has(entry) { return seen.indexOf(entry) >= 0; }";

// One peer process serves the whole suite, while the helper script is evaluated again for every
// test, so "seen" starts empty each time.
class SocketIOBindingTest : public WebBindingTest {
protected:
    static void SetUpTestSuite() { peer = new PeerProcess(nodeScriptPeer("sio_peer.js"), 300); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }

    void SetUp() override {
        // Checked before the base set-up, so a missing peer is reported as such and not as a
        // connection that times out.
        ASSERT_TRUE(peer->running()) << "the socket.io peer did not start (npm packages?)";
        WebBindingTest::SetUp();
        ASSERT_TRUE(eval(kNotes));
        ASSERT_TRUE(eval("var server = 'http://127.0.0.1:" + std::to_string(peer->port()) + "';"));
    }

    // Also used by the release test to start a second host with the same classes.
    std::vector<JSRegistrationFunction> registrations() override { return {register_lark_js_socketio}; }

    // Connects a client named `name` with the tag `name` and waits for its
    // "connect".
    void connect(const std::string& name, const std::string& path = "/") {
        // The name becomes a global variable, the tag and the prefix of the notes, so it must be a
        // valid script identifier. The connect handler is added in the same evaluation that opens
        // the client, before runUntil() lets events in. The awaited note ends in "null", which
        // means data passed as null; undefined would be noted as "undefined".
        ASSERT_TRUE(eval("var " + name + " = SocketIO.connect(server + '" + path + "'); " + name +
                         ".tag = '" + name + "'; " + name + ".on('connect', note(" + name +
                         ", 'connect'));"));
        ASSERT_TRUE(runUntil("has('" + name + ":connect:null')")) << evalToString("seen.join(' | ')");
    }

    std::string seen() { return evalToString("seen.join(' | ')"); }

    static inline PeerProcess* peer = nullptr;
};

TEST_F(SocketIOBindingTest, TheConstructorAndTheStaticsRefuseWrongCalls) {
    EXPECT_EQ(thrownBy("new SocketIO()"),
              "SocketIO isn't meant to be instantiated, use SocketIO.connect() instead");
    EXPECT_EQ(thrownBy("SocketIO.connect()"), "JSB SocketIO.connect: Wrong number of arguments");
    EXPECT_EQ(thrownBy("SocketIO.connect(server, {}, 3)"), "JSB SocketIO.connect: Wrong number of arguments");
    EXPECT_EQ(thrownBy("SocketIO.connect({})"), "Error processing arguments");
    EXPECT_EQ(thrownBy("SocketIO.close(1)"), "JSB SocketIO.close: Wrong number of arguments");
    EXPECT_EQ(evalToString("SocketIO.close()"), "undefined");
    // An address without a host gives null instead of an exception, unlike an argument of the
    // wrong type.
    EXPECT_EQ(evalToString("SocketIO.connect('http://:80/nohost')"), "null");
}

TEST_F(SocketIOBindingTest, ChainedHandlersAndAReplacedOne) {
    // The second argument may be an options object. "news" is registered twice, and the later
    // handler is the one expected to run.
    ASSERT_TRUE(
        eval("var c = SocketIO.connect(server, {reconnect: false}); c.tag = 'c';"
             "var chained = c.on('connect', note(c, 'connect')).on('news', note(c, 'first'));"
             "c.on('news', note(c, 'news')); c.on('default', note(c, 'default'));"));
    EXPECT_EQ(evalToString("chained === c"), "true");
    ASSERT_TRUE(runUntil("has('c:connect:null')"));
    ASSERT_TRUE(eval("c.emit('news', '');"));
    // The data is the server's JSON as text, so note() quotes it once more. The backslashes are
    // doubled again here because the expected entry stands inside a script string literal.
    ASSERT_TRUE(runUntil("has('c:news:\"{\\\\\"hello\\\\\":\\\\\"world\\\\\",\\\\\"n\\\\\":[1,2]}\"')"))
        << seen();
    // Neither the replaced handler nor "default" may have run: an event with a handler of its own
    // does not reach the default one.
    EXPECT_EQ(evalToString("seen.filter(function (s) { return /first|default/.test(s); }).length"), "0");
}

TEST_F(SocketIOBindingTest, EventDataIsTheServersTextOrNullWhenEmpty) {
    connect("c");
    ASSERT_TRUE(
        eval("c.on('echo', note(c, 'echo')); c.on('news', note(c, 'news'));"
             "c.on('disconnect', note(c, 'disconnect')); c.emit('echo', 'x'); c.emit('news', '');"));
    // The connect note and the two replies make three. Waiting for them before "kick" ensures that
    // the disconnect is the last entry.
    ASSERT_TRUE(runUntil("seen.length === 3")) << seen();
    ASSERT_TRUE(eval("c.emit('kick', '');"));
    ASSERT_TRUE(runUntil("seen.length === 4")) << seen();
    // The echoed x comes back as JSON text with its own quotes, which note() then escapes. The
    // disconnect has no data and is noted as null.
    EXPECT_EQ(
        seen(),
        "c:connect:null | c:echo:\"\\\"x\\\"\" | c:news:\"{\\\"hello\\\":\\\"world\\\",\\\"n\\\":[1,2]}\" | "
        "c:disconnect:null");
}

TEST_F(SocketIOBindingTest, EmitTakesTextNotObjects) {
    connect("c");
    EXPECT_EQ(thrownBy("c.emit('echo', {a: 1})"), "Error processing arguments");
    // The data argument may be an empty string, as in other tests, but it may not be left out.
    EXPECT_EQ(thrownBy("c.emit('echo')"), "JSB SocketIO.emit: Wrong number of arguments");
    EXPECT_EQ(thrownBy("c.send()"), "Wrong number of arguments");
    EXPECT_EQ(thrownBy("c.send({})"), "Error processing arguments");
    EXPECT_EQ(thrownBy("c.disconnect(1)"), "JSB SocketIO.disconnect: Wrong number of arguments");
    EXPECT_EQ(thrownBy("c.on('echo')"), "wrong number of arguments: 1, was expecting 2");
    ASSERT_TRUE(eval(
        "var got; c.on('echo', function (data) { got = data; }); c.emit('echo', JSON.stringify({a: 1}));"));
    ASSERT_TRUE(runUntil("got !== undefined")) << seen();
    // The echo returns the sent text as a JSON string, so the first parse restores that text and
    // the second yields the object.
    EXPECT_EQ(evalToString("JSON.parse(JSON.parse(got)).a"), "1");
}

TEST_F(SocketIOBindingTest, SendingBeforeTheConnectionReportsAnError) {
    ASSERT_TRUE(
        eval("var c = SocketIO.connect(server); c.tag = 'c'; c.on('error', note(c, 'error'));"
             "c.send('early'); c.emit('echo', 'early');"));
    // The notes are read without running the loop in between, so both errors must have been
    // delivered during send() and emit() themselves.
    EXPECT_EQ(seen(), "c:error:\"Client not yet connected\" | c:error:\"Client not yet connected\"");
    // Ends the client while its connection is still being made, so that it does not reach into the
    // next test.
    ASSERT_TRUE(eval("c.disconnect();"));
}

TEST_F(SocketIOBindingTest, TheTagAndThisInAHandler) {
    connect("c");
    // The handler is an ordinary function, so "this" is whatever the binding passes, and it must
    // be the client object.
    ASSERT_TRUE(
        eval("c.tag = 42; var tagged = c.tag; var self;"
             "c.on('echo', function () { self = this; }); c.emit('echo', 'x');"));
    ASSERT_TRUE(runUntil("self !== undefined"));
    EXPECT_EQ(evalToString("tagged + ' ' + (self === c)"), "42 true");
}

TEST_F(SocketIOBindingTest, AServerDisconnectEndsTheClient) {
    connect("c");
    ASSERT_TRUE(eval("c.on('disconnect', note(c, 'disconnect')); c.emit('kick', '');"));
    ASSERT_TRUE(runUntil("has('c:disconnect:null')")) << seen();
    // The object outlives its native client: methods and even the tag getter must refuse it with
    // an error the script can catch.
    EXPECT_EQ(thrownBy("c.emit('echo', 'after')"), "Invalid Native Object");
    EXPECT_EQ(thrownBy("c.disconnect()"), "Invalid Native Object");
    EXPECT_EQ(thrownBy("c.tag"), "Invalid Native Object");
    // The peer's own log confirms that the server ended the namespace and not the client.
    EXPECT_TRUE(peer->waitForLine("DISCONNECT / server namespace disconnect", 5)) << peer->output();
}

TEST_F(SocketIOBindingTest, AClosedConnectionEndsEveryClient) {
    connect("a");
    connect("b", "/chat");
    // Only "a" asks for the drop, yet "b" in another namespace ends as well, because both run over
    // the same connection.
    ASSERT_TRUE(
        eval("a.on('disconnect', note(a, 'disconnect')); b.on('disconnect', note(b, 'disconnect'));"
             "a.emit('drop', '');"));
    ASSERT_TRUE(runUntil("has('a:disconnect:null') && has('b:disconnect:null')")) << seen();
    // Gives a repeated notification time to arrive; without the wait, the count of exactly two
    // could be taken too early.
    runFor(0.2);
    EXPECT_EQ(evalToString("seen.filter(function (s) { return /disconnect/.test(s); }).length"), "2");
    EXPECT_EQ(thrownBy("a.send('x')"), "Invalid Native Object");
    EXPECT_EQ(thrownBy("b.send('x')"), "Invalid Native Object");
}

TEST_F(SocketIOBindingTest, TheScriptsDisconnectEndsTheClient) {
    connect("c");
    ASSERT_TRUE(eval("c.disconnect();"));
    EXPECT_EQ(thrownBy("c.emit('echo', 'x')"), "Invalid Native Object");
    // The peer may log the client's disconnect message or just see the transport close, and either
    // shows the end. The second wait can be short, since the first has already used up its time.
    EXPECT_TRUE(peer->waitForLine("DISCONNECT / client namespace disconnect", 5) ||
                peer->waitForLine("DISCONNECT / transport close", 1))
        << peer->output();
    // A disconnect from inside a handler, while the transport dispatches.
    connect("d");
    ASSERT_TRUE(
        eval("d.on('echo', function () { seen.push('echoed'); d.disconnect(); }); d.emit('echo', 'x');"));
    ASSERT_TRUE(runUntil("has('echoed')")) << seen();
    // Lets the transport finish the dispatch in which the handler ended its own client, before the
    // object is tried again.
    runFor(0.2);
    EXPECT_EQ(thrownBy("d.emit('echo', 'x')"), "Invalid Native Object");
}

TEST_F(SocketIOBindingTest, ASecondConnectToTheSameNamespaceLeavesTheFirstUsable) {
    connect("first");
    connect("second");
    ASSERT_TRUE(
        eval("first.on('error', note(first, 'error')); first.emit('echo', 'x');"
             "second.on('echo', note(second, 'echo')); second.emit('echo', 'fresh');"));
    // Once the second client's echo has arrived, the first client's error can be checked: it lost
    // the namespace and reports as unconnected, but its calls do not throw.
    ASSERT_TRUE(runUntil("seen.some(function (s) { return s.indexOf('second:echo:') === 0; })")) << seen();
    EXPECT_TRUE(evalToString("has('first:error:\"Client not yet connected\"')") == "true") << seen();
    // The first gave up its connection already: its end gives up nothing twice.
    ASSERT_TRUE(eval("first.disconnect(); second.disconnect();"));
    EXPECT_EQ(thrownBy("first.send('x')"), "Invalid Native Object");
}

TEST_F(SocketIOBindingTest, TheEnginesReleaseEndsOpenClients) {
    connect("c");
    ScriptingCore::destroyInstance();
    EXPECT_TRUE(peer->waitForLine("DISCONNECT / client namespace disconnect", 5) ||
                peer->waitForLine("DISCONNECT / transport close", 1))
        << peer->output();
    // The old host went with destroyInstance(), so a new one has to be in place before the
    // fixture's tear-down runs.
    _host = startInstalledHost(registrations());
    ASSERT_TRUE(_host->isLive());
}

}  // namespace
}  // namespace test
}  // namespace lark
