// What scripts see of jsb.ByteArray, jsb.MessageOut and jsb.MessageIn: the
// byte-exact cases, refusals, dead natives and wrong argument types.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/netjs/NetScriptFixture.h"

namespace lark {
namespace test {
namespace {

// A script helper: the array's bytes (0 to its length) in hex.
const char* const kHexOf =
    "function hexOf(a) { var s = ''; for (var i = 0; i < a.getLength(); i++) {"
    " var b = a.getCharAt(i) & 255; s += (b < 16 ? '0' : '') + b.toString(16); } return s; }"
    "function filled(bytes) { var a = new jsb.ByteArray(); bytes.forEach(function (b) { a.writeByte(b); });"
    " a.setPosition(0); return a; }";

// Each test evaluates script expressions and compares their text with the exact bytes, value or
// error expected. Values lie in the arrays high byte first. The pool is drained by hand where a
// test needs a frame to end, so the state before and after can be told apart.
class ByteArrayScriptTest : public NetScriptTest {
protected:
    // The base set-up must run first, since it starts the host in which the helpers are evaluated.
    // If they fail to evaluate, the assertion keeps the test body from running without hexOf and
    // filled.
    void SetUp() override {
        NetScriptTest::SetUp();
        ASSERT_TRUE(eval(kHexOf));
    }
};

// A MessageOut starts as four bytes, two zero and then the code, with the position after them. For
// code 0x1234, writeInt(-2) brings the length to 8, and setPackageLen stores 8 - 2 = 6 in the
// first two bytes and moves the position to 0, giving 00061234fffffffe.
TEST_F(ByteArrayScriptTest, ByteExactCases) {
    struct Case {
        // Cases that need variables wrap them in a function called on the spot, so no case leaves
        // globals behind for the next.
        const char* expression;
        const char* expected;
    };
    // Strings carry a two-byte length: 0, 5 announces five bytes, the text stops at the zero byte
    // after "ab", yet the position moves past all of them to 7. In the same way writeString('a')
    // at position 10 ends at 10 + 2 + 1 = 13. readTmpFloat takes an int and a count of decimals,
    // so 0x04d2 = 1234 with 2 gives 12.34. 9007199254740993 is 2^53 + 1, which a script number
    // cannot hold exactly, so it travels as a string.
    const Case cases[] = {
        {"(function () { var m = new jsb.MessageOut(0x1234); return hexOf(m) + ' ' + m.getPosition(); })()",
         "00001234 4"},
        {"(function () { var m = new jsb.MessageOut(0x1234); m.writeInt(-2); m.setPackageLen();"
         " return [hexOf(m), m.getPosition(), m.getLength()].join(' '); })()",
         "00061234fffffffe 0 8"},
        {"(function () { var a = new jsb.ByteArray(); a.writeNumber(-1); a.setPosition(0);"
         " return hexOf(a) + ' ' + a.readNumber(); })()",
         "ffffffffffffffff -1"},
        {"(function () { var a = new jsb.ByteArray(); a.writeNumber('9007199254740993'); a.setPosition(0);"
         " var n = a.readNumber(); return hexOf(a) + ' ' + n + ' ' + typeof n; })()",
         "0020000000000001 9007199254740993 string"},
        {"(function () { var a = filled([0, 5, 0x61, 0x62, 0, 0x63, 0x64]);"
         " return a.readString() + ' ' + a.getPosition(); })()",
         "ab 7"},
        {"(function () { var a = filled([0xff, 0xfe]); var s = a.readShort(); a.setPosition(0);"
         " return s + ' ' + a.readUShort(); })()",
         "-2 65534"},
        {"(function () { var a = filled([0xff, 0xff, 0xff, 0xfe]); var u = a.readUInt(); a.setPosition(0);"
         " return u + ' ' + a.readInt(); })()",
         "4294967294 -2"},
        {"filled([2]).readBoolean()", "false"},
        {"(function () { var a = new jsb.ByteArray(); a.setPosition(10); a.writeByte(1);"
         " var b = new jsb.ByteArray(); b.setPosition(10); b.writeString('a');"
         " return a.getLength() + ' ' + b.getLength(); })()",
         "0 13"},
        {"(function () { var a = filled([1, 2, 3, 4, 5]); a.setPosition(2); var d = new jsb.ByteArray();"
         " a.readBytes(d); return hexOf(d) + ' ' + a.getBytesAvailable(); })()",
         "030405 0"},
        {"(function () { var m = new jsb.MessageOut(0x1234); return m.getCharAt(3) + ' ' +"
         " filled([0xff]).getCharAt(0); })()",
         "52 -1"},
        {"(function () { var a = filled([0, 0, 4, 0xd2, 2]); return a.readTmpFloat().toFixed(2); })()",
         "12.34"},
        {"filled([0x68, 0x69]).getBuffer()", "hi"},
        {"new jsb.MessageOut(0x4142).getBuffer()", ""},
        // Not UTF-8: no text is made up.
        {"filled([0x68, 0xff]).getBuffer()", "null"},
        {"new jsb.MessageIn().getCode() + ' ' + (new jsb.MessageIn() instanceof jsb.ByteArray)", "0 true"},
    };
    for (const Case& c : cases) {
        // The expression is added to a failure because the cases share this one line.
        EXPECT_EQ(evalToString(c.expression), c.expected) << c.expression;
    }
}

// A refused call leaves the array as it was: readInt needs four bytes, finds two, returns 0 and
// keeps the position at 0. A caller can't tell this 0 from a stored one by the value alone.
TEST_F(ByteArrayScriptTest, ReadsPastTheEndAndNegativePositionsAreRefused) {
    EXPECT_EQ(evalToString("(function () { var a = filled([1, 2]); var v = a.readInt();"
                           " return v + ' ' + a.getPosition(); })()"),
              "0 0");
    EXPECT_EQ(evalToString("(function () { var a = filled([1]); var ok = a.setPosition(-1);"
                           " return ok + ' ' + a.getPosition(); })()"),
              "false 0");
    // The 4096-byte block holds zeros past the length; they are not data.
    EXPECT_EQ(evalToString("new jsb.ByteArray().readString()"), "");
    // The text must be a whole number; one with a fraction is refused through the return value,
    // not by throwing.
    EXPECT_EQ(evalToString("new jsb.ByteArray().writeNumber('12.5')"), "false");
}

TEST_F(ByteArrayScriptTest, CreateAndReleaseGiveBackOnlyTheirOwnReference) {
    // Released while script runs, the array lives to the frame's end.
    ASSERT_TRUE(
        eval("var a = jsb.ByteArray.create(4); a.writeInt(7); var n = a.getReferenceCount();"
             " jsb.ByteArray.release(a); var length = a.getLength();"));
    EXPECT_EQ(evalToString("n + ' ' + length"), "1 4");
    // Ending the frame destroys the native array while the script variable still refers to its
    // wrapper, so the next call must throw instead of reaching freed memory.
    drainPool();
    EXPECT_EQ(thrownBy("a.getLength()"), "js_lark_zarel_ByteArray_getLength : Invalid Native Object");
    // An array the frame's pool owns is left to it: releasing it here would
    // free it under the pool.
    EXPECT_EQ(evalToString("(function () { var a = new jsb.ByteArray(); jsb.ByteArray.release(a);"
                           " jsb.ByteArray.release(null); return a.getLength(); })()"),
              "0");
    drainPool();
}

TEST_F(ByteArrayScriptTest, WrongArgumentsGetTheConventionTexts) {
    EXPECT_EQ(thrownBy("new jsb.MessageOut()"),
              "js_lark_zarel_MessageOut_constructor : wrong number of arguments: 0, was expecting 1");
    EXPECT_EQ(thrownBy("new jsb.ByteArray().writeInt(1, 2)"),
              "js_lark_zarel_ByteArray_writeInt : wrong number of arguments: 2, was expecting 1");
    // For these wrong types only the fact that something is thrown is fixed, not its text.
    EXPECT_NE(thrownBy("new jsb.ByteArray().readBytes(5)"), "");
    EXPECT_NE(thrownBy("new jsb.ByteArray().writeBytes({}, 0, 1)"), "");
    EXPECT_EQ(thrownBy("jsb.ByteArray.prototype.readInt.call({})"),
              "js_lark_zarel_ByteArray_readInt : Invalid Native Object");
    // A MessageIn does have a native object, but of the wrong class. It gets the same error as an
    // object with none, so the check covers the type as well as presence.
    EXPECT_EQ(thrownBy("jsb.MessageOut.prototype.setPackageLen.call(new jsb.MessageIn())"),
              "js_lark_zarel_MessageOut_setPackageLen : Invalid Native Object");
}

// The extend comparison is by identity: it holds only if the class took over the very function
// that the fixture's jsb_prepare.js put on lk.Class.
TEST_F(ByteArrayScriptTest, ClassesHangFromJsbWithTheirMarkers) {
    EXPECT_EQ(
        evalToString("[jsb.MessageOut.prototype._className, jsb.MessageOut.prototype.__is_ref,"
                     " Object.getPrototypeOf(jsb.MessageIn.prototype) === jsb.ByteArray.prototype,"
                     " typeof jsb.SocketManager.createSocketManager, typeof jsb.MessageManager.createManager,"
                     " typeof jsb.AssetsUpdateMgr, jsb.SocketManager.extend === lk.Class.extend].join(' ')"),
        "MessageOut true true function function function true");
}

}  // namespace
}  // namespace test
}  // namespace lark
