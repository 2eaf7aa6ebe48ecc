// WebSocket from script against the network tests' Node peers on
// 127.0.0.1: the `ws` echo server and the raw peer that writes frames by
// hand. Constants, protocols, what send puts on the wire, messages from 0 B
// to 1 MiB both ways and 16 MiB in, hostile peers, and the object after
// the connection closed (with and without a running scene).
#include <gtest/gtest.h>

#include <string>

#include "lark/scripting/js-bindings/manual/network/JSBWebSocket.h"
#include "tests/scripting/WebBindingFixture.h"

namespace lark {
namespace test {
namespace {

// Every event of a socket into `seen` (messages as "message:<size>"),
// their data into `data`; the sockets a test opens are kept in `opened`.
const char* const kRecorder =
    "var opened = [], seen = [], data = [];"
    "function record(ws) {"
    "  ws.onopen = function (e) { seen.push(e.type); };"
    "  ws.onerror = function (e) { seen.push(e.type); };"
    "  ws.onclose = function (e) { seen.push(e.type); };"
    "  ws.onmessage = function (e) {"
    "    data.push(e.data);"
    "    seen.push('message:' + (typeof e.data === 'string' ? 's' + e.data.length : 'b' + "
    "e.data.byteLength));"
    "  };"
    "  return ws;"
    "}";

// The two peers live as long as the suite, while the host, the director and the script globals are
// set up anew for each test. A test opens sockets with `open`, or pushes them on `opened` itself,
// so that the tear-down can find and close them. Results arrive through the scheduler, so a wait
// has to run frames; sleeping alone would deliver nothing.
class WebSocketBindingTest : public WebBindingTest {
protected:
    static void SetUpTestSuite() {
        echoPeer = new PeerProcess(nodeScriptPeer("ws_echo_peer.js"), 300);
        rawPeer = new PeerProcess(nodeScriptPeer("ws_raw_peer.js"), 300);
    }
    static void TearDownTestSuite() {
        delete echoPeer;
        delete rawPeer;
        echoPeer = rawPeer = nullptr;
    }

    void SetUp() override {
        // The host first: the tear-down runs on it even when a peer is missing.
        WebBindingTest::SetUp();
        // A failure here skips the test body, but gtest still calls TearDown, which then finds no
        // `opened` in script.
        ASSERT_TRUE(echoPeer->running() && rawPeer->running()) << "a peer did not start (npm packages?)";
        ASSERT_TRUE(eval(kRecorder));
        // The ports are known only once the peers run. Both addresses end in a slash, so a test
        // picks a behaviour of the raw peer by appending a word, as in `raw + 'protocols'`.
        ASSERT_TRUE(eval("var echo = 'ws://127.0.0.1:" + std::to_string(echoPeer->port()) +
                         "/', raw = 'ws://127.0.0.1:" + std::to_string(rawPeer->port()) + "/';"));
    }

    void TearDown() override {
        // Every socket a test opened is closed, so none outlives the test.
        if (HasFatalFailure() && evalToString("typeof opened") != "object") {
            // SetUp failed before the recorder was evaluated. There are no sockets to close, and
            // the script below would fail on the undefined name.
            WebBindingTest::TearDown();
            return;
        }
        // `close` throws on a socket whose native is already gone, so each call has its own try
        // and one finished socket does not keep the rest open.
        eval(
            "(function () { for (var i = 0; i < opened.length; i++) {"
            " try { opened[i].close(); } catch (e) {} } })();");
        // A socket counts as finished once reading `readyState` throws. With no sockets, `every`
        // is true at once and a single frame is run. This has to come before the base tear-down,
        // which unschedules everything and so would stop the results from arriving.
        runUntil(
            "opened.every(function (ws) { try { ws.readyState; return false; } catch (e) { return true; } })",
            10);
        WebBindingTest::TearDown();
    }

    std::vector<JSRegistrationFunction> registrations() override { return {register_lark_js_websocket}; }

    // Opens a recorded socket kept in `opened` and waits for "open".
    void open(const std::string& name, const std::string& url, const std::string& protocols = "") {
        // The arguments are pasted in as script source, so `url` is an expression and not a quoted
        // address. An empty `protocols` leaves the constructor's second argument out, which
        // differs from passing the text "undefined".
        ASSERT_TRUE(eval("var " + name + " = record(new WebSocket(" + url +
                         (protocols.empty() ? "" : ", " + protocols) + ")); opened.push(" + name + ");"));
        // `readyState` may turn to OPEN before `onopen` has run, so a return from here does not
        // promise that 'open' is in `seen` yet.
        ASSERT_TRUE(runUntil(name + ".readyState === WebSocket.OPEN")) << url;
    }

    std::string seen() { return evalToString("seen.join(',')"); }

    static inline PeerProcess* echoPeer = nullptr;
    static inline PeerProcess* rawPeer = nullptr;
};

TEST_F(WebSocketBindingTest, TheStateConstantsAreReadOnly) {
    // The assignment must pass without an exception, as a write to a read-only property does in
    // non-strict script; the value read next is still 1.
    ASSERT_TRUE(eval("WebSocket.OPEN = 5;"));
    EXPECT_EQ(
        evalToString("[WebSocket.CONNECTING, WebSocket.OPEN, WebSocket.CLOSING, WebSocket.CLOSED].join()"),
        "0,1,2,3");
    // The constants are read-only but enumerable, so scripts that list the constructor's keys find
    // them.
    EXPECT_EQ(evalToString("Object.keys(WebSocket).indexOf('OPEN') >= 0"), "true");
}

TEST_F(WebSocketBindingTest, ProtocolArraysPassEveryProtocol) {
    open("ws", "raw + 'protocols'", "['chat', 'superchat']");
    // Checked at the peer, since only the received handshake shows what went out: both names in
    // one header, in array order.
    EXPECT_TRUE(rawPeer->waitForLine("HEADER Sec-WebSocket-Protocol: chat, superchat", 5))
        << rawPeer->output();
    EXPECT_EQ(evalToString("ws.URL === raw + 'protocols'"), "true");
    // Offering protocols does not fill in `protocol`; here it stays an empty string, not undefined
    // or null.
    EXPECT_EQ(evalToString("JSON.stringify(ws.protocol)"), "\"\"");
    // An explicit undefined and a bare number both still connect.
    open("plain", "echo", "undefined");
    open("number", "echo", "7");
    // An object with a `length` and indexed entries is not enough: the argument must be a real
    // array, and its entries must convert.
    EXPECT_EQ(thrownBy("new WebSocket(echo, {0: 'chat', length: 1})"), "Object must be an array");
    EXPECT_EQ(thrownBy("new WebSocket(echo, [{}])"), "Error processing arguments");
    EXPECT_EQ(thrownBy("new WebSocket()"), "wrong number of arguments: 0, was expecting 1");
    // The count in this message is the smallest one accepted, not the largest: two arguments are
    // fine, as above.
    EXPECT_EQ(thrownBy("new WebSocket(echo, [], 3)"), "wrong number of arguments: 3, was expecting 1");
    EXPECT_EQ(thrownBy("new WebSocket('ws://')"), "Error processing arguments");
    EXPECT_EQ(thrownBy("new WebSocket({})"), "Error processing arguments");
}

TEST_F(WebSocketBindingTest, AFloat32ArrayOfTwoSendsEightBytes) {
    open("ws", "echo");
    // Two elements of four bytes each make the eight bytes; the echo is viewed as floats again to
    // show that the values survived, not just the length.
    ASSERT_TRUE(eval("ws.send(new Float32Array([1.5, -2]));"));
    ASSERT_TRUE(runUntil("data.length === 1"));
    EXPECT_EQ(evalToString("data[0] instanceof ArrayBuffer"), "true");
    EXPECT_EQ(evalToString("Array.from(new Float32Array(data[0])).join()"), "1.5,-2");
    // A plain object is sent as an empty binary message. The DataView covers 3 bytes from offset 2
    // of a 6-byte buffer, and 3 bytes come back, so the view's range is sent and not its whole
    // buffer.
    ASSERT_TRUE(eval("ws.send({}); ws.send(new DataView(new ArrayBuffer(6), 2, 3));"));
    ASSERT_TRUE(runUntil("data.length === 3"));
    EXPECT_EQ(seen(), "open,message:b8,message:b0,message:b3");
    // Numbers and null are refused, unlike the plain object above.
    EXPECT_EQ(thrownBy("ws.send(5)"), "data type to be sent is unsupported.");
    EXPECT_EQ(thrownBy("ws.send(null)"), "data type to be sent is unsupported.");
    EXPECT_EQ(thrownBy("ws.send()"), "wrong number of arguments: 0, was expecting 1");
    EXPECT_EQ(thrownBy("ws.send('a', 'b')"), "wrong number of arguments: 2, was expecting 1");
    EXPECT_EQ(thrownBy("ws.close(1000)"), "wrong number of arguments: 1, was expecting 0");
}

TEST_F(WebSocketBindingTest, MessagesFromNothingToOneMebibyteTravelBothWays) {
    open("ws", "echo");
    // The sizes sit on both sides of the points where a frame's length field grows: 125 to 126,
    // and 65535 to 65536. The byte pattern repeats only after 256 bytes, so a lost byte shifts
    // what follows and shows. The text has NULs in it, so code that stops at a terminator would
    // cut it short.
    ASSERT_TRUE(eval(
        "var sizes = [0, 1, 125, 126, 65535, 65536, 65537, 1048576];"
        "function bytes(n) { var b = new Uint8Array(n); for (var i = 0; i < n; i++) b[i] = (i * 7) & 255;"
        "  return b; }"
        "function text(n) { var s = ''; while (s.length < n) s += 'lark-\\u0000-'; return s.slice(0, n); }"
        "sizes.forEach(function (n) { ws.send(bytes(n)); ws.send(text(n)); });"));
    // Eight sizes, each sent once as bytes and once as text, make 16 messages.
    ASSERT_TRUE(runUntil("data.length === 16", 30));
    // The check relies on messages coming back in the order sent: for size `i` the bytes are at `2
    // * i` and the text at `2 * i + 1`.
    EXPECT_EQ(evalToString("sizes.every(function (n, i) {"
                           "  var b = new Uint8Array(data[2 * i]), t = data[2 * i + 1], want = bytes(n);"
                           "  return b.length === n && b.every(function (v, k) { return v === want[k]; }) &&"
                           "    t === text(n); })"),
              "true");
}

TEST_F(WebSocketBindingTest, WithoutOnmessageMessagesAreDroppedSilently) {
    open("ws", "echo");
    ASSERT_TRUE(eval("ws.onmessage = undefined; ws.send('dropped');"));
    // A dropped message gives no signal to wait for, so the echo gets 0.3 seconds of frames to
    // arrive while no handler is set. Had it been queued instead, it would appear as
    // 'late:dropped' below.
    runFor(0.3);
    ASSERT_TRUE(eval("ws.onmessage = function (e) { seen.push('late:' + e.data); }; ws.send('kept');"));
    ASSERT_TRUE(runUntil("seen.length === 2"));
    EXPECT_EQ(seen(), "open,late:kept");
}

TEST_F(WebSocketBindingTest, AfterOncloseTheObjectHasNoNativeObject) {
    open("ws", "echo");
    // The peer answers this text by closing the connection, so the end comes from the far side and
    // not from a script's `close`.
    ASSERT_TRUE(eval("ws.send('close:4000');"));
    ASSERT_TRUE(runUntil("seen.indexOf('close') >= 0"));
    EXPECT_EQ(thrownBy("ws.send('again')"), "Invalid Native Object");
    EXPECT_EQ(thrownBy("ws.close()"), "Invalid Native Object");
    EXPECT_EQ(thrownBy("ws.readyState"), "Invalid Native Object");
    // A closed socket and an object that never was one fail in the same way.
    EXPECT_EQ(thrownBy("WebSocket.prototype.send.call({}, 'x')"), "Invalid Native Object");
    EXPECT_TRUE(_log.contains("Function: js_lark_extension_WebSocket_send"));
}

TEST_F(WebSocketBindingTest, WithoutARunningSceneTheCloseStillDropsTheRecord) {
    open("ws", "echo");
    // The open state is the socket's; its event reaches the script on a later frame.
    ASSERT_TRUE(runUntil("seen.indexOf('open') >= 0"));
    // The director's reset closes every socket; no scene runs then.
    shutDownDirector();
    // No 'close' was recorded, since scripts hear of it only while a scene runs; the native object
    // is gone all the same, as the next call shows.
    EXPECT_EQ(seen(), "open");
    EXPECT_EQ(thrownBy("ws.send('after')"), "Invalid Native Object");
    // The tear-down still runs frames and uses the director's scheduler, so a director with a
    // scene has to be in place again.
    startHeadlessDirectorWithScene(Size(960, 640));
}

// One scenario with a peer. `open` must be an expression that yields the socket, because the loop
// pushes its value on `opened`.
struct HostilePeer {
    const char* open;      // what the script runs
    const char* until;     // the condition that ends the wait
    const char* expected;  // the events seen
};

TEST_F(WebSocketBindingTest, HostilePeersEndInOrdinaryEvents) {
    // The rows tell apart a plain close, an error followed by a close, and a connection that never
    // opens. 's9' is a NUL, 'lead', another NUL and 'mid': 1 + 4 + 1 + 3 characters. The last two
    // rows mark the size limit: 16777216 bytes (16 MiB) arrive as one message, and one byte more
    // ends the connection with an error.
    const HostilePeer peers[] = {
        // Text led by NUL decodes its whole length.
        {"record(new WebSocket(raw + 'nultext'))", "data.length === 1", "open,message:s9"},
        {"record(new WebSocket(raw + 'halfway'))", "seen.indexOf('close') >= 0", "open,close"},
        {"record(new WebSocket(raw + 'badutf8'))", "seen.indexOf('close') >= 0", "open,error,close"},
        {"record(new WebSocket(raw + 'oversized'))", "seen.indexOf('close') >= 0", "open,error,close"},
        {"record(new WebSocket(raw + 'refused'))", "seen.indexOf('close') >= 0", "error,close"},
        {"(function () { var w = record(new WebSocket(echo));"
         " w.onopen = function () { seen.push('open'); w.send('burst:1:16777216'); }; return w; })()",
         "data.length === 1", "open,message:b16777216"},
        {"(function () { var w = record(new WebSocket(echo));"
         " w.onopen = function () { seen.push('open'); w.send('burst:1:16777217'); }; return w; })()",
         "seen.indexOf('close') >= 0", "open,error,close"},
    };
    for (const HostilePeer& peer : peers) {
        SCOPED_TRACE(peer.open);
        // The recorder's handlers look up `seen` and `data` when they run, so assigning new arrays
        // is enough to start a row afresh.
        ASSERT_TRUE(eval(std::string("seen = []; data = []; opened.push(") + peer.open + ");"));
        ASSERT_TRUE(runUntil(peer.until, 30));
        EXPECT_EQ(seen(), peer.expected);
    }
    // The table compared only the length of this text; the second round compares its content.
    ASSERT_TRUE(
        eval("seen = []; data = []; var t = record(new WebSocket(raw + 'nultext')); opened.push(t);"));
    ASSERT_TRUE(runUntil("data.length === 1"));
    EXPECT_EQ(evalToString("data[0] === '\\u0000lead\\u0000mid'"), "true");
    // Led by NUL and not ASCII: still UTF-8, character for character.
    open("e", "echo");
    // Three characters that take 1, 2 and 3 bytes in UTF-8, so decoding byte by byte would give
    // six characters instead.
    ASSERT_TRUE(eval("data = []; e.send('\\u0000\\u00e9\\u4e2d');"));
    ASSERT_TRUE(runUntil("data.length === 1"));
    EXPECT_EQ(evalToString("data[0] === '\\u0000\\u00e9\\u4e2d'"), "true");
}

}  // namespace
}  // namespace test
}  // namespace lark
