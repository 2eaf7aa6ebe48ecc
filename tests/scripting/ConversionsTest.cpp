// Conversions between script values and the engine's values: numbers of
// each width, text both ways (ill-formed input included), records, lists,
// matrices, the variant family, typed arrays, font descriptions; and the
// same under collections that run in the middle of a conversion.
#include <gtest/gtest.h>
#include <js/Array.h>
#include <js/GCAPI.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/FontDefinition.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/PlistReader.h"
#include "lark/renderer/GLProgram.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/JSNestedValueWalk.h"
#include "tests/scripting/ScriptHostFixture.h"

namespace lark {
namespace test {
namespace {

class ConversionsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        startHost();
        ASSERT_TRUE(ScriptingCore::getInstance()->isLive());
        // Root first, realm second; TearDown undoes them in the opposite order, before the base
        // class takes the host down.
        _global.emplace(cx(), global());
        _realm.emplace(cx(), *_global);
    }

    void TearDown() override {
        _realm.reset();
        _global.reset();
        // Emptied while the script host is still there, so objects autoreleased during a test
        // neither outlive the host nor reach the next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptHostTest::TearDown();
    }

    // The value of an expression (undefined when it fails).
    JS::Value value(const std::string& expression) {
        // Rooted while the expression runs, but returned as a bare JS::Value: callers store it in
        // a RootedValue before anything can collect. The added parentheses let "{...}" stand for
        // an object.
        JS::RootedValue result(cx());
        if (!ScriptingCore::getInstance()->evaluateScript("(" + expression + ")", &result, cx(), *_global)) {
            ADD_FAILURE() << "cannot evaluate " << expression;
        }
        return result;
    }

    // Stores a value as a global and answers an expression about it.
    std::string about(JS::HandleValue v, const std::string& expression) {
        // The value stays reachable as the global "it" until the next call replaces it, so the
        // expression may allocate freely. Later expressions in the same test may use "it" as well.
        EXPECT_TRUE(JS_SetProperty(cx(), *_global, "it", v));
        return evalToString(expression);
    }

    std::optional<JS::RootedObject> _global;
    std::optional<JSAutoRealm> _realm;
};

TEST_F(ConversionsTest, ThirtyTwoBitAndSmallerIntegers) {
    // int32 and uint32 share one ok column because they succeed together: uint32 is the int32
    // result with its bits read as unsigned. So -3.9 gives -3 and then 4294967293, and 3000000000
    // is first clamped to 2147483647. unsigned32 clamps to its own range instead: -3.9 gives 0,
    // 3000000000 stays whole and 1e10 gives 4294967295. Whatever turns into NaN, undefined
    // included, is refused, while null counts as 0.
    const struct {
        const char* expression;
        bool ok;
        int32_t int32;
        uint32_t uint32;
        bool unsignedOk;
        uint32_t unsigned32;
    } cases[] = {
        {"3.9", true, 3, 3, true, 3},
        {"-3.9", true, -3, 4294967293u, true, 0},
        {"1e10", true, 2147483647, 2147483647u, true, 4294967295u},
        {"-1e10", true, INT32_MIN, 2147483648u, true, 0},
        {"'12'", true, 12, 12, true, 12},
        {"-1", true, -1, 4294967295u, true, 0},
        {"3000000000", true, 2147483647, 2147483647u, true, 3000000000u},
        {"true", true, 1, 1, true, 1},
        {"null", true, 0, 0, true, 0},
        {"undefined", false, 0, 0, false, 0},
        {"'abc'", false, 0, 0, false, 0},
        {"NaN", false, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        JS::RootedValue v(cx(), value(c.expression));
        // 99 is not an expected result in the table, so an output that a successful conversion
        // left unwritten shows up.
        int32_t i32 = 99;
        uint32_t u32 = 99;
        uint32_t un32 = 99;
        EXPECT_EQ(jsval_to_int32(cx(), v, &i32), c.ok) << c.expression;
        EXPECT_EQ(jsval_to_uint32(cx(), v, &u32), c.ok) << c.expression;
        EXPECT_EQ(jsval_to_unsigned32(cx(), v, &un32), c.unsignedOk) << c.expression;
        if (c.ok) {
            EXPECT_EQ(i32, c.int32) << c.expression;
            EXPECT_EQ(u32, c.uint32) << c.expression;
        }
        if (c.unsignedOk) {
            EXPECT_EQ(un32, c.unsigned32) << c.expression;
        }
    }
    // The 16-bit conversions keep the low 16 bits and do not clamp as the 32-bit ones do: 70000 -
    // 65536 = 4464, and -1 becomes 65535.
    JS::RootedValue v(cx(), value("70000"));
    int16_t i16 = 0;
    uint16_t u16 = 0;
    ssize_t size = 0;
    ASSERT_TRUE(jsval_to_int16(cx(), v, &i16) && jsval_to_uint16(cx(), v, &u16) &&
                jsval_to_ssize(cx(), v, &size));
    EXPECT_EQ(i16, 4464);
    EXPECT_EQ(u16, 4464);
    EXPECT_EQ(size, 70000);
    v = value("-1");
    ASSERT_TRUE(jsval_to_uint16(cx(), v, &u16));
    EXPECT_EQ(u16, 65535);
}

TEST_F(ConversionsTest, NumbersBackToScript) {
    // 2147483647 is the largest number an int32 value can hold; one more has to become a double.
    EXPECT_TRUE(uint32_to_jsval(cx(), 2147483647u).isInt32());
    EXPECT_TRUE(uint32_to_jsval(cx(), 2147483648u).isDouble());
    EXPECT_EQ(uint32_to_jsval(cx(), 4294967295u).toDouble(), 4294967295.0);
    // Only the low 32 bits reach the script: 0x100000005 loses its upper part and leaves 5.
    EXPECT_EQ(ssize_to_jsval(cx(), static_cast<ssize_t>(0x100000005LL)).toInt32(), 5);
    // 2^53 + 1 is the first whole number a double cannot hold, so it would arrive as
    // 9007199254740992. It travels as text instead, and jsval_to_long_long reads that text back
    // exactly.
    JS::RootedValue text(cx(), long_long_to_jsval(cx(), (1LL << 53) + 1));
    EXPECT_EQ(about(text, "it"), "9007199254740993");
    EXPECT_EQ(about(text, "typeof it"), "string");
    long long back = 0;
    ASSERT_TRUE(jsval_to_long_long(cx(), text, &back));
    EXPECT_EQ(back, (1LL << 53) + 1);
    // Starts at 7 so that the 0 expected for 'abc' further down must have been written by a
    // conversion and cannot be left over.
    long parsed = 7;
    // The text is read as far as it is a number: leading spaces are skipped and reading ends at
    // the "a". A text with no digits in front still succeeds, with 0, unlike jsval_to_int32, which
    // refuses 'abc'.
    JS::RootedValue v(cx(), value("'  12abc'"));
    ASSERT_TRUE(jsval_to_long(cx(), v, &parsed));
    EXPECT_EQ(parsed, 12);
    v = value("'abc'");
    ASSERT_TRUE(jsval_to_long(cx(), v, &parsed));
    EXPECT_EQ(parsed, 0);
    // Here the script fails, not the parsing: without a text there is nothing to parse, so the
    // conversion returns false.
    v = value("({toString() { throw new Error('no'); }})");
    EXPECT_FALSE(jsval_to_long(cx(), v, &parsed));
    EXPECT_TRUE(_log.contains("Error converting value to string"));
    JS_ClearPendingException(cx());
}

TEST_F(ConversionsTest, TextBothWaysIncludingIllFormedInput) {
    // Five characters (c, a, f, the accented e, a space) and two halves of the emoji make a length
    // of 7. The accented e is one code unit, 0xE9 or 233, although it takes two bytes in UTF-8.
    JS::RootedValue v(cx(), c_string_to_jsval(cx(), "caf\xc3\xa9 \xf0\x9f\x98\x80"));
    EXPECT_EQ(about(v, "it.length"), "7");  // the emoji is a surrogate pair
    EXPECT_EQ(about(v, "it.charCodeAt(3)"), "233");
    EXPECT_TRUE(c_string_to_jsval(cx(), nullptr).isNull());
    EXPECT_TRUE(c_string_to_jsval(cx(), "\xff\xfe").isNull()) << "ill-formed UTF-8 makes no string";
    EXPECT_TRUE(c_string_to_jsval(cx(), "a\xc3", 2).isNull()) << "a cut sequence makes no string";
    // An explicit length of 0 means an empty text, not "measure it yourself". Assigning to v
    // inside the argument roots the new string before about() runs any script.
    EXPECT_EQ(about(v = c_string_to_jsval(cx(), "abc", 0), "it.length"), "0");
    EXPECT_EQ(about(v = c_string_to_jsval(cx(), "abcdef", 3), "it"), "abc");

    std::string out = "unchanged";
    // A lone half has no UTF-8 form, so it becomes U+FFFD, the bytes EF BF BD, and the conversion
    // goes on with the x.
    v = value("'\\uD800x'");  // a lone surrogate
    ASSERT_TRUE(jsval_to_std_string(cx(), v, &out));
    EXPECT_EQ(out, "\xef\xbf\xbdx");
    // null becomes an empty text and a number its usual decimal text, but an object is refused
    // here, whereas jsval_to_charptr below accepts one by calling its toString.
    v = value("null");
    ASSERT_TRUE(jsval_to_std_string(cx(), v, &out));
    EXPECT_EQ(out, "");
    v = value("12.5");
    ASSERT_TRUE(jsval_to_std_string(cx(), v, &out));
    EXPECT_EQ(out, "12.5");
    v = value("({})");
    EXPECT_FALSE(jsval_to_std_string(cx(), v, &out));

    const char* kept = nullptr;
    v = value("({toString() { return 'kept for the frame'; }})");
    ASSERT_TRUE(jsval_to_charptr(cx(), v, &kept));
    // Nothing refers to the script's string any longer, so it may be collected here; the pointer
    // must therefore lead to memory that does not belong to that string.
    JS_GC(cx());
    EXPECT_STREQ(kept, "kept for the frame");

    std::vector<std::string> list;
    v = value("['a', 'b\\u00e9']");
    ASSERT_TRUE(jsval_to_std_vector_string(cx(), v, &list));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b\xc3\xa9"}));
    // The elements are not turned into text: a single number among them fails the whole list.
    v = value("['a', 1]");
    EXPECT_FALSE(jsval_to_std_vector_string(cx(), v, &list));
    JS_ClearPendingException(cx());
    v = std_vector_string_to_jsval(cx(), {"x", "y"});
    EXPECT_EQ(about(v, "it.join('+')"), "x+y");
}

TEST_F(ConversionsTest, RecordsFromScript) {
    Color3B colour;
    // Colour channels keep their low 8 bits and are not clamped: 256 becomes 0 and -1 becomes 255.
    JS::RootedValue v(cx(), value("({r: 256, g: -1, b: 10})"));
    ASSERT_TRUE(jsval_to_color3b(cx(), v, &colour));
    EXPECT_EQ(colour, Color3B(0, 255, 10));
    Vec2 point(5, 5);
    // The missing y reads as undefined and so as NaN. jsval_to_vec2 refuses that, while
    // jsval_to_point accepts it and passes the NaN on, so code that takes a point has to expect
    // one.
    v = value("({x: 1})");
    EXPECT_FALSE(jsval_to_vec2(cx(), v, &point));
    ASSERT_TRUE(jsval_to_point(cx(), v, &point));
    EXPECT_EQ(point.x, 1.0f);
    EXPECT_TRUE(std::isnan(point.y));
    // Fields go through the ordinary conversion to a number: '3' gives 3 and true gives 1.
    v = value("({x: '3', y: true})");
    ASSERT_TRUE(jsval_to_vec2(cx(), v, &point));
    EXPECT_EQ(point, Vec2(3, 1));
    Rect rect;
    v = value("({x: 1, y: 2, width: 3, height: 4})");
    ASSERT_TRUE(jsval_to_rect(cx(), v, &rect));
    EXPECT_EQ(rect.size.height, 4.0f);
    Size size;
    v = value("null");
    EXPECT_FALSE(jsval_to_size(cx(), v, &size));
    v = value("'a size'");
    EXPECT_FALSE(jsval_to_size(cx(), v, &size));
    Color4F colour4f;
    // Script colours run from 0 to 255 and Color4F from 0 to 1: 51 / 255 = 0.2.
    v = value("({r: 255, g: 0, b: 51, a: 255})");
    ASSERT_TRUE(jsval_to_color4f(cx(), v, &colour4f));
    EXPECT_FLOAT_EQ(colour4f.b, 0.2f);
    BlendFunc blend{};
    v = value("({src: 1, dst: 771})");
    ASSERT_TRUE(jsval_to_blend_func(cx(), v, &blend));
    EXPECT_EQ(blend.dst, 771u);
    // A NaN written out by the script is refused just as one from a missing field is.
    v = value("({x: 1, y: 2, z: NaN})");
    Vec3 v3;
    EXPECT_FALSE(jsval_to_vec3(cx(), v, &v3));
    // A getter that throws fails the conversion, and the error stays for the binding.
    v = value("({get x() { throw new Error('getter'); }, y: 1})");
    EXPECT_FALSE(jsval_to_point(cx(), v, &point));
    EXPECT_TRUE(JS_IsExceptionPending(cx()));
    JS_ClearPendingException(cx());
}

TEST_F(ConversionsTest, RecordsToScript) {
    JS::RootedValue v(cx(), vec4_to_jsval(cx(), Vec4(1, 2, 3, 4)));
    EXPECT_EQ(about(v, "JSON.stringify(it)"), "{\"x\":1,\"y\":2,\"z\":3,\"w\":4}");
    v = rect_to_jsval(cx(), Rect(1, 2, 3, 4));
    EXPECT_EQ(about(v, "JSON.stringify(it)"), "{\"x\":1,\"y\":2,\"width\":3,\"height\":4}");
    // 0.5 * 255 = 127.5 is cut to 127, not rounded. A colour that goes to script and back can
    // therefore come out slightly darker.
    v = color4f_to_jsval(cx(), Color4F(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(about(v, "JSON.stringify(it)"), "{\"r\":255,\"g\":127,\"b\":0,\"a\":255}");
    v = color3b_to_jsval(cx(), Color3B(1, 2, 3));
    // delete answers false for a property that cannot be removed. In strict mode it would throw,
    // so this relies on the expression running as sloppy code.
    EXPECT_EQ(about(v, "delete it.r"), "false") << "fields are permanent";
    v = affine_transform_to_jsval(cx(), makeAffineTransform(1, 0, 0, 1, 5, 6));
    EXPECT_EQ(about(v, "it.tx + it.ty"), "11");
    v = blend_func_to_jsval(cx(), BlendFunc{1, 771});
    EXPECT_EQ(about(v, "it.src + ',' + it.dst"), "1,771");
    Uniform uniform;
    uniform.location = 3;
    uniform.size = 1;
    // 0x8B5C is 35676 in decimal, the number the JSON text below shows.
    uniform.type = 0x8B5C;  // GL_FLOAT_MAT4
    uniform.name = "u_MVPMatrix";
    v = uniform_to_jsval(cx(), uniform);
    EXPECT_EQ(about(v, "JSON.stringify(it)"),
              "{\"location\":3,\"size\":1,\"type\":35676,\"name\":\"u_MVPMatrix\"}");
    EXPECT_EQ(about(v, "delete it.name"), "false") << "fields are permanent";
    uniform.location = -1;
    uniform.name = "\xff";
    EXPECT_TRUE(uniform_to_jsval(cx(), uniform).isNull()) << "a name that is not UTF-8 makes no record";
}

TEST_F(ConversionsTest, MatricesAreCheckedForExactlySixteenNumbers) {
    Mat4 matrix;
    // One too few, one too many and none at all. The refusals leave an error pending, which
    // reportPendingException() moves to the log; that is why it has to return true and why the
    // messages are looked up only after the loop.
    for (int count : {15, 17, 0}) {
        JS::RootedValue v(cx(), value("new Array(" + std::to_string(count) + ").fill(1)"));
        EXPECT_FALSE(jsval_to_matrix(cx(), v, &matrix)) << count;
        EXPECT_TRUE(ScriptingCore::reportPendingException(cx())) << count;
    }
    EXPECT_TRUE(_log.contains("array length error: 15, was expecting 16"));
    EXPECT_TRUE(_log.contains("array length error: 17, was expecting 16"));
    // Matrix elements are not converted: the text '16' fails, although jsval_to_int32 would read
    // such a text as a number.
    JS::RootedValue v(cx(), value("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,'16']"));
    EXPECT_FALSE(jsval_to_matrix(cx(), v, &matrix));
    ScriptingCore::reportPendingException(cx());
    EXPECT_TRUE(_log.contains("not supported type in matrix"));
    v = value("({length: 16})");
    EXPECT_FALSE(jsval_to_matrix(cx(), v, &matrix)) << "an array-like object is not an array";
    v = value("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]");
    ASSERT_TRUE(jsval_to_matrix(cx(), v, &matrix));
    // The last element shows that all sixteen places were reached; the round trip through script
    // then checks their order.
    EXPECT_EQ(matrix.m[15], 16.0f);
    v = matrix_to_jsval(cx(), matrix);
    EXPECT_EQ(about(v, "it.join()"), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
}

TEST_F(ConversionsTest, ListsAndMaps) {
    std::vector<int> ints;
    // Fractions are cut toward zero, and 1e12 is clamped to the largest int, as for a single
    // integer.
    JS::RootedValue v(cx(), value("[1.9, -1.9, 1e12]"));
    ASSERT_TRUE(jsval_to_std_vector_int(cx(), v, &ints));
    EXPECT_EQ(ints, (std::vector<int>{1, -1, 2147483647}));
    std::vector<float> floats;
    v = value("[0.5, 'x']");
    EXPECT_FALSE(jsval_to_std_vector_float(cx(), v, &floats));
    JS_ClearPendingException(cx());
    std::vector<Vec2> points;
    // The second point has no y and fails the conversion, yet the list already has both entries,
    // the bad one as (0, 0). After a false result the output is not to be used.
    v = value("[{x: 1, y: 2}, {x: 1}]");
    EXPECT_FALSE(jsval_to_std_vector_vec2(cx(), v, &points));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1], Vec2(0, 0));
    std::unique_ptr<Vec2[]> array;
    int count = 0;
    v = value("[{x: 1, y: 2}, {x: 3, y: 4}]");
    ASSERT_TRUE(jsval_to_point_array(cx(), v, &array, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(array[1], Vec2(3, 4));
    v = value("[{x: 1, y: 2}, 5]");
    EXPECT_FALSE(jsval_to_point_array(cx(), v, &array, &count));
    std::map<std::string, std::string> strings;
    // Entries that are not texts are left out without failing the conversion: b is gone from the
    // result. A list of texts is stricter and fails on the first such element.
    v = value("({a: 'x', b: 2, c: 'y'})");
    ASSERT_TRUE(jsval_to_std_map_string_string(cx(), v, &strings));
    EXPECT_EQ(strings, (std::map<std::string, std::string>{{"a", "x"}, {"c", "y"}}));
}

TEST_F(ConversionsTest, TheEngineVariantFamily) {
    ValueMap map;
    // Nulls are dropped on the way in: "gone" gets no key, and in the list [3] moves from index 4
    // to index 3. Positions in a converted list can therefore differ from those in the script.
    JS::RootedValue v(
        cx(), value("({name: 'n', list: [1, 'two', true, null, [3]], nested: {deep: 4}, gone: null})"));
    ASSERT_TRUE(jsval_to_value_map(cx(), v, &map));
    EXPECT_EQ(map.at("name").asString(), "n");
    EXPECT_EQ(map.count("gone"), 0u);
    const ValueVector& list = map.at("list").asValueVector();
    ASSERT_EQ(list.size(), 4u);  // null skipped
    // Script numbers arrive as doubles, whole ones too, so native code must not expect an INT
    // here.
    EXPECT_EQ(list[0].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(list[3].asValueVector()[0].asDouble(), 3.0);
    EXPECT_EQ(map.at("nested").asValueMap().at("deep").asDouble(), 4.0);

    // The empty key sorts first, so the keys print as ",k", which accounts for the two commas
    // after the 1 in the expected text.
    v = value_map_to_jsval(cx(), ValueMap{{"k", Value(1)}, {"", Value(2)}});
    // A plain object whose own properties are exactly the keys, the empty
    // one included.
    EXPECT_EQ(about(v,
                    "Array.isArray(it) + ',' + it.length + ',' + it.k + ',' + Object.keys(it).sort() + ',' + "
                    "(Object.getPrototypeOf(it) === Object.prototype)"),
              "false,undefined,1,,k,true");
    // Integer keys become property names and are parsed back, the negative one included.
    ValueMapIntKey intMap{{7, Value("seven")}, {-2, Value(true)}};
    v = value_map_int_key_to_jsval(cx(), intMap);
    ValueMapIntKey back;
    ASSERT_TRUE(jsval_to_value_map_int_key(cx(), v, &back));
    EXPECT_EQ(back.at(7).asString(), "seven");
    EXPECT_TRUE(back.at(-2).asBool());
    // Toward script an empty Value keeps its place as undefined, so the length stays 3; in the
    // other direction a null is dropped.
    v = value_vector_to_jsval(cx(), ValueVector{Value(1), Value(), Value("s")});
    EXPECT_EQ(about(v, "it.length + ',' + it[1] + ',' + it[2]"), "3,undefined,s");
    // A Value holding a single byte has no script form here and comes out as null, not as the
    // number 3.
    EXPECT_TRUE(value_to_jsval(cx(), Value(static_cast<unsigned char>(3))).isNull());
    // The conversion reports success without writing anything, so callers have to give the output
    // a sensible value beforehand.
    Value out(5);
    v = value("undefined");
    ASSERT_TRUE(jsval_to_value(cx(), v, &out));
    EXPECT_EQ(out.asInt(), 5) << "undefined leaves the output alone";
}

// Keys and texts from engine text (a property list, a map a native built)
// reach scripts as the UTF-8 they are, and come back the same, NULs and all.
TEST_F(ConversionsTest, MapKeysAndTextsKeepTheirUtf8BothWays) {
    // The length is given because the text would otherwise end at the NUL inside it.
    const std::string nul("a\0b", 3);
    // The final e is written as \x65 because a hex escape takes in every hex digit that follows: a
    // plain e after \xA9 would become part of that escape.
    ValueMap map{{"\xC3\xA9p\xC3\xA9\x65", Value("sword")},
                 {"\xE4\xB8\xAD\xE6\x96\x87", Value("\xE6\x96\x87\xE5\xAD\x97")},
                 {nul, Value(nul)},
                 {"0", Value("index-like")},
                 // Bytes that are no UTF-8 stay, one character each.
                 {"\xFF", Value(1)}};
    JS::RootedValue v(cx(), value_map_to_jsval(cx(), map));
    EXPECT_EQ(about(v,
                    "[it['\\u00e9p\\u00e9e'], it['\\u4e2d\\u6587'] === '\\u6587\\u5b57', "
                    "it['a\\u0000b'] === 'a\\u0000b', it[0], it['\\u00ff']].join()"),
              "sword,true,true,index-like,1");
    // Five keys went in and five are found, so no two of them were merged or cut short at the NUL.
    EXPECT_EQ(about(v, "Object.keys(it).length"), "5");
    ValueMap back;
    ASSERT_TRUE(jsval_to_value_map(cx(), v, &back));
    EXPECT_EQ(back.at("\xC3\xA9p\xC3\xA9\x65").asString(), "sword");
    EXPECT_EQ(back.at("\xE4\xB8\xAD\xE6\x96\x87").asString(), "\xE6\x96\x87\xE5\xAD\x97");
    ASSERT_EQ(back.count(nul), 1u);
    EXPECT_EQ(back.at(nul).asString(), nul);
    // Nested and in lists too.
    Value nested;
    // The same key and a text with a NUL, but two levels down, so the containers inside a value
    // must treat their keys and texts just as the outermost one does.
    JS::RootedValue list(cx(), value("[{'\\u00e9p\\u00e9e': ['x\\u0000y']}]"));
    ASSERT_TRUE(jsval_to_value(cx(), list, &nested));
    EXPECT_EQ(
        nested.asValueVector()[0].asValueMap().at("\xC3\xA9p\xC3\xA9\x65").asValueVector()[0].asString(),
        std::string("x\0y", 3));
}

// What a game saves and reads back: index-named keys and the names objects
// use are keys like any other, both ways; a saved key "__proto__" is an own
// property, never the prototype.
TEST_F(ConversionsTest, MapKeysOfEveryNameGoThereAndBack) {
    ValueMap map;
    // The script may store such keys as indexes or as names, but the map has them all as text.
    // 4294967295 is one past the largest array index, and -1 is no index at all, so both kinds are
    // covered.
    JS::RootedValue v(cx(), value("({1: 3, 2: 2, 10: 1, best: 7, 4294967295: 'big', '-1': 'neg'})"));
    ASSERT_TRUE(jsval_to_value_map(cx(), v, &map));
    EXPECT_EQ(map.size(), 6u);
    EXPECT_EQ(map.at("1").asDouble(), 3.0);
    EXPECT_EQ(map.at("10").asDouble(), 1.0);
    EXPECT_EQ(map.at("4294967295").asString(), "big");
    EXPECT_EQ(map.at("-1").asString(), "neg");

    // An ordinary assignment to "__proto__" would go to the setter inherited from
    // Object.prototype, which ignores a number like 5, and the entry would be lost. The names of
    // inherited methods and "length" check that an entry becomes the object's own property
    // whatever it is called.
    const ValueMap named{{"length", Value(4)},        {"__proto__", Value(5)}, {"constructor", Value("c")},
                         {"toString", Value("t")},    {"1", Value(3)},         {"", Value("e")},
                         {"hasOwnProperty", Value(1)}};
    v = value_map_to_jsval(cx(), named);
    // Sorting puts the empty key first, hence the leading bar. After it come 4 for length, 5 for
    // the own "__proto__", true for the unchanged prototype, and 7 keys in all.
    EXPECT_EQ(about(v,
                    "Object.getOwnPropertyNames(it).sort().join('|') + ';' + it.length + ';' + "
                    "Object.getOwnPropertyDescriptor(it, '__proto__').value + ';' + "
                    "(Object.getPrototypeOf(it) === Object.prototype) + ';' + "
                    "Object.keys(it).length"),
              "|1|__proto__|constructor|hasOwnProperty|length|toString;4;5;true;7");
    ValueMap back;
    ASSERT_TRUE(jsval_to_value_map(cx(), v, &back));
    ASSERT_EQ(back.size(), named.size());
    for (const auto& entry : named) {
        EXPECT_EQ(back.count(entry.first), 1u) << entry.first;
    }
}

// The savers' conversion: what the looser one leaves out or changes is
// named, with its place, instead of being dropped from a save.
TEST_F(ConversionsTest, TheSaversNameWhatNoFileHolds) {
    // The reason starts with the path from the outside in: for {a: {b: [1, 2, null]}} it names key
    // "a", key "b" and element 2, then what was found there. A hole in a list is reported as
    // undefined, the way script reads it. A complete surrogate pair is fine; only a lone half is
    // refused.
    const struct {
        const char* expression;
        bool asList;
        const char* unsaveable;  // "" when it can be saved
    } cases[] = {
        {"({1: 3, best: 7, s: 'a\\u0000b', n: [1, 'x', true, {}], e: ''})", false, ""},
        {"({a: null})", false, "key \"a\": null"},
        {"({a: undefined})", false, "key \"a\": undefined"},
        {"({a: {b: [1, 2, null]}})", false, "key \"a\": key \"b\": element 2: null"},
        {"({f: function () {}})", false, "key \"f\": a function"},
        {"({s: 'x\\uD800y'})", false, "key \"s\": a text holding a lone surrogate half"},
        {"({s: '\\uD83D\\uDE00'})", false, ""},
        {"({d: new Date(0)})", false, "key \"d\": a Date"},
        {"({m: new Map()})", false, "key \"m\": a Map object"},
        {"({t: new Uint8Array(2)})", false, "key \"t\": a typed array"},
        {"({y: Symbol('s')})", false, "key \"y\": a symbol"},
        {"[1, 2]", false, "a list, not a map"},
        {"(function () {})", false, "a function"},
        {"[1, undefined]", true, "element 1: undefined"},
        {"[1, , 3]", true, "element 1: undefined"},
        {"[[{a: 1}, {b: function () {}}]]", true, "element 0: element 1: key \"b\": a function"},
        {"[1, 'two', [3], {four: 4}]", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        JS::RootedValue v(cx(), value(c.expression));
        std::string unsaveable;
        if (c.asList) {
            ValueVector list;
            // An unsaveable value still returns true: false is left for real failures. Callers
            // must look at the reason as well, for otherwise they would save the empty container
            // they get along with it.
            ASSERT_TRUE(jsval_to_saved_value_vector(cx(), v, &list, &unsaveable));
            EXPECT_EQ(list.empty(), !unsaveable.empty());
        } else {
            ValueMap map;
            ASSERT_TRUE(jsval_to_saved_value_map(cx(), v, &map, &unsaveable));
            EXPECT_EQ(map.empty(), !unsaveable.empty());
        }
        // rfind with position 0 asks whether the reason begins with the expected text. An empty
        // expectation matches anything, so the next line checks separately that a reason is given
        // exactly when one is expected.
        EXPECT_EQ(unsaveable.rfind(c.unsaveable, 0), 0u) << unsaveable;
        EXPECT_EQ(unsaveable.empty(), *c.unsaveable == '\0') << unsaveable;
    }
}

// Depth of the first elements (lists) or "a" properties (maps), down to
// the first value that is neither.
int nestingOf(const Value& value) {
    int depth = 0;
    const Value* at = &value;
    while (true) {
        if (at->getType() == Value::Type::VECTOR && !at->asValueVector().empty()) {
            at = &at->asValueVector()[0];
        } else if (at->getType() == Value::Type::MAP && at->asValueMap().count("a") != 0) {
            at = &at->asValueMap().at("a");
        } else {
            return depth +
                   (at->getType() == Value::Type::VECTOR || at->getType() == Value::Type::MAP ? 1 : 0);
        }
        ++depth;
    }
}

TEST_F(ConversionsTest, NestedValuesAreCopiedUpToThePropertyListDepthAndNeverWhenTheyHoldThemselves) {
    // The two limits are separate constants that must agree: if the walk allowed more, scripts
    // could hand over values deeper than the property list reader accepts.
    ASSERT_EQ(JSNestedValueWalk::kMaxDepth, PlistReader::kMaxNestingDepth);
    // The innermost container counts as the first level and the loop wraps it depth - 1 times, so
    // lists(3) is [[[]]].
    ASSERT_TRUE(
        eval("function lists(depth) { var v = []; for (var i = 1; i < depth; ++i) v = [v]; return v; }"
             "function maps(depth) { var v = {}; for (var i = 1; i < depth; ++i) v = {a: v}; return v; }"
             "function mixed(depth) { var v = []; for (var i = 1; i < depth; ++i) v = i % 2 ? {a: v} : [v];"
             " return v; }"));
    const std::string bound = std::to_string(PlistReader::kMaxNestingDepth);
    const std::string past = std::to_string(PlistReader::kMaxNestingDepth + 1);
    enum class Outcome { kCopied, kTooDeep, kHoldsItself };
    const struct {
        const char* name;
        std::string expression;
        Outcome outcome;
        int depth;  // of the copy, when copied
    } cases[] = {
        {"lists at the bound", "lists(" + bound + ")", Outcome::kCopied, PlistReader::kMaxNestingDepth},
        {"lists one past", "lists(" + past + ")", Outcome::kTooDeep, 0},
        {"maps at the bound", "maps(" + bound + ")", Outcome::kCopied, PlistReader::kMaxNestingDepth},
        {"maps one past", "maps(" + past + ")", Outcome::kTooDeep, 0},
        {"lists and maps at the bound", "mixed(" + bound + ")", Outcome::kCopied,
         PlistReader::kMaxNestingDepth},
        {"lists and maps one past", "mixed(" + past + ")", Outcome::kTooDeep, 0},
        {"far too deep", "lists(20000)", Outcome::kTooDeep, 0},
        {"a list holding itself", "(function () { var l = [1]; l.push(l); return l; })()",
         Outcome::kHoldsItself, 0},
        {"an object holding itself", "(function () { var o = {a: 1}; o.me = o; return o; })()",
         Outcome::kHoldsItself, 0},
        {"a list and a map holding each other",
         "(function () { var o = {a: [1, {}]}; o.a[1].back = o; return [o]; })()", Outcome::kHoldsItself, 0},
        {"a cycle deep inside",
         "(function () { var o = {}; o.self = [o]; return {a: [{b: 1}, [2, [3, {c: o}]]]}; })()",
         Outcome::kHoldsItself, 0},
        {"one child held twice", "(function () { var o = {a: [1]}; return [o, o, [o, {a: o}]]; })()",
         Outcome::kCopied, 3},
    };
    const auto reason = [](Outcome outcome) {
        return outcome == Outcome::kTooDeep ? "nested deeper than" : "holds itself";
    };
    JS::RootedValue v(cx());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        v = value(c.expression);
        const bool copied = c.outcome == Outcome::kCopied;
        // Evaluates the expression a second time and so builds another value; only its kind
        // matters here, and v itself is left untouched.
        const bool isList = evalToString("Array.isArray(" + c.expression + ")") == "true";

        // Without this, a refusal logged for an earlier row could satisfy the check for this one.
        _log.clear();
        Value single(7);
        EXPECT_EQ(jsval_to_value(cx(), v, &single), copied);
        if (copied) {
            EXPECT_EQ(nestingOf(single), c.depth);
        } else {
            EXPECT_EQ(single.asInt(), 7) << "a refusal leaves the output alone";
            EXPECT_TRUE(_log.contains(reason(c.outcome))) << _log.last();
        }
        EXPECT_FALSE(JS_IsExceptionPending(cx())) << "the binding raises its own error";

        if (isList) {
            // Starts with an element to show that the conversion appends: on success the copy
            // follows "kept", on refusal "kept" is all there is.
            ValueVector list{Value("kept")};
            EXPECT_EQ(jsval_to_value_vector(cx(), v, &list), copied);
            EXPECT_EQ(list.size(), copied ? 1 + single.asValueVector().size() : 1u);
            if (copied) {
                // Leaves out the first element, "kept", so that what was appended can be compared
                // with the copy jsval_to_value made of the same value.
                EXPECT_EQ(Value(ValueVector(list.begin() + 1, list.end())).getDescription(),
                          single.getDescription());
            }
        } else {
            // The map conversion likewise adds to what is there. None of the rows uses the key
            // "kept", so the sizes simply add up.
            ValueMap map{{"kept", Value(1)}};
            EXPECT_EQ(jsval_to_value_map(cx(), v, &map), copied);
            EXPECT_EQ(map.size(), copied ? 1 + single.asValueMap().size() : 1u);
            ValueMapIntKey intKeys;
            EXPECT_EQ(jsval_to_value_map_int_key(cx(), v, &intKeys), copied);
        }
        // The same value as the second of two arguments, as a binding with a variable argument
        // list would pass it. A refusal must not leave the harmless first argument behind, so the
        // result holds either both or nothing.
        JS::RootedValueArray<2> arguments(cx());
        arguments[0].setInt32(1);
        arguments[1].set(v);
        ValueVector counts;
        EXPECT_EQ(jsvals_to_value_vector(cx(), arguments, &counts), copied);
        EXPECT_EQ(counts.size(), copied ? 2u : 0u);
        EXPECT_FALSE(JS_IsExceptionPending(cx()));
    }

    // The one child held twice is copied into each place.
    v = value("(function () { var o = {n: 1, s: 'x'}; return [o, o]; })()");
    ValueVector shared;
    ASSERT_TRUE(jsval_to_value_vector(cx(), v, &shared));
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0].getDescription(), shared[1].getDescription());
    EXPECT_EQ(shared[1].asValueMap().at("s").asString(), "x");
    // Each level holds the one below twice: 2^40 elements without a cycle,
    // refused once the walk has read its fill.
    v = value("(function () { var l = [1]; for (var i = 0; i < 40; ++i) l = [l, l]; return l; })()");
    _log.clear();
    EXPECT_FALSE(jsval_to_value_vector(cx(), v, &shared));
    EXPECT_TRUE(_log.contains("more than " + std::to_string(JSNestedValueWalk::kMaxElements) + " elements"));
    // Still the two elements from the conversion before, so a walk given up midway added nothing.
    EXPECT_EQ(shared.size(), 2u);
    // A list of exactly that many elements is no such value.
    v = value("new Array(" + std::to_string(JSNestedValueWalk::kMaxElements) + ").fill(0)");
    ValueVector full;
    ASSERT_TRUE(jsval_to_value_vector(cx(), v, &full));
    EXPECT_EQ(full.size(), JSNestedValueWalk::kMaxElements);
    // A map with integer keys holding itself under a key.
    v = value("(function () { var o = {7: 'seven'}; o[8] = o; return o; })()");
    ValueMapIntKey intKeys;
    EXPECT_FALSE(jsval_to_value_map_int_key(cx(), v, &intKeys));
    EXPECT_TRUE(intKeys.empty());

    // And back: the deepest copy reaches the script whole.
    v = value("lists(" + bound + ")");
    Value deepest;
    ASSERT_TRUE(jsval_to_value(cx(), v, &deepest));
    // The way back has to cope with as many levels as the way in allows; the script expression
    // counts them by stepping into the first element until it meets something that is not a list.
    v = value_to_jsval(cx(), deepest);
    EXPECT_EQ(
        about(v, "(function (l) { var d = 0; while (Array.isArray(l)) { ++d; l = l[0]; } return d; })(it)"),
        bound);
}

// What a conversion is about to read is admitted first: a list by its
// length (holes count), texts (names too) and data by their bytes, all of
// one value together. A value past either bound is refused with one line
// naming its size before any element is read (the getter of its first
// slot never runs) or any text copied, and the output stays as it was;
// values at the bounds convert whole.
TEST_F(ConversionsTest, ValuesAreAdmittedByWhatTheyHoldBeforeAnyOfItIsRead) {
    // claiming() makes a list that reports any length while storing one slot, so even 4294967295
    // elements cost no memory. Its only slot is a getter that counts in "reads", which reveals
    // whether a conversion touched an element before checking the length.
    ASSERT_TRUE(eval(
        "var reads = 0;"
        "function claiming(first, length) {"
        "  var list = [];"
        "  Object.defineProperty(list, 0, {get: function () { ++reads; return first; }, enumerable: true});"
        "  list.length = length;"
        "  return list;"
        "}"
        "var mib = 'y'.repeat(1 << 20);"));
    // Picks the conversion and the type of its output in the switch below.
    enum class Kind {
        kTexts,
        kInts,
        kFloats,
        kPoints,
        kPointArray,
        kValues,
        kMap,
        kTextMap,
        kText,
        kCharPtr,
        kBytes,
        kArrayData
    };
    // The element bound is 1048576. In [1, [2, claiming(3, 1048575)]] no list exceeds it alone,
    // but 2 + 2 + 1048575 = 1048579 does. The byte bound is 67108864, or 64 times mib, so 64 slots
    // pass and 65 fail. In the text map, mib and a name of 66060289 characters already make
    // 67108865. 40000000 accented letters pass as a count of characters but take two bytes each,
    // 80000000 in all.
    const struct {
        const char* expression;
        Kind kind;
        const char* refusal;  // the line a refusal logs; null when the value converts
    } cases[] = {
        {"claiming('a', 4294967295)", Kind::kTexts, "a list of 4294967295 elements is refused"},
        {"claiming(1, 4294967295)", Kind::kInts, "a list of 4294967295 elements is refused"},
        {"claiming(1, 1048577)", Kind::kFloats, "a list of 1048577 elements is refused"},
        {"claiming({x: 1, y: 2}, 4294967295)", Kind::kPoints, "a list of 4294967295 elements is refused"},
        {"claiming({x: 1, y: 2}, 4294967295)", Kind::kPointArray, "a list of 4294967295 elements is refused"},
        {"claiming(1, 100000000)", Kind::kValues, "a list of 100000000 elements is refused"},
        {"[1, [2, claiming(3, 1048575)]]", Kind::kValues, "a script value of more than 1048576 elements"},
        {"claiming(1, 4294967295)", Kind::kArrayData, "a list of 4294967295 elements is refused"},
        {"new Array(1048576).fill(7)", Kind::kInts, nullptr},
        {"new Array(1048576).fill(0.5)", Kind::kArrayData, nullptr},
        // One text in many slots: the texts of a value are counted together,
        // and so are the names of its properties.
        {"new Array(64).fill(mib)", Kind::kValues, nullptr},
        {"new Array(65).fill(mib)", Kind::kValues,
         "a script value of more than 67108864 bytes of text and data"},
        {"({['z'.repeat(67108865)]: 1})", Kind::kMap, "a text of 67108865 characters is refused"},
        {"({a: mib, ['z'.repeat(66060289)]: 'b'})", Kind::kTextMap,
         "a script value of more than 67108864 bytes of text and data"},
        // Elements listed without being stored one by one.
        {"new Uint8Array(1048577)", Kind::kMap, "a list of 1048577 elements is refused"},
        {"new String('x'.repeat(1048577))", Kind::kMap, "a list of 1048577 elements is refused"},
        {"new Uint8Array(3)", Kind::kMap, nullptr},
        // One text: by its length before it is flattened, then by its bytes.
        {"'x'.repeat(67108864)", Kind::kText, nullptr},
        {"'x'.repeat(67108865)", Kind::kText, "a text of 67108865 characters is refused"},
        {"'\u00e9'.repeat(40000000)", Kind::kText, "a text of 80000000 bytes is refused"},
        {"'x'.repeat(500000000)", Kind::kCharPtr, "a text of 500000000 characters is refused"},
        {"new ArrayBuffer(1048576)", Kind::kBytes, nullptr},
        {"new Uint8Array(67108865)", Kind::kBytes, "data of 67108865 bytes is refused"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.expression);
        // Reset for each row, since the check at the end expects exactly 0 and rows that convert
        // may have run getters.
        ASSERT_TRUE(eval("reads = 0;"));
        _log.clear();
        JS::RootedValue v(cx(), value(row.expression));
        bool converted = false;
        // Every output below starts out holding one item, so a single check for 1 after the switch
        // covers all kinds. A successful conversion sets 0, which is not looked at.
        std::size_t size = 1;  // what the output holds after a refusal: as it was
        switch (row.kind) {
            case Kind::kTexts: {
                std::vector<std::string> out{"kept"};
                converted = jsval_to_std_vector_string(cx(), v, &out);
                size = converted ? 0 : out.size();
                break;
            }
            case Kind::kInts: {
                std::vector<int> out{1};
                converted = jsval_to_std_vector_int(cx(), v, &out);
                size = converted ? 0 : out.size();
                break;
            }
            case Kind::kFloats: {
                std::vector<float> out{1};
                converted = jsval_to_std_vector_float(cx(), v, &out);
                size = converted ? 0 : out.size();
                break;
            }
            case Kind::kPoints: {
                std::vector<Vec2> out{Vec2(1, 1)};
                converted = jsval_to_std_vector_vec2(cx(), v, &out);
                size = converted ? 0 : out.size();
                break;
            }
            case Kind::kPointArray: {
                std::unique_ptr<Vec2[]> out;
                // The count plays the part of the size here: a refusal must leave both it and the
                // empty pointer as they were.
                int count = 1;
                converted = jsval_to_point_array(cx(), v, &out, &count);
                size = converted ? 0 : static_cast<std::size_t>(count);
                break;
            }
            case Kind::kValues: {
                ValueVector out{Value(1)};
                converted = jsval_to_value_vector(cx(), v, &out);
                size = converted ? 0 : out.size();
                break;
            }
            case Kind::kMap: {
                ValueMap out{{"kept", Value(1)}};
                converted = jsval_to_value_map(cx(), v, &out);
                size = converted ? 0 : out.size();
                break;
            }
            case Kind::kTextMap: {
                std::map<std::string, std::string> out{{"kept", "1"}};
                converted = jsval_to_std_map_string_string(cx(), v, &out);
                size = converted ? 0 : out.size();
                break;
            }
            case Kind::kText: {
                std::string out = "k";
                converted = jsval_to_std_string(cx(), v, &out);
                size = converted ? 0 : out.size();
                // Bytes can be compared with the script's length only because the text that
                // converts in this table is plain ASCII, one byte to a character.
                EXPECT_TRUE(!converted || out.size() == static_cast<std::size_t>(std::stoul(evalToString(
                                                            std::string(row.expression) + ".length"))));
                break;
            }
            case Kind::kCharPtr: {
                const char* out = "k";
                converted = jsval_to_charptr(cx(), v, &out);
                size = converted ? 0 : std::strlen(out);
                break;
            }
            case Kind::kBytes: {
                std::vector<char> out{'k'};
                // The budget belongs to the caller here, so it can be asked afterwards whether it
                // was the one to refuse; for these rows that is the only reason for a failure.
                JSConversionBudget budget;
                converted = jsval_to_buffer_bytes(cx(), v, budget, &out);
                size = converted ? 0 : out.size();
                EXPECT_EQ(budget.refused(), !converted);
                break;
            }
            case Kind::kArrayData: {
                // There is no earlier content to compare, so size keeps its 1 and the common check
                // passes.
                JSBArrayData data(cx());
                converted = data.init(cx(), v, JSBArrayType::kFloat32);
                // A refusal is the budget's line alone: the caller raises.
                EXPECT_EQ(_log.contains("JSB_jsval_typedarray_to_dataptr"), false);
                break;
            }
        }
        EXPECT_EQ(converted, row.refusal == nullptr);
        EXPECT_FALSE(JS_IsExceptionPending(cx()));
        if (row.refusal != nullptr) {
            EXPECT_TRUE(_log.contains(row.refusal)) << (_log.lines().empty() ? "" : _log.lines().back());
            EXPECT_EQ(size, 1u) << "the output changed";
            // Proves the order: the length is weighed before slot 0 is read, also for a list that
            // lies inside others.
            EXPECT_EQ(evalToString("reads"), "0") << "an element was read";
        }
        JS_ClearPendingException(cx());
    }
}

// Reading a list as a number or a text joins all of its elements, and
// reading a text as a number reads all of its characters: a list or a
// text past what a conversion admits is refused at once, as the error the
// engine would raise in the end, instead of minutes of joining.
TEST_F(ConversionsTest, ListsAndLongTextsAreNeverJoinedIntoNumbersOrTexts) {
    // huge stores one element but claims 4294967295, and joining it would walk all of them. long
    // has 500000000 characters.
    ASSERT_TRUE(eval("var huge = [1]; huge.length = 4294967295; var long = 'x'.repeat(500000000);"));
    const struct {
        const char* expression;
        const char* error;
    } cases[] = {
        {"huge", "a list of 4294967295 elements is too long to be joined into a text"},
        {"long", "a text of 500000000 characters is too long to be read as a number"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.expression);
        JS::RootedValue v(cx(), value(row.expression));
        int32_t integer = 7;
        double number = 7;
        long decimal = 7;
        const char* text = "kept";
        EXPECT_FALSE(jsval_to_int32(cx(), v, &integer));
        JS::RootedValue error(cx());
        // Unlike the refusals by size in the test before, these leave a real error pending. It is
        // moved into a root and cleared first, because about() runs script to read the message.
        ASSERT_TRUE(JS_GetPendingException(cx(), &error));
        JS_ClearPendingException(cx());
        EXPECT_EQ(about(error, "it.message"), row.error);
        EXPECT_FALSE(jsb_to_number(cx(), v, &number));
        JS_ClearPendingException(cx());
        EXPECT_FALSE(jsval_to_long(cx(), v, &decimal));
        JS_ClearPendingException(cx());
        EXPECT_EQ(integer, 7);
        EXPECT_EQ(decimal, 7);
        // Only the list is tried as a text: it would have to be joined to become one. The long
        // text already is one, and its refusal by jsval_to_charptr is covered by the size table
        // above.
        if (v.isObject()) {
            EXPECT_FALSE(jsval_to_charptr(cx(), v, &text));
            EXPECT_STREQ(text, "kept");
            JS_ClearPendingException(cx());
        }
    }
    // A list within the bound is read as the language reads it.
    JS::RootedValue v(cx(), value("[' 12 ']"));
    int32_t integer = 0;
    EXPECT_TRUE(jsval_to_int32(cx(), v, &integer));
    EXPECT_EQ(integer, 12);
}

TEST_F(ConversionsTest, TypedArraysAreReadAfterEveryCollection) {
    JSBArrayData data(cx());
    // A small array keeps its elements inside the object, which moves.
    JS::RootedValue v(cx(), value("new Float32Array([1.5, 2.5, 3.5])"));
    ASSERT_TRUE(data.init(cx(), v, JSBArrayType::kFloat32));
    // From here on only data keeps the array alive, so the collection below would free it if data
    // did not root it.
    v.setUndefined();
    ASSERT_TRUE(eval("var junk = []; for (var i = 0; i < 20000; ++i) junk.push({i: i}); junk = null;"));
    compactingGC();
    ASSERT_EQ(data.count(), 3u);
    // The pointer is taken after the collection, not before: compacting may have moved the object
    // and the elements inside it. Code that keeps the result of data() across anything that can
    // collect is left with a stale pointer.
    const float* floats = static_cast<const float*>(data.data());
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(floats[2], 3.5f);

    // A plain list is accepted too and converted element by element: 2.9 is cut to 2 and the text
    // '3' is read as a number. A typed array has to match the requested type exactly, as the first
    // failure below shows.
    v = value("[1, 2.9, '3']");
    ASSERT_TRUE(data.init(cx(), v, JSBArrayType::kInt32));
    EXPECT_EQ(data.count(), 3u);
    EXPECT_EQ(static_cast<const int32_t*>(data.data())[1], 2);

    const struct {
        const char* expression;
        JSBArrayType type;
        const char* message;
    } failures[] = {
        {"new Int16Array(2)", JSBArrayType::kFloat32, "TypedArray type different than expected type"},
        {"[1, 2]", JSBArrayType::kUint8, "Unsupported typedarray type"},
        {"({length: 2})", JSBArrayType::kFloat32, "Object shall be a TypedArray or Sequence"},
        {"5", JSBArrayType::kFloat32, "Error converting value to object"},
    };
    for (const auto& failure : failures) {
        v = value(failure.expression);
        EXPECT_FALSE(data.init(cx(), v, failure.type)) << failure.expression;
        EXPECT_TRUE(_log.contains(failure.message)) << failure.expression;
        // A refused value may leave an error pending, which must not carry over into the
        // evaluation of the next row.
        JS_ClearPendingException(cx());
    }
    // A view is counted in bytes and not in elements: five 16-bit numbers make 10. A plain list is
    // refused here, although init() takes one.
    v = value("new Uint16Array(5)");
    ASSERT_TRUE(data.initView(cx(), v));
    EXPECT_EQ(data.count(), 10u);
    v = value("[1]");
    EXPECT_FALSE(data.initView(cx(), v));
    EXPECT_TRUE(_log.contains("Not an ArrayBufferView object"));
    JS_ClearPendingException(cx());
}

TEST_F(ConversionsTest, ConversionsHoldTheirValuesWhenAGetterCollects) {
    // A small fixed nursery fills quickly, so the 5000 objects churn() creates are likely to set
    // off collections of their own besides the forced one. A value held without a root would then
    // be moved or freed in the middle of a conversion.
    JS_SetGCParameter(cx(), JSGC_MIN_NURSERY_BYTES, 256 * 1024);
    JS_SetGCParameter(cx(), JSGC_MAX_NURSERY_BYTES, 256 * 1024);
    ASSERT_TRUE(
        eval("function churn() { var a = []; for (var i = 0; i < 5000; ++i) a.push({s: 'v' + i}); forceGC();"
             " return a.length; }"));
    // x yields a fresh object whose valueOf collects again, so that object must be rooted between
    // reading the field and turning it into a number. The result has to be 7 and not whatever lies
    // at its old address.
    JS::RootedValue v(cx(), value("({get x() { churn(); return {valueOf() { churn(); return 7; }}; },"
                                  " get y() { churn(); return '8'; }, width: 1})"));
    Vec2 point;
    ASSERT_TRUE(jsval_to_vec2(cx(), v, &point));
    EXPECT_EQ(point, Vec2(7, 8));
    v = value(
        "({get fontName() { churn(); return 'Mono'; }, get fillStyle() { churn(); return {r: 1, g: 2, b: 3}; "
        "}})");
    FontDefinition font;
    ASSERT_TRUE(jsval_to_FontDefinition(cx(), v, &font));
    EXPECT_EQ(font._fontName, "Mono");
    EXPECT_EQ(font._fontFillColor, Color3B(1, 2, 3));
    ValueMap map;
    // trigger is added last, so it is normally read once the other 200 records are done, and the
    // collection meets a nearly complete map; 200 + 1 gives 201 entries. The getters named deep
    // share one variable i and all return 200, which is why the check uses n, fixed when its
    // record was made.
    v = value(
        "(function () { var o = {}; for (var i = 0; i < 200; ++i) o['k' + i] = {get deep() { return i; }, n: "
        "'x' + i};"
        " o.trigger = {get z() { churn(); return 1; }}; return o; })()");
    ASSERT_TRUE(jsval_to_value_map(cx(), v, &map));
    EXPECT_EQ(map.size(), 201u);
    EXPECT_EQ(map.at("k199").asValueMap().at("n").asString(), "x199");
}

TEST_F(ConversionsTest, FontDefinitions) {
    FontDefinition font;
    // An empty object is a valid description: every missing key falls back to a default.
    JS::RootedValue v(cx(), value("({})"));
    ASSERT_TRUE(jsval_to_FontDefinition(cx(), v, &font));
    EXPECT_EQ(font._fontName, "Arial");
    EXPECT_EQ(font._fontSize, 32);
    EXPECT_EQ(font._fontFillColor, Color3B(255, 255, 255));
    EXPECT_FALSE(font._shadowEnabled);
    EXPECT_FALSE(font._strokeEnabled);
    // The stroke is switched on without a size or colour and gets 1 and blue. An empty font name
    // counts as missing and gives Arial, and a size of 12.7 is cut to 12.
    v = value("({strokeEnabled: true, fontName: '', fontSize: 12.7})");
    ASSERT_TRUE(jsval_to_FontDefinition(cx(), v, &font));
    EXPECT_TRUE(font._strokeEnabled);
    EXPECT_EQ(font._strokeSize, 1.0f);
    EXPECT_EQ(font._strokeColor, Color3B(0, 0, 255));
    EXPECT_EQ(font._fontName, "Arial");
    EXPECT_EQ(font._fontSize, 12);
    // A missing fillStyle means the default, but one that is present has to be a colour, so null
    // fails the whole description.
    v = value("({fillStyle: null})");
    EXPECT_FALSE(jsval_to_FontDefinition(cx(), v, &font));
    v = value("null");
    EXPECT_FALSE(jsval_to_FontDefinition(cx(), v, &font));
    EXPECT_TRUE(_log.contains("Not a valid JS object"));
    JS_ClearPendingException(cx());
    // Only the name is changed. The stroke flag and the white fill expected below are still those
    // of the last successful conversion, so the two refused ones have not altered them.
    font._fontName = "Serif";
    v = font_definition_to_jsval(cx(), font);
    EXPECT_EQ(about(v, "it.fontName + ',' + it.fillStyle.r + ',' + it.strokeEnabled"), "Serif,255,true");
}

TEST_F(ConversionsTest, FontDefinitionShadowsKeepTheirOffsetBlurAndOpacity) {
    FontDefinition font;
    // The flag alone gives a visible shadow: offset (5, 5), blur 1 and full opacity.
    JS::RootedValue v(cx(), value("({shadowEnabled: true})"));
    ASSERT_TRUE(jsval_to_FontDefinition(cx(), v, &font));
    EXPECT_TRUE(font._shadowEnabled);
    EXPECT_TRUE(font._shadowOffset.equals(Size(5, 5)));
    EXPECT_FLOAT_EQ(font._shadowBlur, 1.0f);
    EXPECT_FLOAT_EQ(font._shadowOpacity, 1.0f);
    // The offset needs both keys; the others stand alone.
    v = value("({shadowEnabled: 1, shadowOffsetX: -2, shadowBlur: 3, shadowOpacity: '0.25'})");
    ASSERT_TRUE(jsval_to_FontDefinition(cx(), v, &font));
    EXPECT_TRUE(font._shadowOffset.equals(Size(5, 5)));
    EXPECT_FLOAT_EQ(font._shadowBlur, 3.0f);
    EXPECT_FLOAT_EQ(font._shadowOpacity, 0.25f);
    v = value("({shadowEnabled: true, shadowOffsetX: -2, shadowOffsetY: 4})");
    ASSERT_TRUE(jsval_to_FontDefinition(cx(), v, &font));
    EXPECT_TRUE(font._shadowOffset.equals(Size(-2, 4)));
    // Without the flag the shadow keys are not read.
    v = value("({shadowEnabled: false, get shadowBlur() { throw new Error('read'); }})");
    ASSERT_TRUE(jsval_to_FontDefinition(cx(), v, &font));
    EXPECT_FALSE(font._shadowEnabled);
    // And back.
    font._shadowEnabled = true;
    font._shadowOffset = Size(3, -4);
    font._shadowBlur = 2;
    font._shadowOpacity = 0.5f;
    v = font_definition_to_jsval(cx(), font);
    EXPECT_EQ(
        about(v, "[it.shadowEnabled, it.shadowOffsetX, it.shadowOffsetY, it.shadowBlur, it.shadowOpacity]"),
        "true,3,-4,2,0.5");
}

}  // namespace
}  // namespace test
}  // namespace lark
