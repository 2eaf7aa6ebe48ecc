// XMLHttpRequest from script against peers on 127.0.0.1: the HTTP peer of
// the network tests (ThreadingHTTPServer) and a raw-socket peer for replies
// no proper server sends. Event order per outcome, what reaches the server
// (methods, bodies, headers), what the script reads back (status, headers,
// bodies with NUL bytes), the refusals, and hostile replies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lark/network/HttpClient.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBObjCBridge.h"
#include "lark/scripting/js-bindings/manual/network/JSBXMLHttpRequest.h"
#include "lark/scripting/js-bindings/manual/network/XhrResponseHeaders.h"
#include "tests/scripting/WebBindingFixture.h"

namespace lark {
namespace test {
namespace {

using namespace std::string_literals;

// Records every handler call of a request into `events`.
const char* const kWatch =
    "var events = [];"
    "function watch(x) {"
    "  ['loadstart', 'abort', 'error', 'load', 'loadend', 'timeout', 'readystatechange'].forEach("
    "    function (name) { x['on' + name] = function () { events.push(name); }; });"
    "  return x;"
    "}";

// The peers are shared by the suite; the host and the script globals belong to one test. Most
// tests call `retain` on a request so that its native outlives the handling of the response and
// can still be read, then `release` it at the end. The `events` list is filled by handlers that
// `watch` installs, so it stays empty for requests that were not passed through it.
class XMLHttpRequestTest : public WebBindingTest {
protected:
    static void SetUpTestSuite() {
        httpPeer = new PeerProcess(pythonPeer("http_peer.py"), 300);
        rawPeer = new PeerProcess(pythonPeer("raw_http_peer.py"), 300);
    }
    static void TearDownTestSuite() {
        delete httpPeer;
        delete rawPeer;
        httpPeer = rawPeer = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(httpPeer->running() && rawPeer->running()) << "a peer did not start";
        WebBindingTest::SetUp();
        // A silent peer is given up on after a second.
        network::HttpClient::getInstance()->setTimeoutForConnect(1);
        ASSERT_TRUE(eval(kWatch));
        // These addresses have no trailing slash, so the paths in the tests begin with one.
        ASSERT_TRUE(eval("var http = 'http://127.0.0.1:" + std::to_string(httpPeer->port()) +
                         "', raw = 'http://127.0.0.1:" + std::to_string(rawPeer->port()) + "';"));
    }

    void TearDown() override {
        // The client is a shared instance, so the one-second limit set for this test would
        // otherwise carry over to later ones.
        network::HttpClient::getInstance()->setTimeoutForConnect(30);
        WebBindingTest::TearDown();
    }

    // The bridge is registered for the test of dead natives, which needs an object of an unrelated
    // class to call `retain` on.
    std::vector<JSRegistrationFunction> registrations() override {
        return {register_lark_js_xmlhttprequest, register_javascript_objc_bridge};
    }

    std::string events() { return evalToString("events.join(',')"); }

    // Runs until the request's native is gone (its response was handled
    // and nothing else holds it).
    bool runUntilReleased(const std::string& name, double seconds = 10.0) {
        // The getter throws once the native is gone, and that exception is the signal. `name` must
        // be a declared script variable: a misspelt one would throw as well and count as released.
        return runUntil(
            "(function () { try { " + name + ".readyState; return false; } catch (e) { return true; } })()",
            seconds);
    }

    static inline PeerProcess* httpPeer = nullptr;
    static inline PeerProcess* rawPeer = nullptr;
};

TEST_F(XMLHttpRequestTest, ASuccessRunsLoadStartReadyStateChangeLoadAndLoadEnd) {
    ASSERT_TRUE(
        eval("var x = watch(new XMLHttpRequest()); x.retain(); x.open('GET', http + '/small'); x.send();"));
    // No frame has run yet, so 'loadstart' comes from within `send` itself; the other events need
    // the scheduler.
    EXPECT_EQ(events(), "loadstart");
    EXPECT_EQ(evalToString("x.readyState"), "1");
    ASSERT_TRUE(runUntil("events.indexOf('loadend') >= 0"));
    // There is one 'readystatechange' for the whole response: the state goes from 1 straight to 4.
    EXPECT_EQ(events(), "loadstart,readystatechange,load,loadend");
    EXPECT_EQ(evalToString("[x.readyState, x.status, x.responseText].join('|')"), "4|200|ok");
    EXPECT_EQ(evalToString("x.statusText"), "200 OK");
    ASSERT_TRUE(eval("x.release();"));
}

TEST_F(XMLHttpRequestTest, AFailureRunsErrorAndLoadEndWithStatusZero) {
    // Nothing is expected to listen on port 1, so the connection fails without any peer taking
    // part.
    ASSERT_TRUE(
        eval("var x = watch(new XMLHttpRequest()); x.retain(); x.open('GET', 'http://127.0.0.1:1/');"
             "x.send();"));
    ASSERT_TRUE(runUntil("events.indexOf('loadend') >= 0"));
    EXPECT_EQ(events(), "loadstart,error,loadend");
    // After a failure the state stays at 1 and no 'readystatechange' runs, so a script that waits
    // only for state 4 would not notice. The empty status text is passed through `JSON.stringify`
    // to show that it is a string.
    EXPECT_EQ(evalToString("[x.readyState, x.status, JSON.stringify(x.statusText), x.response].join('|')"),
              "1|0|\"\"|");
    ASSERT_TRUE(eval("x.release();"));
}

TEST_F(XMLHttpRequestTest, ATimeoutRunsOnceAndTheLateResponseIsIgnored) {
    // The timeout of 300 passes well before the reply, which the path asks the peer to hold back.
    ASSERT_TRUE(
        eval("var x = watch(new XMLHttpRequest()); x.retain(); x.timeout = 300;"
             "x.open('GET', raw + '/late?1200'); x.send();"));
    ASSERT_TRUE(runUntil("events.indexOf('timeout') >= 0"));
    // A timeout puts the request back to state 0, and no 'loadend' follows it, unlike an error.
    EXPECT_EQ(evalToString("x.readyState"), "0");
    // The response comes and goes unseen; the request then lets go of x.
    ASSERT_TRUE(eval("x.release();"));
    ASSERT_TRUE(runUntilReleased("x"));
    // The late response has been handled by now and added nothing: no load, no second timeout.
    EXPECT_EQ(events(), "loadstart,timeout");
}

TEST_F(XMLHttpRequestTest, AnAbortRunsAbortAndStopsTheTimeoutWatch) {
    // `abort` runs in the same eval as `send`, so no frame comes between them. The timeout of 200
    // would pass before the late reply, so a watch left running would add 'timeout' to the list.
    ASSERT_TRUE(
        eval("var x = watch(new XMLHttpRequest()); x.retain(); x.timeout = 200;"
             "x.open('GET', raw + '/late?800'); x.send(); x.abort();"));
    EXPECT_EQ(evalToString("x.readyState"), "0");
    ASSERT_TRUE(eval("x.release();"));
    // The native stays until the response has come and been dealt with, so this wait covers both
    // the timeout's moment and the reply's.
    ASSERT_TRUE(runUntilReleased("x"));
    EXPECT_EQ(events(), "loadstart,abort");
}

TEST_F(XMLHttpRequestTest, A404RunsLoad) {
    ASSERT_TRUE(
        eval("var x = watch(new XMLHttpRequest()); x.retain(); x.open('GET', http + '/status/404');"
             "x.send();"));
    // An HTTP error status is still a complete response, so it takes the path of a success and not
    // that of a failed connection.
    ASSERT_TRUE(runUntil("events.indexOf('loadend') >= 0"));
    EXPECT_EQ(events(), "loadstart,readystatechange,load,loadend");
    // The status text is the code and the first word after it, so 'Not Found' is cut to 'Not'.
    EXPECT_EQ(evalToString("[x.readyState, x.status, x.responseText, x.statusText].join('|')"),
              "4|404|status 404|404 Not");
    ASSERT_TRUE(eval("x.release();"));
}

TEST_F(XMLHttpRequestTest, AUrlEndingInJsonSelectsJson) {
    // The type is chosen in `open` from the address, before anything is sent. The method is given
    // in lower case here, and the server still sees GET.
    ASSERT_TRUE(eval("var x = watch(new XMLHttpRequest()); x.retain(); x.open('get', http + '/data.json');"));
    EXPECT_EQ(evalToString("x.responseType"), "json");
    // Until a body has arrived, the JSON response reads as null and does not throw.
    EXPECT_EQ(evalToString("x.response"), "null");
    ASSERT_TRUE(eval("x.send();"));
    ASSERT_TRUE(runUntil("x.readyState === 4"));
    // `response` is already the parsed object, so its fields can be read without `JSON.parse`.
    EXPECT_EQ(evalToString("typeof x.response + ' ' + x.response.method + ' ' + x.response.path"),
              "object GET /data.json");
    ASSERT_TRUE(eval("x.release();"));
}

TEST_F(XMLHttpRequestTest, GetDropsTheBodyAndPostSendsAUint8ArrayOfThreeBytes) {
    // Only `m` is watched, so `events` belongs to it alone although three requests run side by
    // side.
    ASSERT_TRUE(
        eval("var g = new XMLHttpRequest(); g.retain(); g.open('GET', http + '/echo'); g.send('dropped');"
             "var p = new XMLHttpRequest(); p.retain(); p.open('POST', http + '/echo');"
             "p.send(new Uint8Array([1, 2, 255]));"
             "var m = watch(new XMLHttpRequest()); m.retain(); m.open('Post', http + '/echo');"
             "m.send('x');"));
    // `m` fails and does not reach state 4, so its end is taken from 'loadend' instead.
    ASSERT_TRUE(runUntil("g.readyState === 4 && p.readyState === 4 && events.indexOf('loadend') >= 0"));
    EXPECT_EQ(evalToString("JSON.parse(g.responseText).body.length"), "0");
    EXPECT_EQ(evalToString("JSON.parse(p.responseText).method"), "POST");
    // The echoed body holds one character per byte, so the character codes give the bytes back:
    // 255 would be altered or lost if the array had gone out as text.
    EXPECT_EQ(evalToString("JSON.parse(p.responseText).body.split('').map(function (c) {"
                           " return c.charCodeAt(0); }).join(',')"),
              "1,2,255");
    // A method in mixed case is no method the client knows.
    EXPECT_EQ(events(), "loadstart,error,loadend");
    ASSERT_TRUE(eval("g.release(); p.release(); m.release();"));
}

TEST_F(XMLHttpRequestTest, ARepeatedHeaderIsJoinedByACommaAndResponseNamesAreLowerCased) {
    // Values are joined under the exact spelling of the name. 'X-Lark' collects 'one,two', while
    // 'x-lark' stays a header of its own.
    ASSERT_TRUE(
        eval("var x = new XMLHttpRequest(); x.retain(); x.open('GET', http + '/echo');"
             "x.setRequestHeader('X-Lark', 'one'); x.setRequestHeader('X-Lark', 'two');"
             "x.setRequestHeader('x-lark', 'three'); x.send();"
             "var y = new XMLHttpRequest(); y.retain(); y.open('GET', raw + '/mixed-case'); y.send();"));
    ASSERT_TRUE(runUntil("x.readyState === 4 && y.readyState === 4"));
    // Header names are matched without regard to case and then sorted, so the check does not
    // depend on the order in which they were sent.
    EXPECT_EQ(evalToString("JSON.parse(x.responseText).headers.filter(function (h) {"
                           " return h[0].toLowerCase() === 'x-lark'; }).map(function (h) {"
                           " return h.join('='); }).sort().join(';')"),
              "X-Lark=one,two;x-lark=three");
    EXPECT_EQ(evalToString("x.getAllResponseHeaders().split('\\n').filter(function (l) {"
                           " return l.indexOf('content-type: ') === 0; }).join()"),
              "content-type: application/json");
    // Every header line ends in a newline, the last one too; splitting on newlines therefore
    // yields a final empty piece.
    EXPECT_EQ(evalToString("x.getAllResponseHeaders().slice(-1) === '\\n'"), "true");
    // Lookup ignores case, and a header that is absent gives undefined rather than null.
    EXPECT_EQ(
        evalToString("[y.getResponseHeader('X-MIXED-CASE'), y.getResponseHeader('x-mixed-case'),"
                     " y.getResponseHeader('X-Twice'), typeof y.getResponseHeader('absent')].join('|')"),
        "Value One|Value One|a, b|undefined");
    ASSERT_TRUE(eval("x.release(); y.release();"));
}

TEST_F(XMLHttpRequestTest, TheTimeoutReadsBackAsItsDigits) {
    // The getter returns a string, whatever type was assigned. A fraction is cut off, not rounded
    // (5000.7 reads '5000'), and text that is no number reads '0'.
    ASSERT_TRUE(
        eval("var x = new XMLHttpRequest(); x.timeout = 1500; var a = x.timeout;"
             "x.timeout = '2500'; var b = x.timeout; x.timeout = 5000.7; var c = x.timeout;"
             "x.timeout = 'soon'; var d = x.timeout;"));
    EXPECT_EQ(evalToString("[typeof a, a, b, c, d].join('|')"), "string|1500|2500|5000|0");
}

TEST_F(XMLHttpRequestTest, PropertiesKeepWhatTheyShould) {
    // Assigning null to a handler leaves the earlier function in place, and an unknown type name
    // such as 'blob' leaves 'arraybuffer' in place. Neither assignment throws.
    ASSERT_TRUE(
        eval("var x = new XMLHttpRequest(); var f = function () {}; x.onload = f; x.onload = null;"
             "x.responseType = 'arraybuffer'; x.responseType = 'blob'; x.withCredentials = 0;"));
    // A handler that is no function is refused where it is assigned.
    EXPECT_EQ(thrownBy("x.onerror = 5"), "XMLHttpRequest.onerror must be a function or null");
    // `join` prints null and undefined as nothing, which accounts for the empty entries of
    // `onerror` and `responseXML`.
    EXPECT_EQ(evalToString("[x.onload === f, x.onerror, x.responseType, x.withCredentials, x.responseXML,"
                           " x.readyState, x.status].join('|')"),
              "true||arraybuffer|false||0|0");
    // An unknown string is ignored, but a value that is no string raises an error.
    EXPECT_EQ(thrownBy("x.responseType = 5"), "Invalid response type");
}

TEST_F(XMLHttpRequestTest, AHandlersThisIsNotTheRequest) {
    // The handler reaches the request through the variable `x`, because `this` is some other
    // object. A script that relies on `this.status` would not work here.
    ASSERT_TRUE(
        eval("var seen; var x = new XMLHttpRequest(); x.retain();"
             "x.onload = function () { seen = (this === x) + ' ' + (x.status === 200); };"
             "x.open('GET', http + '/small'); x.send();"));
    ASSERT_TRUE(runUntil("seen !== undefined"));
    EXPECT_EQ(evalToString("seen"), "false true");
    ASSERT_TRUE(eval("x.release();"));
}

TEST_F(XMLHttpRequestTest, BodiesHoldingNulReadWhole) {
    // The same body is fetched twice, as text and as an ArrayBuffer, so both ways of reading are
    // held to its full length.
    ASSERT_TRUE(
        eval("var t = new XMLHttpRequest(); t.retain(); t.open('GET', raw + '/nul-body'); t.send();"
             "var b = new XMLHttpRequest(); b.retain(); b.responseType = 'arraybuffer';"
             "b.open('GET', raw + '/nul-body'); b.send();"));
    ASSERT_TRUE(runUntil("t.readyState === 4 && b.readyState === 4"));
    EXPECT_EQ(evalToString("t.responseText === 'ab\\u0000cd\\u0000e'"), "true");
    EXPECT_EQ(evalToString("t.response === t.responseText"), "true");
    // Seven bytes with zeros at positions 2 and 5; a reader that stopped at the first zero would
    // return two.
    EXPECT_EQ(evalToString("Array.from(new Uint8Array(b.response)).join(',')"), "97,98,0,99,100,0,101");
    ASSERT_TRUE(eval("t.release(); b.release();"));
}

TEST_F(XMLHttpRequestTest, CallsAfterSendRaiseInsteadOfTouchingTheSentRequest) {
    ASSERT_TRUE(eval("var x = new XMLHttpRequest(); x.retain(); x.open('GET', http + '/small'); x.send();"));
    // No frame has run since `send`, so these calls meet a request that is still under way.
    EXPECT_EQ(thrownBy("x.open('GET', http + '/small')"),
              "XMLHttpRequest.open: the request has already been sent");
    EXPECT_EQ(thrownBy("x.send()"), "XMLHttpRequest.send: the request has already been sent");
    EXPECT_EQ(thrownBy("x.setRequestHeader('a', 'b')"),
              "XMLHttpRequest.setRequestHeader: the request has already been sent");
    ASSERT_TRUE(runUntil("x.readyState === 4"));
    // Completion does not make the object usable again: a request is sent once, and a new one
    // needs a new object.
    EXPECT_EQ(thrownBy("x.send()"), "XMLHttpRequest.send: the request has already been sent");
    ASSERT_TRUE(eval("x.release();"));
}

TEST_F(XMLHttpRequestTest, SendWithNullRaisesAndStartsNothing) {
    ASSERT_TRUE(eval("var x = watch(new XMLHttpRequest()); x.retain(); x.open('GET', http + '/small');"));
    // An explicit null is refused, whereas `send()` with no argument is accepted just below.
    EXPECT_EQ(thrownBy("x.send(null)"),
              "XMLHttpRequest.send: the data is no string, ArrayBuffer or ArrayBuffer view");
    // The refusal came before 'loadstart' and did not mark the request as sent, so the same object
    // can still be sent.
    EXPECT_EQ(events(), "");
    ASSERT_TRUE(eval("x.send();"));
    ASSERT_TRUE(runUntil("x.readyState === 4"));
    EXPECT_EQ(events(), "loadstart,readystatechange,load,loadend");
    ASSERT_TRUE(eval("x.release();"));
}

// Both fields are script literals with their own quotes. The escapes are doubled in the C++
// source, so it is the script engine that turns them into CR, LF and NUL.
struct HeaderRefusal {
    const char* name;
    const char* value;
};

TEST_F(XMLHttpRequestTest, HeadersWithLineBreaksOrNulAndEmptyNamesAreRefused) {
    // Without the refusal, a line break in a name or value would end the header early and let the
    // rest pass as a header of its own.
    const HeaderRefusal refusals[] = {
        {"''", "'v'"},           {"'X-A\\r\\nX-Injected'", "'v'"}, {"'X-A'", "'v\\r\\nX-Injected: 1'"},
        {"'X-A'", "'v\\nmore'"}, {"'X-A\\u0000'", "'v'"},          {"'X-A'", "'v\\u0000w'"},
    };
    ASSERT_TRUE(eval("var x = new XMLHttpRequest(); x.retain(); x.open('GET', http + '/echo');"));
    // All rows use one request, which stays open and unsent; the echo after the loop shows what it
    // collected.
    for (const HeaderRefusal& refusal : refusals) {
        SCOPED_TRACE(std::string(refusal.name) + " " + refusal.value);
        EXPECT_EQ(thrownBy(std::string("x.setRequestHeader(") + refusal.name + ", " + refusal.value + ")"),
                  "XMLHttpRequest.setRequestHeader: an empty name, or CR, LF or NUL in a name or value");
    }
    ASSERT_TRUE(eval("x.setRequestHeader('X-Fine', 'yes'); x.send();"));
    ASSERT_TRUE(runUntil("x.readyState === 4"));
    // The server saw only 'X-Fine', so none of the refused headers was stored, not even in part.
    // Each header is a name and value pair, which `join` prints with a comma between them.
    EXPECT_EQ(evalToString("x.status + ' ' + JSON.parse(x.responseText).headers.filter(function (h) {"
                           " return /^x-/i.test(h[0]); }).join(';')"),
              "200 X-Fine,yes");
    ASSERT_TRUE(eval("x.release();"));
}

// `path` is a script expression for the address and is pasted into the `open` call.
struct HostileReply {
    const char* path;
    const char* outcome;  // events, then readyState and status
};

TEST_F(XMLHttpRequestTest, HostileRepliesEndInAnOrdinaryOutcome) {
    // Replies that cannot be read as HTTP, or that do not come to an end, finish as an ordinary
    // error with state 1 and status 0. Thousands of headers are merely unusual and load as normal.
    // The silent peer relies on the one-second limit set in SetUp.
    const HostileReply replies[] = {
        {"raw + '/one-token'", "loadstart,error,loadend 1 0"},
        {"raw + '/garbage'", "loadstart,error,loadend 1 0"},
        {"raw + '/hangup'", "loadstart,error,loadend 1 0"},
        {"raw + '/silent'", "loadstart,error,loadend 1 0"},
        {"raw + '/thousands'", "loadstart,readystatechange,load,loadend 4 200"},
        {"http + '/endless-headers'", "loadstart,error,loadend 1 0"},
    };
    for (const HostileReply& reply : replies) {
        SCOPED_TRACE(reply.path);
        // `watch` pushes to whatever `events` names at that moment, so a new array separates one
        // row from the next.
        ASSERT_TRUE(eval(std::string("events = []; var x = watch(new XMLHttpRequest()); x.retain();"
                                     "x.open('GET', ") +
                         reply.path + "); x.send();"));
        ASSERT_TRUE(runUntil("events.indexOf('loadend') >= 0", 20));
        EXPECT_EQ(evalToString("events.join(',') + ' ' + x.readyState + ' ' + x.status"), reply.outcome);
        // Released within the loop because the next row assigns a new request to `x`, after which
        // this one could no longer be named.
        ASSERT_TRUE(eval("x.release();"));
    }
}

TEST_F(XMLHttpRequestTest, ThousandsOfHeadersAreAllReadable) {
    ASSERT_TRUE(
        eval("var x = new XMLHttpRequest(); x.retain(); x.open('GET', raw + '/thousands'); x.send();"));
    ASSERT_TRUE(runUntil("x.readyState === 4"));
    // The text ends in a newline, so 3003 pieces mean 3002 header lines and one empty piece.
    EXPECT_EQ(evalToString("x.getResponseHeader('x-field-2999') + ' ' +"
                           " x.getAllResponseHeaders().split('\\n').length"),
              "2999 3003");
    ASSERT_TRUE(eval("x.release();"));
}

TEST_F(XMLHttpRequestTest, ANativeThatDiedRefusesEveryCall) {
    // There is no `retain` here, so draining the pool destroys the native while the script still
    // holds `x`.
    ASSERT_TRUE(eval("var x = new XMLHttpRequest();"));
    drainPool();
    // The message names the kind of access and the member: getter, setter or call.
    EXPECT_EQ(thrownBy("x.readyState"), "Invalid getter call for property readyState");
    EXPECT_EQ(thrownBy("x.onload = function () {}"), "Invalid setter call for property onload");
    EXPECT_EQ(thrownBy("x.open('GET', 'http://a/')"), "Invalid object call for function open");
    EXPECT_EQ(thrownBy("XMLHttpRequest.prototype.send.call({})"), "Invalid object call for function send");
    // `retain` is a separate binding with a message of its own; here its receiver is a live object
    // of a class it does not serve.
    EXPECT_EQ(thrownBy("XMLHttpRequest.prototype.retain.call(new JavaScriptObjCBridge())"),
              "js_lark_retain : Invalid Native Object");
}

// A header block as it would arrive, and the status text expected from it.
struct StatusLineCase {
    const char* block;
    const char* statusText;
};

TEST(XhrResponseHeadersTest, TheStatusLineScanStaysWithinItsTokens) {
    // The result is the second token and, if there is one, the third, with a single space between
    // them. Extra spaces are skipped, so '  HTTP/1.0   204   ' gives '204'. A first token that is
    // no HTTP version gives an empty text, as does a block with no code after the version.
    const StatusLineCase cases[] = {
        {"HTTP/1.1 404 Not Found", "404 Not"},
        {"HTTP/1.1 200 OK", "200 OK"},
        {"HTTP/1.1 200", "200"},
        {"HTTP/1.1", ""},
        {"HTTP/1.1 200 ", "200"},
        {"  HTTP/1.0   204   ", "204"},
        {"junk words here", ""},
        {"", ""},
    };
    for (const StatusLineCase& row : cases) {
        SCOPED_TRACE(row.block);
        XhrResponseHeaders headers;
        // A copy of exactly the block's bytes: nothing past it is readable.
        const std::string block = row.block;
        std::unique_ptr<char[]> bytes(new char[block.size() + 1]);
        std::copy(block.begin(), block.end(), bytes.get());
        // The buffer has no terminator, so the length passed here is all that tells the parser
        // where to stop.
        headers.parse(bytes.get(), block.size());
        EXPECT_EQ(headers.statusText(), row.statusText);
    }
}

TEST(XhrResponseHeadersTest, FieldsAreLowerCasedAndALaterOneWins) {
    XhrResponseHeaders headers;
    // The `s` suffix makes a std::string with its full length; built from a plain literal, the
    // block would end at the NUL inside it.
    const std::string block = "HTTP/1.1 200 OK\nX-One: a\nx-ONE: b\nEmpty:\nNul: x\0y\nColon: a: b"s;
    headers.parse(block.data(), block.size());
    // `find` takes the name in any case, although the fields are stored in lower case.
    ASSERT_NE(headers.find("X-ONE"), nullptr);
    EXPECT_EQ(*headers.find("x-one"), "b");
    // A header without a value is present with an empty string, which differs from the null that
    // `find` gives for a missing one.
    EXPECT_EQ(*headers.find("empty"), "");
    EXPECT_EQ(*headers.find("nul"), "x\0y"s);
    // Only the first colon separates name from value; later ones belong to the value.
    EXPECT_EQ(*headers.find("colon"), "a: b");
    // 'X-One' and 'x-ONE' share one entry and the status line is not a field, which leaves x-one,
    // empty, nul and colon.
    EXPECT_EQ(headers.fields().size(), 4u);
}

}  // namespace
}  // namespace test
}  // namespace lark
