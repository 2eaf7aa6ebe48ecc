// The point, matrix and geometry functions from script: results against the
// engine's own single-precision arithmetic (both ways: script results read
// back natively, native values handed to script), wrong counts and types,
// matrices of the wrong size, and the declared lengths and attributes.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/OBB.h"
#include "lark/base/math/Quaternion.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/JSGeometryFunctions.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/support/GLTest.h"

namespace lark {
namespace test {
namespace {

// Starts a script host with the geometry registration and compares what script computes with what
// the engine computes. Most tests evaluate an expression to text and match an exact string, so a
// whole result object is checked in one comparison. Where text would hide rounding, setMatrix
// hands a native matrix to script, matrixOf turns a script result into a native one, and the
// comparison is made natively. Argument failures are checked through the thrown text and the
// fixture's log. The helpers need the context and global that SetUp creates.
class GeometryFunctionsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        startHost({register_lark_js_geometry});
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs its script
        // against a host that did not start.
        ASSERT_TRUE(ScriptingCore::getInstance()->isLive());
    }

    // The message of what the statement throws, or "no error".
    std::string errorOf(const std::string& statement) {
        // The statement is spliced into a function body, so a `var` in it stays local to that
        // call. Only the message is returned, which means that a thrown value without one would
        // come back as the text of undefined, not as "no error".
        return evalToString("(function () { try { " + statement +
                            "; return 'no error'; } catch (e) { return e.message; } })()");
    }

    // The value arrives as a plain reference that a collection would not update, so it is copied
    // into a rooted value before JS_SetProperty, which may allocate. The ASSERT leaves just this
    // helper; the calling test carries on after it.
    void setGlobal(const char* name, const JS::Value& value) {
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        JS::RootedValue rooted(cx(), value);
        ASSERT_TRUE(JS_SetProperty(cx(), globalObject, name, rooted));
    }

    // Enters the global's realm before converting, because matrix_to_jsval creates its script
    // object in the current realm. setGlobal enters the same realm again, and such nesting is
    // allowed.
    void setMatrix(const char* name, const Mat4& m) {
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        setGlobal(name, matrix_to_jsval(cx(), m));
    }

    // Evaluates the expression and converts its result in the global's realm. It uses EXPECT
    // because gtest's fatal assertions work only in functions returning void, so after a failure
    // the caller still receives a matrix.
    Mat4 matrixOf(const std::string& expression) {
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        JS::RootedValue value(cx());
        Mat4 m;
        // A marker that none of the expected matrices holds in this place: a conversion that
        // reports success but writes nothing cannot pass for a right result.
        m.m[0] = -99.0f;
        EXPECT_TRUE(ScriptingCore::getInstance()->evaluateScript(expression, &value, cx(), globalObject));
        EXPECT_TRUE(jsval_to_matrix(cx(), value, &m)) << expression;
        return m;
    }
};

// Exact results on small numbers, plus the edges. Perpendicular to (1, 0) is (-0, 1), tested with
// Object.is since JSON would print -0 as 0. Projecting (3, 4) on a zero vector divides 0 by 0 and
// gives NaN, while normalizing a zero vector gives zero back. Swapped clamp bounds give the same
// answer as ordered ones. The fround cases work because the product of two floats is exact in a
// double, so rounding it once equals the single-precision product.
TEST_F(GeometryFunctionsTest, PointFunctionsComputeInSinglePrecision) {
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"JSON.stringify(lk.pAdd({x: 1, y: 2}, {x: 3, y: 4}))", "{\"x\":4,\"y\":6}"},
        {"JSON.stringify(lk.pSub({x: 1, y: 2}, {x: 3, y: 5}))", "{\"x\":-2,\"y\":-3}"},
        {"JSON.stringify(lk.pNeg({x: 1, y: -2}))", "{\"x\":-1,\"y\":2}"},
        {"JSON.stringify(lk.pMidpoint({x: 1, y: 2}, {x: 4, y: 8}))", "{\"x\":2.5,\"y\":5}"},
        {"lk.pDot({x: 1, y: 2}, {x: 3, y: 4})", "11"},
        {"lk.pCross({x: 1, y: 0}, {x: 0, y: 1})", "1"},
        {"(p = lk.pPerp({x: 1, y: 0}), Object.is(p.x, -0) + ',' + p.y)", "true,1"},
        {"JSON.stringify(lk.pRPerp({x: 1, y: 2}))", "{\"x\":2,\"y\":-1}"},
        {"(p = lk.pProject({x: 3, y: 4}, {x: 0, y: 0}), isNaN(p.x) && isNaN(p.y))", "true"},
        {"JSON.stringify(lk.pProject({x: 2, y: 2}, {x: 1, y: 0}))", "{\"x\":2,\"y\":0}"},
        {"JSON.stringify(lk.pRotate({x: 1, y: 2}, {x: 0, y: 1}))", "{\"x\":-2,\"y\":1}"},
        {"JSON.stringify(lk.pNormalize({x: 0, y: 0}))", "{\"x\":0,\"y\":0}"},
        {"(p = lk.pNormalize({x: 3, y: 4}), p.x === Math.fround(0.6) && p.y === Math.fround(0.8))", "true"},
        {"lk.pLengthSQ({x: 3, y: 4}) + ',' + lk.pLength({x: 3, y: 4})", "25,5"},
        {"lk.pDistanceSQ({x: 1, y: 1}, {x: 4, y: 5}) + ',' + lk.pDistance({x: 1, y: 1}, {x: 4, y: 5})",
         "25,5"},
        {"JSON.stringify(lk.pClamp({x: 5, y: -5}, {x: 0, y: 0}, {x: 2, y: 2}))", "{\"x\":2,\"y\":0}"},
        {"JSON.stringify(lk.pClamp({x: 5, y: -5}, {x: 2, y: 2}, {x: 0, y: 0}))", "{\"x\":2,\"y\":0}"},
        {"JSON.stringify(lk.pClamp({x: 1, y: 1}, {x: 0, y: 0}, {x: 2, y: 2}))", "{\"x\":1,\"y\":1}"},
        // Single precision, not the script's doubles.
        {"lk.pMult({x: 0.1, y: 1}, 3).x === Math.fround(Math.fround(0.1) * 3)", "true"},
        {"lk.pDot({x: 0.1, y: 0}, {x: 0.1, y: 0}) === Math.fround(Math.fround(0.1) * Math.fround(0.1))",
         "true"},
        // NaN passes the point reading.
        {"isNaN(lk.pAdd({x: NaN, y: 1}, {x: 1, y: 1}).x)", "true"},
    };
    for (const auto& c : cases) {
        // The expression is added to the failure text because the table rows share this one line.
        // `p` is assigned without `var`, so it is a global that later rows overwrite.
        EXPECT_EQ(evalToString(c.expression), c.expected) << c.expression;
    }
}

// Two families of failure. A wrong count throws a text with the numbers and logs nothing; a wrong
// type also logs the native function's name, such as js_lark_ccpAdd for lk.pAdd. A matrix of the
// wrong size throws its own text, for example "array length error: 3, was expecting 16", while the
// log still says that the arguments failed. NaN is refused by pNormalize although pAdd lets it
// through.
TEST_F(GeometryFunctionsTest, WrongCountsAndTypesFailWithTheirTexts) {
    const struct {
        const char* statement;
        const char* message;
        const char* loggedFunction;  // null: no log line
    } cases[] = {
        {"lk.pAdd({x: 1, y: 2})", "wrong number of arguments: 1, was expecting 2", nullptr},
        {"lk.pAdd({x: 1, y: 2}, {x: 1, y: 2}, {x: 1, y: 2})", "wrong number of arguments: 3, was expecting 2",
         nullptr},
        {"lk.pClamp({x: 1, y: 2}, {x: 1, y: 2})", "wrong number of arguments: 2, was expecting 3", nullptr},
        {"lk.math.mat4TransformPoint(lk.math.mat4CreateTranslation({x: 1, y: 2, z: 3}))",
         "wrong number of arguments: 1, was expecting 2", nullptr},
        {"lk.math.mat4TransformVector()", "wrong number of arguments: 0, was expecting 2", nullptr},
        {"lk.math.quatMultiply({x: 0, y: 0, z: 0, w: 1})", "wrong number of arguments: 1, was expecting 2",
         nullptr},
        {"lk.pNormalize({x: NaN, y: 1})", "Error processing arguments", "js_lark_ccpNormalize"},
        {"lk.pAdd('a point', {x: 1, y: 2})", "Error processing arguments", "js_lark_ccpAdd"},
        {"lk.pClamp({x: 1, y: 2}, {x: 1, y: 2}, null)", "Error processing arguments", "js_lark_ccpClamp"},
        {"lk.glEnableVertexAttribs(NaN)", "Error processing arguments", "js_lark_ccGLEnableVertexAttribs"},
        {"lk.math.obbIntersectsObb(5, 6)", "Error processing arguments", "js_lark_ccobbIntersects"},
        {"lk.math.rayIntersectsObb({origin: 1}, {})", "Error processing arguments",
         "js_lark_ccrayIntersectsObb"},
        {"lk.math.quatMultiply({x: 0}, 'q')", "Error processing arguments", "js_lark_ccquatMultiply"},
        // A number is never read as a matrix, and a matrix has exactly 16 numbers.
        {"lk.math.mat4GetInversed(123456)", "Error processing arguments", "js_lark_ccmat4GetInversed"},
        {"lk.math.mat4Multiply([1, 2, 3], [])", "array length error: 3, was expecting 16",
         "js_lark_ccmat4Multiply"},
        {"lk.math.mat4TransformPoint(new Array(17).fill(0), {x: 0, y: 0, z: 0})",
         "array length error: 17, was expecting 16", "js_lark_ccmat4TransformPoint"},
        {"var m = new Array(16).fill(0); m[3] = 'x'; lk.math.mat4GetInversed(m)",
         "not supported type in matrix", "js_lark_ccmat4GetInversed"},
    };
    for (const auto& c : cases) {
        // Without this, a line logged by an earlier row could satisfy the search below, or break
        // the rows that expect no line.
        _log.clear();
        EXPECT_EQ(errorOf(c.statement), c.message) << c.statement;
        if (c.loggedFunction != nullptr) {
            EXPECT_TRUE(_log.contains(std::string("Function: ") + c.loggedFunction)) << c.statement;
            EXPECT_TRUE(_log.contains("Error processing arguments")) << c.statement;
        } else {
            // Count failures must leave no error line at all, so the search is for the general
            // prefix and not for a function name.
            EXPECT_FALSE(_log.contains("jsb: ERROR")) << c.statement;
        }
    }
    // Extra arguments are ignored where a minimum is accepted.
    EXPECT_EQ(
        evalToString("JSON.stringify(lk.math.mat4TransformPoint("
                     "lk.math.mat4CreateTranslation({x: 1, y: 2, z: 3}), {x: 0, y: 0, z: 0}, 'extra'))"),
        "{\"x\":1,\"y\":2,\"z\":3}");
}

// Checks the matrix functions first on numbers easy to follow by hand, then against the engine's
// own operators on the same operands, so that the expected values need not be written out.
TEST_F(GeometryFunctionsTest, MatricesAgreeWithTheEngineBothWays) {
    // The three calls differ in how they treat translation (1, 2, 3). A point is moved, so the
    // origin becomes (1, 2, 3); mat4MultiplyVec3 leaves it out, so zero stays zero; the four-part
    // vector takes it times w, so (1, 1, 1, 1) becomes (2, 3, 4, 1).
    EXPECT_EQ(evalToString("(t = lk.math.mat4CreateTranslation({x: 1, y: 2, z: 3}),"
                           "JSON.stringify(lk.math.mat4TransformPoint(t, {x: 0, y: 0, z: 0})) + ' ' +"
                           "JSON.stringify(lk.math.mat4MultiplyVec3(t, {x: 0, y: 0, z: 0})) + ' ' +"
                           "JSON.stringify(lk.math.mat4TransformVector(t, {x: 1, y: 1, z: 1, w: 1})))"),
              "{\"x\":1,\"y\":2,\"z\":3} {\"x\":0,\"y\":0,\"z\":0} {\"x\":2,\"y\":3,\"z\":4,\"w\":1}");

    // Native values into script, script results back to native.
    Mat4 rotation;
    // A unit quaternion holds the sine and cosine of half the angle, so 0.4 here is a turn of 0.8
    // radians about z.
    Mat4::createRotation(Quaternion(0.0f, 0.0f, std::sin(0.4f), std::cos(0.4f)), &rotation);
    Mat4 translation;
    Mat4::createTranslation(Vec3(5.0f, -2.0f, 0.5f), &translation);
    setMatrix("r", rotation);
    setMatrix("t", translation);
    // The order of the operands matters: a rotation followed by a translation differs from the
    // reverse, so swapped arguments in the binding would show here.
    EXPECT_EQ(matrixOf("lk.math.mat4Multiply(t, r)"), translation * rotation);
    EXPECT_EQ(matrixOf("lk.math.mat4GetInversed(lk.math.mat4Multiply(t, r))"),
              (translation * rotation).getInversed());
    // Math.sin(0.4) is a double and is narrowed when the quaternion is read, so this expects it to
    // end on the same float as std::sin(0.4f).
    EXPECT_EQ(matrixOf("lk.math.mat4CreateRotation({x: 0, y: 0, z: Math.sin(0.4), w: Math.cos(0.4)})"),
              rotation);

    // A singular matrix comes back unchanged.
    Mat4 singular = Mat4::ZERO;
    // One entry is set so that the result can be told from a zeroed matrix as well as from
    // identity. The other rows are zero, which keeps the determinant at 0.
    singular.m[0] = 2.0f;
    setMatrix("s", singular);
    EXPECT_EQ(matrixOf("lk.math.mat4GetInversed(s)"), singular);

    Quaternion product;
    Quaternion::multiply(Quaternion(0.1f, 0.2f, 0.3f, 0.9f), Quaternion(-0.5f, 0.5f, 0.1f, 0.7f), &product);
    // `q` is declared at the top level, which makes it a global that the separate evaluation below
    // can read.
    ASSERT_TRUE(
        eval("var q = lk.math.quatMultiply({x: 0.1, y: 0.2, z: 0.3, w: 0.9},"
             "{x: -0.5, y: 0.5, z: 0.1, w: 0.7});"));
    JS::RootedObject globalObject(cx(), global());
    JSAutoRealm realm(cx(), globalObject);
    JS::RootedValue q(cx());
    ASSERT_TRUE(ScriptingCore::getInstance()->evaluateScript("q", &q, cx(), globalObject));
    Quaternion read;
    ASSERT_TRUE(jsval_to_quaternion(cx(), q, &read));
    // Compared with EXPECT_EQ and not with a tolerance: the script call has to give the very
    // floats that the native multiplication gives.
    EXPECT_EQ(read.x, product.x);
    EXPECT_EQ(read.y, product.y);
    EXPECT_EQ(read.z, product.z);
    EXPECT_EQ(read.w, product.w);
}

// One box, centred on the origin and reaching 1, 2 and 3 along x, y and z, serves the corner, box
// and ray checks.
TEST_F(GeometryFunctionsTest, BoxesAndRays) {
    // The box is described twice over, by axes with extents and by the scaled axes: extentY (0, 2,
    // 0) is yAxis times 2.
    const char* box =
        "{center: {x: 0, y: 0, z: 0}, xAxis: {x: 1, y: 0, z: 0}, yAxis: {x: 0, y: 1, z: 0},"
        "zAxis: {x: 0, y: 0, z: 1}, extents: {x: 1, y: 2, z: 3}, extentX: {x: 1, y: 0, z: 0},"
        "extentY: {x: 0, y: 2, z: 0}, extentZ: {x: 0, y: 0, z: 3}}";
    eval(std::string("var box = ") + box + ";");
    JS::RootedObject globalObject(cx(), global());
    {
        JSAutoRealm realm(cx(), globalObject);
        JS::RootedValue boxValue(cx());
        ASSERT_TRUE(ScriptingCore::getInstance()->evaluateScript("box", &boxValue, cx(), globalObject));
        OBB native;
        ASSERT_TRUE(jsval_to_obb(cx(), boxValue, &native));
        Vec3 corners[8];
        native.getCorners(corners);
        std::string expected;
        // The corners are whole numbers such as -1, 2 and 3, so the cast to int loses nothing and
        // prints them as script does; std::to_string on a float would add decimals. Joining them
        // in sequence also checks their order.
        for (const Vec3& c : corners) {
            expected += std::to_string(int(c.x)) + "," + std::to_string(int(c.y)) + "," +
                        std::to_string(int(c.z)) + ";";
        }
        EXPECT_EQ(evalToString("lk.math.obbGetCorners(box).map(function (c) {"
                               " return c.x + ',' + c.y + ',' + c.z + ';'; }).join('')"),
                  expected);
    }
    EXPECT_EQ(evalToString("lk.math.obbGetCorners(box).length"), "8");
    // `far` is a deep copy made through JSON, so moving its centre leaves `box` alone. It covers x
    // from 9 to 11 and `box` from -1 to 1, so they are apart.
    EXPECT_EQ(evalToString("(far = JSON.parse(JSON.stringify(box)), far.center = {x: 10, y: 0, z: 0},"
                           "lk.math.obbIntersectsObb(box, box) + ',' + lk.math.obbIntersectsObb(box, far))"),
              "true,false");
    // Both rays start at x = -5. The first runs towards the box and meets it at x = -1; the second
    // lies on the same line but points away, so the answer depends on the direction.
    EXPECT_EQ(
        evalToString("lk.math.rayIntersectsObb({origin: {x: -5, y: 0, z: 0}, direction: {x: 1, y: 0, z: 0}},"
                     " box) + ',' + lk.math.rayIntersectsObb({origin: {x: -5, y: 0, z: 0},"
                     " direction: {x: -1, y: 0, z: 0}}, box)"),
        "true,false");
}

// Reading an argument can run script, and script can collect. These calls give right results only
// if the values still in use during the conversion stay valid while objects are freed or moved.
TEST_F(GeometryFunctionsTest, ArgumentsWhoseGettersCollect) {
    // Equal minimum and maximum keep the nursery at 256 KB, so the allocations in churn() soon
    // fill it and cause minor collections as well.
    JS_SetGCParameter(cx(), JSGC_MIN_NURSERY_BYTES, 256 * 1024);
    JS_SetGCParameter(cx(), JSGC_MAX_NURSERY_BYTES, 256 * 1024);
    // slow() wraps a value so that reading one coordinate first runs churn(). A collection
    // therefore falls between the reading of x and of y, not just before the call.
    ASSERT_TRUE(
        eval("function churn() { var a = []; for (var i = 0; i < 5000; ++i) a.push({s: 'v' + i}); forceGC();"
             " return a.length; }"
             "function slow(v) { return {get x() { churn(); return v.x; }, get y() { churn(); return v.y; },"
             " get z() { churn(); return v.z; }, get w() { churn(); return v.w; }}; }"));
    EXPECT_EQ(evalToString("JSON.stringify(lk.pAdd(slow({x: 1, y: 2}), slow({x: 3, y: 4})))"),
              "{\"x\":4,\"y\":6}");
    // Element 12 holds the x translation. Its getter returns 7 in place of 1, so (1, 1, 1) becomes
    // (8, 3, 4), which also proves that the getter ran.
    EXPECT_EQ(evalToString("(m = lk.math.mat4CreateTranslation({x: 1, y: 2, z: 3}),"
                           " Object.defineProperty(m, 12, {get: function () { churn(); return 7; }}),"
                           " JSON.stringify(lk.math.mat4TransformPoint(m, slow({x: 1, y: 1, z: 1}))))"),
              "{\"x\":8,\"y\":3,\"z\":4}");
    // The first quaternion is the identity, so the product must equal the second one.
    EXPECT_EQ(evalToString("JSON.stringify(lk.math.quatMultiply(slow({x: 0, y: 0, z: 0, w: 1}),"
                           " slow({x: 0, y: 0, z: 1, w: 0})))"),
              "{\"x\":0,\"y\":0,\"z\":1,\"w\":0}");
}

// The declared length is separate from the count a function accepts: pAdd declares 1 and takes
// exactly 2, mat4TransformPoint declares 3 and accepts 2. Scripts can see these numbers, so they
// are pinned here.
TEST_F(GeometryFunctionsTest, InstalledReadOnlyWithTheirDeclaredLengths) {
    EXPECT_EQ(
        evalToString("[lk.pAdd.length, lk.pSub.length, lk.pClamp.length, lk.glEnableVertexAttribs.length,"
                     " lk.math.mat4TransformPoint.length, lk.math.mat4Multiply.length,"
                     " lk.math.obbGetCorners.length].join(',')"),
        "1,0,2,1,3,2,1");
    // In sloppy mode, assigning to a read-only property is ignored without an error, so the test
    // compares the function before and after.
    EXPECT_EQ(evalToString("(before = lk.pAdd, lk.pAdd = 5, lk.pAdd === before)"), "true");
    EXPECT_EQ(evalToString("Object.keys(lk).indexOf('pAdd') + ',' + Object.keys(lk.math).length"), "-1,0");
}

// Needs a real GL context, since the result is read back from GL itself and not from the cache.
TEST_F(GeometryFunctionsTest, EnablesVertexAttributeArraysThroughTheStateCache) {
    HeadlessGLContext* context = SharedGLContext::get();
    if (context == nullptr) {
        GTEST_SKIP() << SharedGLContext::reason();
    }
    ASSERT_TRUE(context->makeCurrent());
    // The context is shared with the tests before: start from GL's own
    // defaults, which is what the cache assumes once invalidated.
    for (GLuint i = 0; i < 3; ++i) {
        glDisableVertexAttribArray(i);
    }
    // Has to follow the calls above: they change GL directly, so until the cache is invalidated it
    // may remember other arrays as enabled.
    GLStateCache::invalidateStateCache();
    // The argument is a bit mask: 5 is binary 101, which enables arrays 0 and 2 and leaves 1 off.
    EXPECT_EQ(evalToString("String(lk.glEnableVertexAttribs(5))"), "undefined");
    // Starts at -1, which is neither GL_TRUE nor GL_FALSE, so a query that writes nothing cannot
    // look like an answer.
    GLint enabled[3] = {-1, -1, -1};
    for (GLuint i = 0; i < 3; ++i) {
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[i]);
    }
    EXPECT_EQ(enabled[0], GL_TRUE);
    EXPECT_EQ(enabled[1], GL_FALSE);
    EXPECT_EQ(enabled[2], GL_TRUE);
    // Turns the arrays off through the cache, so that it and GL still agree for the tests that
    // share this context afterwards.
    lark::GLStateCache::enableVertexAttribs(0);
}

}  // namespace
}  // namespace test
}  // namespace lark
