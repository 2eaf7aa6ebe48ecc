// Every binding of the web, storage, GL and bridge modules called with
// wrong counts and wrong types, as one table: each call either raises the
// error a script can catch or is accepted, and none crashes or fails
// without an error (which would end the script uncatchably).
#include <gtest/gtest.h>

#include <string>

#include "lark/scripting/js-bindings/manual/bridge/JSBBridgeRegistry.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBObjCBridge.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGL.h"
#include "lark/scripting/js-bindings/manual/localstorage/JSBLocalStorage.h"
#include "lark/scripting/js-bindings/manual/network/JSBSocketIO.h"
#include "lark/scripting/js-bindings/manual/network/JSBWebSocket.h"
#include "lark/scripting/js-bindings/manual/network/JSBXMLHttpRequest.h"
#include "tests/scripting/GLGeneratedModuleFixture.h"

namespace lark {
namespace test {
namespace {

// Runs a table of script snippets against one live script context and compares each result with an
// exact string. SetUp adds a native echo class for the bridge and creates the script objects that
// the rows share. The wrapper built in outcome() turns a return, a caught error and a failure with
// no error into three different texts. The rows run in table order on the same objects, so
// handlers or settings left by one row are still in place for the next.
class BindingHostileCallsTest : public GLGeneratedModuleTest {
protected:
    // The echo class goes into a process-wide registry, so it outlives the context and must be
    // taken out again in TearDown. The script objects can only be made after the base SetUp, which
    // supplies the context and the bindings.
    void SetUp() override {
        JSBBridgeMethod echo;
        // One object goes in and one object comes out ("@" is the Objective-C encoding of an
        // object), so the rows with 1e300, NaN and a 100000-character string exercise the
        // conversion in both directions.
        echo.parameters = {JSBBridgeParameter::kObject};
        echo.returnType = "@";
        // Needs at least one converted argument; each row that names LarkHostileProbe passes
        // exactly one after the method name.
        echo.call = [](const std::vector<JSBBridgeObject>& arguments) { return arguments[0]; };
        JSBBridgeRegistry::getInstance().addClassMethod("LarkHostileProbe", "echo:", echo);
        GLGeneratedModuleTest::SetUp();
        // A fatal assertion inside the base SetUp returns from that function alone, not from this
        // one, so the result has to be tested here before any script is run.
        if (_context == nullptr || HasFatalFailure()) {
            return;
        }
        // Objects to call methods on; the sockets point at a closed port.
        ASSERT_TRUE(
            eval("var bridge = new JavaScriptObjCBridge(); var xhr = new XMLHttpRequest(); xhr.retain();"
                 "var ws = new WebSocket('ws://127.0.0.1:1/'); var sio = SocketIO.connect('127.0.0.1:1');"
                 "var node = new lk.GLNode(); var sym = Symbol('s');"));
    }

    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so there may be no
        // context to run script in.
        if (_context != nullptr) {
            // Balances the xhr.retain() from SetUp. It has to come before the base TearDown, while
            // script can still run.
            eval("xhr.release();");
        }
        GLGeneratedModuleTest::TearDown();
        // Stands outside the context check, so the registry is restored for later tests even when
        // SetUp stopped early.
        JSBBridgeRegistry::getInstance().removeClass("LarkHostileProbe");
    }

    // Gives the base fixture the bindings that the table needs beyond the generated module. A row
    // that uses a global from another binding module needs that module's registration function in
    // this list.
    std::vector<JSRegistrationFunction> moreRegistrations() override {
        return {register_lark_js_localstorage, register_lark_js_opengl,   register_lark_js_xmlhttprequest,
                register_lark_js_websocket,    register_lark_js_socketio, register_javascript_objc_bridge};
    }

    // "ok" when the call returns, else the message of what it threw (a
    // failure without an error shows as "<uncatchable>").
    std::string outcome(const std::string& call) {
        // The call is pasted in as statements, not as an expression, so a row may hold assignments
        // or several statements divided by semicolons. For example gl.clear() throws inside the
        // try and comes back as "threw: Invalid number of arguments".
        const std::string got =
            evalToString("(function () { try { " + call +
                         "; return 'ok'; } catch (e) { return 'threw: ' + e.message; } })()");
        // An ordinary error is taken by the script's own catch, so what still fails here raised
        // nothing that could be caught. A row that does not parse is not caught by its own try
        // either.
        return got == "<failed>" ? "<uncatchable>" : got;
    }
};

// One row of the table. The outcome is compared as a whole, so rewording a binding's error message
// means changing its rows too.
struct HostileCall {
    const char* call;
    const char* outcome;
};

// The values are picked for how script converts them. A symbol throws when turned into a string,
// while {} becomes "[object Object]" and [] becomes an empty string; so setRequestHeader({}, [])
// is accepted but setRequestHeader([], 'v') is refused for its empty name. Size rows ask for more
// than the data holds: uniform4fv claims 1e9 vectors from 4 floats. The readPixels row passes a
// 12-byte view at offset 20 of a 32-byte buffer, so the length that counts is the view's, not the
// buffer's.
const HostileCall kHostileCalls[] = {
    // The reflection bridge.
    {"bridge.callStaticMethod()",
     "threw: js_lark_JSObjCBridge : wrong number of arguments: 0, was expecting at least 2"},
    {"bridge.callStaticMethod(sym, 'echo:')", "threw: js_lark_JSObjCBridge : call result code: -5"},
    {"bridge.callStaticMethod('LarkHostileProbe', 'echo:', sym)",
     "threw: js_lark_JSObjCBridge : call result code: -1"},
    {"bridge.callStaticMethod('LarkHostileProbe', 'echo:', 1e300)", "ok"},
    {"bridge.callStaticMethod('LarkHostileProbe', 'echo:', NaN)", "ok"},
    {"bridge.callStaticMethod('LarkHostileProbe', 'echo:', 'x'.repeat(100000))", "ok"},
    {"bridge.callStaticMethod.call(xhr, 'LarkHostileProbe', 'echo:', 1)",
     "threw: Invalid object call for function callStaticMethod"},
    {"new JavaScriptObjCBridge(1, {}, sym)", "ok"},
    // Local storage.
    {"sys.localStorage.getItem(sym)", "threw: Error processing arguments"},
    {"sys.localStorage.setItem(sym, 1)", "ok"},
    {"sys.localStorage.setItem('k', 'v'.repeat(1 << 20))", "ok"},
    {"sys.localStorage.removeItem(1, 2)", "threw: Invalid number of arguments"},
    {"sys.localStorage.clear.call(null)", "ok"},
    // XMLHttpRequest.
    {"xhr.open()", "threw: invalid call: open"},
    {"xhr.open('GET')", "threw: invalid call: open"},
    {"xhr.open(sym, 'http://127.0.0.1:1/')", "threw: can't convert symbol to string"},
    {"xhr.open({toString: function () { throw new Error('no'); }}, 'u')", "threw: no"},
    {"xhr.setRequestHeader('a')", "threw: invalid call: setRequestHeader"},
    {"xhr.setRequestHeader({}, [])", "ok"},
    {"xhr.setRequestHeader([], 'v')",
     "threw: XMLHttpRequest.setRequestHeader: an empty name, or CR, LF or NUL in a name or value"},
    {"xhr.getResponseHeader(5)", "threw: XMLHttpRequest.getResponseHeader: the name is no string"},
    {"xhr.getResponseHeader()", "threw: XMLHttpRequest.getResponseHeader: the name is no string"},
    {"xhr.timeout = sym", "threw: can't convert symbol to string"},
    {"xhr.timeout = {}", "ok"},
    {"xhr.withCredentials = 'yes'", "ok"},
    {"xhr.responseType = null", "threw: Invalid response type"},
    {"xhr.onload = 'not a function'", "threw: XMLHttpRequest.onload must be a function or null"},
    {"xhr.onreadystatechange = {}", "threw: XMLHttpRequest.onreadystatechange must be a function or null"},
    {"xhr.onload = null; xhr.ontimeout = undefined", "ok"},
    {"xhr.overrideMimeType(1, 2, 3)", "ok"},
    {"xhr.send(1, 2)", "ok"},
    {"xhr.abort(sym)", "ok"},
    {"Object.getOwnPropertyDescriptor(XMLHttpRequest.prototype, 'status').get.call(5)",
     "threw: Invalid getter call for property status"},
    {"XMLHttpRequest.prototype.abort.call(node)", "threw: Invalid object call for function abort"},
    // WebSocket.
    {"new WebSocket(sym)", "threw: Error processing arguments"},
    {"new WebSocket('ws://127.0.0.1:1/', [sym])", "threw: Error processing arguments"},
    {"new WebSocket('ws://127.0.0.1:1/', new Uint8Array(2))", "threw: Object must be an array"},
    {"new WebSocket('ws://127.0.0.1:1/\\u0000x')", "threw: Error processing arguments"},
    {"ws.send(sym)", "threw: data type to be sent is unsupported."},
    {"ws.send(undefined)", "threw: data type to be sent is unsupported."},
    {"ws.send(new ArrayBuffer(0))", "ok"},
    {"ws.send(function () {})", "ok"},
    {"ws.close(1, 2)", "threw: wrong number of arguments: 2, was expecting 0"},
    {"WebSocket.prototype.close.call(xhr)", "threw: Invalid Native Object"},
    // Socket.IO.
    {"SocketIO.connect(sym)", "threw: Error processing arguments"},
    {"SocketIO.connect('127.0.0.1:1/\\n')", "ok"},
    {"sio.on(sym, function () {})", "threw: Error processing arguments"},
    {"sio.on('x', 5)", "threw: SocketIO.on: argument 2 must be a function or null"},
    {"sio.on('x', null)", "ok"},
    {"sio.emit(sym, 'x')", "threw: Error processing arguments"},
    {"sio.emit('x', sym)", "threw: Error processing arguments"},
    {"sio.send(1, 2)", "threw: Wrong number of arguments"},
    {"sio.tag = {}", "threw: Error processing arguments"},
    {"SocketIO.prototype.send.call(ws, 'x')", "threw: Invalid Native Object"},
    // gl and lk.GLNode.
    {"gl.clear()", "threw: Invalid number of arguments"},
    {"gl.clear(1, 2)", "threw: Invalid number of arguments"},
    {"gl.clear(sym)", "threw: Error processing arguments"},
    {"gl.clear('16384')", "threw: Error processing arguments"},
    // Sizes past the driver's maximum viewport, or negative: refused.
    {"gl.viewport(0, 0, Infinity, -Infinity)", "threw: Error processing arguments"},
    {"gl.viewport(0, 0, 16, -1)", "threw: Error processing arguments"},
    {"gl.viewport(0, 0, 16, 16)", "ok"},
    {"gl.uniform4fv(0, 1e9, new Float32Array(4))", "threw: Error processing arguments"},
    {"gl.uniform4fv(0, 1, 'abcd')", "threw: Error processing arguments"},
    {"gl.uniformMatrix4fv(0, false, null)", "threw: Error processing arguments"},
    {"gl._texImage2D(0x0DE1, 0, 0x1908, 1e6, 1e6, 0, 0x1908, 0x1401, new Uint8Array(4))",
     "threw: Error processing arguments"},
    {"gl.readPixels(0, 0, 2, 2, 0x1908, 0x1401, new Uint8Array(new ArrayBuffer(32), 20, 12))",
     "threw: Error processing arguments"},
    {"gl.bufferSubData(0x8892, -1, new Uint8Array(4))", "threw: Error processing arguments"},
    {"gl.vertexAttribPointer(0, 2, 0x1406, false, 0, 1e12)", "threw: Error processing arguments"},
    {"gl._shaderSource(0, {})", "threw: Error processing arguments"},
    {"gl._bindAttribLocation(0, 0, 7)", "threw: Error processing arguments"},
    {"gl._getActiveAttrib(0xFFFFFFFF, 0xFFFFFFFF)", "ok"},
    {"gl._getAttachedShaders(12345)", "ok"},
    {"gl._deleteTexture(-1)", "ok"},
    {"gl.getTexParameter(0x0DE1, sym)", "threw: JSB_glGetTexParameterfv: Error processing arguments"},
    {"new lk.GLNode(1, 2)", "threw: wrong number of arguments: 2, was expecting 0"},
    {"lk.GLNode.prototype.ctor.call(node)", "threw: js_lark_GLNode_ctor : Invalid Native Object"},
    {"lk.GLNode.prototype.ctor.call(5)", "threw: js_lark_GLNode_ctor : Invalid Native Object"},
};

TEST_F(BindingHostileCallsTest, EveryCallRaisesACatchableErrorOrIsAccepted) {
    for (const HostileCall& row : kHostileCalls) {
        SCOPED_TRACE(row.call);
        // A non-fatal check, so one wrong row does not hide the results of those after it; the
        // trace above names the row that failed.
        EXPECT_EQ(outcome(row.call), row.outcome);
        // GL keeps an error until it is read and may hold several, so they are read until none is
        // left. Otherwise an error from an accepted call, such as one given an unknown shader
        // name, could still be pending during later rows.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace lark
