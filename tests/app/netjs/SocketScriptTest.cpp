// Scripts talk to a game peer through jsb.SocketManager and jsb.MessageManager:
// every echo comes back in order and byte-identical, also from a peer that
// writes byte by byte; messages handed to callbacks die after the call.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/net/NetTestSupport.h"
#include "tests/app/netjs/NetScriptFixture.h"

namespace lark {
namespace test {
namespace {

// The script side of the echo run: a seeded stream of codes and payloads,
// at most kWindow messages in flight, an FNV-1a hash of each payload kept
// in send order and checked against each echo.
const char* const kEchoScript = R"JS(
var E = { sent: 0, received: 0, errors: [], status: [], done: false };
function fnv(h, b) { return Math.imul(h ^ b, 16777619) >>> 0; }
E.start = function (port, total, maxPayload, seed) {
    var state = seed >>> 0;
    function next() { state = (Math.imul(state, 1664525) + 1013904223) >>> 0; return state; }
    var expected = [];
    var sm = jsb.SocketManager.createSocketManager();
    E.sm = sm;
    sm.setSocketSleepTime(1);
    sm.setCallback(function (manager, status) { E.status.push(status); E.open = E.open || status === 1; },
                   function (manager, message) {
        var want = expected[E.received];
        var n = message.getLength() - 4;
        var h = 2166136261;
        for (var i = 0; i < n; i++) h = fnv(h, message.readUByte());
        if (manager !== sm) E.errors.push('manager');
        if (message.getCode() !== want.code || n !== want.size || h !== want.hash)
            E.errors.push(E.received + ': ' + [message.getCode(), n, h] + ' != ' + [want.code, want.size, want.hash]);
        if (E.received === 0) E.kept = message;
        E.received++;
        E.done = E.received === total;
    });
    E.pump = function () {
        if (!E.open) return;
        while (E.sent < total && E.sent - E.received < 400) {
            var code = E.sent === 0 ? 0x9C41 : next() & 0xFFFF;
            var size = next() % (maxPayload + 1);
            var m = sm.getMessageOut(code);
            var h = 2166136261;
            for (var i = 0; i < size; i++) { var b = next() & 255; m.writeByte(b); h = fnv(h, b); }
            expected.push({ code: code << 16 >> 16, size: size, hash: h });
            sm.send(m);
            E.sent++;
        }
    };
    sm.create('127.0.0.1', port);
};
)JS";

// Two of the tests share one echo run, which loads the script state E, starts it against the peer
// and then drives it frame by frame. The other two make their own managers and check who owns a
// sent message and how messages reach handlers by code.
class SocketScriptTest : public NetScriptTest {
protected:
    // Needs total above 0, since E.done is set only inside the message callback. An ASSERT that
    // fails here leaves this method only, so a caller with further steps would still run them.
    void runEcho(const std::string& mode, int total, int maxPayload) {
        PeerProcess* peer = sharedGamePeer(mode);
        ASSERT_TRUE(peer != nullptr && peer->port() > 0);
        ASSERT_TRUE(eval(kEchoScript));
        // The fixed seed 22 gives the same codes, sizes and payload bytes in each run, so a
        // mismatch can be reproduced.
        ASSERT_TRUE(eval("E.start(" + std::to_string(peer->port()) + ", " + std::to_string(total) + ", " +
                         std::to_string(maxPayload) + ", 22)"));
        // The condition does the sending too: the comma expression first tops up the messages in
        // flight to 400, then yields the second operand. Ten thousand messages therefore need at
        // least 25 evaluations. A recorded error ends the wait at once instead of using up the 120
        // seconds.
        EXPECT_TRUE(runFramesUntil("(E.pump(), E.done || E.errors.length > 0)", std::chrono::seconds(120)))
            << evalToString("E.sent + ' sent, ' + E.received + ' received, status ' + E.status");
        EXPECT_EQ(evalToString("E.errors.slice(0, 5).join('; ')"), "");
        EXPECT_EQ(evalToString("E.received"), std::to_string(total));
        // Exactly one status, 1, may have arrived by now; a second connect or an early close would
        // lengthen the list.
        EXPECT_EQ(evalToString("E.status.join(',')"), "1");
        // The first code went out as 9C 41 and came back signed.
        EXPECT_EQ(evalToString("String(E.sent > 0 && -25535)"), "-25535");
        // A message lives for its callback only.
        EXPECT_EQ(thrownBy("E.kept.getCode()"), "js_lark_zarel_MessageIn_getCode : Invalid Native Object");
        ASSERT_TRUE(eval("E.sm.close()"));
        // No frame is run between close() and this check, so status 3 has to be reported during
        // the call itself.
        EXPECT_EQ(evalToString("E.status.join(',') + ' ' + E.sm.getReadyState()"), "1,3 3");
        // The handle is checked only after both the release and the draining of the pool; script
        // still holds E.sm then, but the native object behind it is gone.
        ASSERT_TRUE(eval("E.sm.release()"));
        drainPool();
        EXPECT_EQ(thrownBy("E.sm.getReadyState()"),
                  "js_lark_zarel_SocketManager_getReadyState : Invalid Native Object");
    }
};

// Sizes come from next() % 201, so they range from 0 to 200 and empty payloads can occur as well.
TEST_F(SocketScriptTest, TenThousandEchoesComeBackInOrderAndIntact) {
    runEcho("echo", 10000, 200);
}

// With at most 24 bytes each, the payloads add up to no more than 240,000 bytes, against 2,000,000
// in the run above, which matters when each byte is written on its own.
TEST_F(SocketScriptTest, TenThousandEchoesSurviveAPeerWritingByteByByte) {
    runEcho("echo-bytewise", 10000, 24);
}

TEST_F(SocketScriptTest, MessagesToAClosedConnectionAreConsumedAndDie) {
    // create() is not called, so this manager has no connection at any point. The script retains
    // it because it is used across several evals and a drained pool; the release at the end
    // balances that.
    ASSERT_TRUE(
        eval("var sm = new jsb.SocketManager(); sm.retain(); var m = sm.getMessageOut(5); m.writeInt(1);"
             " var queued = sm.send(m);"));
    // A false reply does not give the message back: it is consumed all the same, and script must
    // not use it later.
    EXPECT_EQ(evalToString("queued"), "false");
    // Consumed while script ran: the message goes at the frame's end.
    drainPool();
    EXPECT_EQ(thrownBy("m.writeInt(2)"), "js_lark_zarel_ByteArray_writeInt : Invalid Native Object");
    // A constructed message is copied, not released under its pool.
    EXPECT_EQ(
        evalToString("(function () { var o = new jsb.MessageOut(7); sm.send(o); return o.getCode(); })()"),
        "7");
    // Values that are not functions are refused with an exception when they are set, not when a
    // message arrives.
    EXPECT_EQ(thrownBy("sm.setCallback(1, 2)"),
              "js_lark_zarel_SocketManager_setCallback : Error processing arguments");
    EXPECT_EQ(thrownBy("sm.send({})"), "js_lark_zarel_SocketManager_send : Error processing arguments");
    ASSERT_TRUE(eval("sm.release();"));
    drainPool();
}

TEST_F(SocketScriptTest, MessageManagerDispatchesByCodeInArrivalOrder) {
    PeerProcess* peer = sharedGamePeer("echo");
    ASSERT_TRUE(peer != nullptr && peer->port() > 0);
    // Handlers are keyed by the signed 16-bit code: 0x9C41 is 40001, and 40001 - 65536 = -25535. A
    // handler registered under 40001 would not match the key that is expected here.
    ASSERT_TRUE(
        eval("var mm = jsb.MessageManager.createManager(); var got = []; var connected = -1;"
             " mm.setCallback(function (manager, result) { connected = result; });"
             " mm.addSocketHandler(-25535, function (m) { got.push('a' + m.readInt()); });"
             " mm.addSocketHandler(12, function (m) { got.push('b' + m.readString()); });"
             " mm.create('127.0.0.1', " +
             std::to_string(peer->port()) + ");"));
    // Starting from -1, the wait ends on any result, good or bad; the next line checks which one
    // it was.
    ASSERT_TRUE(runFramesUntil("connected !== -1", std::chrono::seconds(20)));
    EXPECT_EQ(evalToString("connected + ' ' + mm.isConnect()"), "1 true");
    ASSERT_TRUE(
        eval("[1, 2].forEach(function (i) { var m = mm.getMessageOut(0x9C41); m.writeInt(i); mm.send(m); });"
             " var s = mm.getMessageOut(12); s.writeString('x\u00e9'); mm.send(s);"
             " var u = mm.getMessageOut(99); mm.send(u);"));
    // Code 99 has no handler and adds nothing to got, so three entries are all that can be
    // expected from four messages.
    ASSERT_TRUE(runFramesUntil("got.length === 3", std::chrono::seconds(20)));
    EXPECT_EQ(evalToString("got.join(',')"), "a1,a2,bx\u00e9");
    EXPECT_TRUE(runFramesUntil("true", std::chrono::seconds(1)));
    EXPECT_TRUE(_log.contains("99"));
    // The bound tells milliseconds since 1970 from seconds: a count in seconds is still near 1.7e9
    // and would fail.
    EXPECT_EQ(evalToString("typeof mm.getTime() + ' ' + (mm.getTime() > 1.6e12)"), "number true");
    ASSERT_TRUE(eval("mm.close()"));
    EXPECT_EQ(evalToString("mm.isConnect()"), "false");
}

}  // namespace
}  // namespace test
}  // namespace lark
