// jsb.PolygonInfo and jsb.AutoPolygon: objects that own their native record
// (freed by the collector, never rooted), accessors with their fallbacks,
// generatePolygon on an image the test draws, lk.EventKeyboard from script.
#include <gtest/gtest.h>

#include <vector>

#include "lark/base/EventKeyboard.h"
#include "lark/base/EventListener.h"
#include "lark/platform/Image.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/PolygonInfo.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/CoreBindingFixture.h"

namespace lark {
namespace test {
namespace {

// The tests work on the classes from script; native code draws the image and, for the keyboard
// event, registers the listener and dispatches.
class PolygonClassesTest : public CoreBindingTest {
protected:
    // A 32x32 PNG, transparent but for an opaque 16x16 square in the middle.
    std::string writeSquareImage() {
        // Four bytes a pixel, all zero at first, so the whole image starts transparent. Rows and
        // columns 8 to 23 are then set to 255 in all four bytes; the first such pixel, at x 8 and
        // y 8, starts at byte (8 * 32 + 8) * 4 = 1056.
        const int size = 32;
        std::vector<unsigned char> pixels(size * size * 4, 0);
        for (int y = 8; y < 24; ++y) {
            for (int x = 8; x < 24; ++x) {
                unsigned char* pixel = &pixels[(y * size + x) * 4];
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
            }
        }
        const std::string path = _dir / "square.png";
        Image* image = new Image();
        // EXPECT and not ASSERT, since ASSERT needs a void function and this one returns the path.
        EXPECT_TRUE(image->initWithRawData(pixels.data(), ssize_t(pixels.size()), size, size, 8));
        EXPECT_TRUE(image->saveToFile(path, false));
        // The callers use only the file, so the reference that came with new is given back here.
        image->release();
        return path;
    }
};

// Setting a property to something of the wrong type does not throw: it puts the default back. A
// good rect and file name are set first, so that the zeros and the empty name at the end can only
// come from the bad assignments.
TEST_F(PolygonClassesTest, ANewPolygonIsEmptyAndItsAccessorsFallBack) {
    ASSERT_TRUE(eval("var p = new jsb.PolygonInfo();"));
    EXPECT_EQ(
        evalToString("[p.getArea(), p.getTrianglesCount(), p.getTriaglesCount(), p.getVertCount()].join()"),
        "0,0,0,0");
    EXPECT_EQ(evalToString("JSON.stringify(p.rect) + ' [' + p.filename + ']'"),
              "{\"x\":0,\"y\":0,\"width\":0,\"height\":0} []");
    ASSERT_TRUE(eval("p.rect = { x: 1, y: 2, width: 3, height: 4 }; p.filename = 'poly.png';"));
    EXPECT_EQ(evalToString("JSON.stringify(p.rect) + ' ' + p.filename"),
              "{\"x\":1,\"y\":2,\"width\":3,\"height\":4} poly.png");
    ASSERT_TRUE(eval("p.rect = 5; p.filename = {};"));
    EXPECT_EQ(evalToString("JSON.stringify(p.rect) + ' [' + p.filename + ']'"),
              "{\"x\":0,\"y\":0,\"width\":0,\"height\":0} []");
    EXPECT_EQ(evalToString("__isObjectValid(p)"), "true");
}

// The native constructor calls a _ctor found on the prototype with the script's arguments, here 2
// and 3. It is deleted again inside the same eval so that later objects are made without it.
TEST_F(PolygonClassesTest, ScriptSubclassesGetTheirCtorCalled) {
    ASSERT_TRUE(
        eval("function Sub() {} Sub.prototype = Object.create(jsb.PolygonInfo.prototype);"
             "jsb.PolygonInfo.prototype._ctor = function (a, b) { this.made = a + b; };"
             "var q = new jsb.PolygonInfo(2, 3); delete jsb.PolygonInfo.prototype._ctor;"));
    EXPECT_EQ(evalToString("q.made"), "5");
}

TEST_F(PolygonClassesTest, GeneratePolygonTracesTheImage) {
    const std::string path = writeSquareImage();
    ASSERT_TRUE(eval("var traced = jsb.AutoPolygon.generatePolygon('" + path + "');"));
    EXPECT_EQ(evalToString("traced instanceof jsb.PolygonInfo && traced.getTrianglesCount() > 0"), "true");
    // The opaque square covers 16 * 16 = 256 square pixels; 100 leaves room for an outline that is
    // not exact, and Math.abs makes the sign of the area irrelevant.
    EXPECT_EQ(evalToString("Math.abs(traced.getArea()) > 100"), "true");
    EXPECT_EQ(evalToString("typeof traced.__cppCreated"), "object");
    EXPECT_EQ(evalToString("jsb.AutoPolygon.generatePolygon('" + path +
                           "', { x: 0, y: 0, width: 32, height: 32 }, 2, 0.05).getVertCount() > 0"),
              "true");
    ASSERT_TRUE(eval("var tracer = new jsb.AutoPolygon('" + path + "');"));
    EXPECT_EQ(evalToString("tracer instanceof jsb.AutoPolygon && tracer.__nativeObj"), "true");
    // Nothing stays rooted: dropped objects take their records along (the
    // sanitizer build sees a leak or a double free).
    ASSERT_TRUE(
        eval("traced = null; tracer = null;"
             "for (var i = 0; i < 200; ++i) { new jsb.PolygonInfo(); jsb.AutoPolygon.generatePolygon('" +
             path + "'); }"));
    // The loop has dropped 400 objects, two in each of its 200 turns, besides the two set to null.
    // The polygon made after the collections checks that the class itself outlived its objects.
    compactingGC();
    compactingGC();
    EXPECT_EQ(evalToString("new jsb.PolygonInfo().getVertCount()"), "0");
}

// The rows cover the argument count, values that fail conversion (NaN for a number, 7 for a rect)
// and wrong this-objects. An AutoPolygon does have a native record, so calling getArea on one
// tests the check of the class and not merely of a record's presence.
TEST_F(PolygonClassesTest, HostileArgumentsGetTheClassesErrors) {
    struct Case {
        const char* statement;
        const char* message;
    };
    const Case cases[] = {
        {"jsb.AutoPolygon.generatePolygon()",
         "js_lark_AutoPolygon_generatePolygon : wrong number of arguments"},
        {"jsb.AutoPolygon.generatePolygon('a', {}, 1, 1, 1)",
         "js_lark_AutoPolygon_generatePolygon : wrong number of arguments"},
        {"jsb.AutoPolygon.generatePolygon('a', {}, 2, NaN)",
         "js_lark_AutoPolygon_generatePolygon : Error processing arguments"},
        {"jsb.AutoPolygon.generatePolygon('a', 7)",
         "js_lark_AutoPolygon_generatePolygon : Error processing arguments"},
        {"new jsb.AutoPolygon({})", "js_lark_AutoPolygon_constructor : Error processing arguments"},
        {"new jsb.PolygonInfo().getArea(1)",
         "js_lark_PolygonInfo_getArea : wrong number of arguments: 1, was expecting 0"},
        {"jsb.PolygonInfo.prototype.getVertCount.call({})",
         "js_lark_PolygonInfo_getVertCount : Invalid Native Object"},
        {"jsb.PolygonInfo.prototype.getArea.call(new jsb.AutoPolygon('none.png'))",
         "js_lark_PolygonInfo_getArea : Invalid Native Object"},
        {"Object.getOwnPropertyDescriptor(jsb.PolygonInfo.prototype, 'rect').get.call({})",
         "js_get_PolygonInfo_rect : Invalid native object."},
        {"Object.getOwnPropertyDescriptor(jsb.PolygonInfo.prototype, 'filename').set.call(5, 'x')",
         "js_set_PolygonInfo_filename : Invalid native object."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownBy(c.statement), c.message) << c.statement;
    }
}

// The first construction has to come before parseKeyCode is defined, since it checks the failure
// without that function. Afterwards the name a maps to 124, the code the listener has to report.
TEST_F(PolygonClassesTest, KeyboardEventsTakeTheirCodeFromParseKeyCode) {
    EXPECT_EQ(thrownBy("new lk.EventKeyboard('a', true)"),
              "js_lark_EventKeyboard_constructor : Error processing arguments");
    ASSERT_TRUE(
        eval("function parseKeyCode(name) { return name === 'a' ? 124 : 'none'; }"
             "var key = new lk.EventKeyboard('a', true);"));
    EXPECT_EQ(evalToString("key instanceof lk.EventKeyboard && key instanceof lk.Event"), "true");
    JS::RootedObject globalObject(cx(), global());
    JS::RootedValue key(cx());
    {
        JSAutoRealm realm(cx(), globalObject);
        ASSERT_TRUE(JS_GetProperty(cx(), globalObject, "key", &key));
    }
    // dynamic_cast looks at the real type, so a native of another class gives null and stops the
    // test at the next check.
    auto* event = dynamic_cast<EventKeyboard*>(static_cast<Ref*>(jsb_native_of(&key.toObject())));
    ASSERT_NE(event, nullptr);
    // What a keyboard listener hears of it.
    ASSERT_TRUE(
        eval("var heard = []; var keys = lk.EventListenerKeyboard.create();"
             "keys._onKeyPressed = function (code) { heard.push('pressed ' + code); };"
             "keys._onKeyReleased = function (code) { heard.push('released ' + code); };"));
    JS::RootedValue keys(cx());
    {
        JSAutoRealm realm(cx(), globalObject);
        ASSERT_TRUE(JS_GetProperty(cx(), globalObject, "keys", &keys));
    }
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(
        static_cast<EventListener*>(jsb_native_of(&keys.toObject())), 1);
    // The constructor argument true makes this a press, so just the pressed handler runs and the
    // released one adds nothing to heard.
    dispatcher->dispatchEvent(event);
    EXPECT_EQ(evalToString("heard.join()"), "pressed 124");
    EXPECT_EQ(thrownBy("new lk.EventKeyboard('b')"),
              "js_lark_EventKeyboard_constructor : Error processing arguments");
}

}  // namespace
}  // namespace test
}  // namespace lark
