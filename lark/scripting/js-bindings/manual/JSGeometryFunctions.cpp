/*
 * Gives scripts 2D point helpers on the lk object and box, ray, matrix and quaternion helpers on
 * lk.math, driven by a single table. Each row of kFunctions names a function, its argument kinds
 * and the code that computes its result. A script call enters through a native stamped out for
 * that row, which has the argument count checked, the arguments converted into an Operands record,
 * the computation run and the result returned. Natives and rows are matched by index alone.
 * Registration creates lk before math and installs the rows belonging to each.
 */
#include "lark/scripting/js-bindings/manual/JSGeometryFunctions.h"

#include <js/Array.h>
#include <js/Conversions.h>

#include <array>
#include <cmath>
#include <utility>

#include "lark/renderer/GLStateCache.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

using lark::Mat4;
using lark::OBB;
using lark::Quaternion;
using lark::Ray;
using lark::Vec2;
using lark::Vec3;
using lark::Vec4;

// How an argument is read.
enum class Operand {
    kPoint,   // {x, y}; NaN passes
    kVec2,    // {x, y}; NaN fails
    kNumber,  // any number
    kFlags,   // unsigned 32-bit
    kVec3,
    kVec4,
    kQuaternion,
    kMatrix,  // exactly 16 numbers
    kBox,
    kRay,
};

// The converted arguments, by kind in argument order.
struct Operands {
    // Slots are filled from index 0 per kind, and kVec2 shares this array with kPoint. Three is
    // what pClamp needs. convertOperands does not check bounds, so a row with more operands of one
    // kind than there are slots needs a larger array here.
    Vec2 point[3];
    // There is one slot for a number, as for flags, vec3, vec4 and ray. A second operand of such a
    // kind in the same row would overwrite the first.
    float number = 0.0f;
    uint32_t flags = 0;
    Vec3 vec3;
    Vec4 vec4;
    Quaternion quaternion[2];
    Mat4 matrix[2];
    OBB box[2];
    Ray ray;
};

using Compute = bool (*)(JSContext* cx, const Operands& in, JS::MutableHandleValue out);

// Selects the object a row is installed on: lk itself or its math property.
enum class Owner { kLk, kMath };

// One row describes one script function completely, so adding a function means adding a row,
// provided its operands fit the slots in Operands.
struct GeometryFunction {
    Owner owner;
    const char* name;
    // Declared argument count (the function's length).
    unsigned length;
    // The name failures are logged under.
    const char* logName;
    // This is the number that is enforced, and it is independent of length, which is only what
    // scripts see: pAdd reports length 1 but requires 2 arguments. It also says how many entries
    // of operands are meaningful, so it cannot exceed 3.
    unsigned argumentCount;
    // The argument count is a minimum: extra arguments are ignored.
    bool acceptsMore;
    // A shorter list is padded with the zero enumerator, kPoint. The padding is never read because
    // conversion stops at argumentCount.
    std::array<Operand, 3> operands;
    // Runs only after all operands have converted. Returning false makes the call fail, and out is
    // then ignored.
    Compute compute;
};

// The conversion signals failure with a null value, and this turns it into the bool a Compute must
// return. The vec3 and matrix helpers follow the same convention.
bool point(JSContext* cx, const Vec2& p, JS::MutableHandleValue out) {
    out.set(point_to_jsval(cx, p));
    return !out.isNull();
}

// Cannot fail; the constant true lets a computation end by returning this call directly.
bool number(float n, JS::MutableHandleValue out) {
    out.setNumber(n);
    return true;
}

bool vec3(JSContext* cx, const Vec3& v, JS::MutableHandleValue out) {
    out.set(vec3_to_jsval(cx, v));
    return !out.isNull();
}

bool matrix(JSContext* cx, const Mat4& m, JS::MutableHandleValue out) {
    out.set(matrix_to_jsval(cx, m));
    return !out.isNull();
}

// The two bounds may come in either order: for c = 12, u = 10, v = 0 the range becomes 0 to 10 and
// the result is 10. A NaN c fails both comparisons and yields the upper bound.
float clampCoordinate(float c, float u, float v) {
    const float lo = u < v ? u : v;
    const float hi = u < v ? v : u;
    return c < lo ? lo : (c < hi ? c : hi);
}

bool obbCorners(JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
    // Fills a local array first and then converts the corners one by one, keeping the index order
    // getCorners produced.
    Vec3 corners[8];
    in.box[0].getCorners(corners);
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 8));
    if (array == nullptr) {
        return false;
    }
    // The array and the current corner are both rooted, since converting a corner or storing it
    // can allocate. If one fails, the array is abandoned and out stays unset.
    JS::RootedValue corner(cx);
    for (uint32_t i = 0; i < 8; ++i) {
        corner = vec3_to_jsval(cx, corners[i]);
        if (corner.isNull() || !JS_SetElement(cx, array, i, corner)) {
            return false;
        }
    }
    out.setObject(*array);
    return true;
}

constexpr Operand P = Operand::kPoint;
constexpr Operand M = Operand::kMatrix;

// In installation order.
const GeometryFunction kFunctions[] = {
    {Owner::kLk,
     "glEnableVertexAttribs",
     1,
     "js_lark_ccGLEnableVertexAttribs",
     1,
     false,
     {Operand::kFlags},
     [](JSContext*, const Operands& in, JS::MutableHandleValue out) {
         // This row is called for its effect on the GL state cache, not for a value, so the script
         // receives undefined.
         lark::GLStateCache::enableVertexAttribs(in.flags);
         out.setUndefined();
         return true;
     }},
    {Owner::kLk,
     "pAdd",
     1,
     "js_lark_ccpAdd",
     2,
     false,
     {P, P},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         return point(cx, Vec2(in.point[0].x + in.point[1].x, in.point[0].y + in.point[1].y), out);
     }},
    {Owner::kLk,
     "pDistanceSQ",
     1,
     "js_lark_ccpDistanceSQ",
     2,
     false,
     {P, P},
     [](JSContext*, const Operands& in, JS::MutableHandleValue out) {
         // Squaring removes the sign, so the argument order does not matter. For (0, 0) and (3, 4)
         // the result is 9 + 16 = 25; skipping the root makes this the cheaper choice for
         // comparing distances.
         const float dx = in.point[0].x - in.point[1].x;
         const float dy = in.point[0].y - in.point[1].y;
         return number(dx * dx + dy * dy, out);
     }},
    {Owner::kLk,
     "pDistance",
     1,
     "js_lark_ccpDistance",
     2,
     false,
     {P, P},
     [](JSContext*, const Operands& in, JS::MutableHandleValue out) {
         const float dx = in.point[0].x - in.point[1].x;
         const float dy = in.point[0].y - in.point[1].y;
         // The root of what pDistanceSQ returns: 5 for (0, 0) and (3, 4).
         return number(std::sqrt(dx * dx + dy * dy), out);
     }},
    {Owner::kLk,
     "pSub",
     0,
     "js_lark_ccpSub",
     2,
     false,
     {P, P},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         return point(cx, Vec2(in.point[0].x - in.point[1].x, in.point[0].y - in.point[1].y), out);
     }},
    {Owner::kLk,
     "pNeg",
     0,
     "js_lark_ccpNeg",
     1,
     false,
     {P},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         return point(cx, Vec2(-in.point[0].x, -in.point[0].y), out);
     }},
    {Owner::kLk,
     "pMult",
     0,
     "js_lark_ccpMult",
     2,
     false,
     {P, Operand::kNumber},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // The factor was narrowed from double to float during conversion, so the product is
         // computed in single precision.
         return point(cx, Vec2(in.point[0].x * in.number, in.point[0].y * in.number), out);
     }},
    {Owner::kLk,
     "pMidpoint",
     0,
     "js_lark_ccpMidpoint",
     2,
     false,
     {P, P},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         return point(
             cx, Vec2((in.point[0].x + in.point[1].x) * 0.5f, (in.point[0].y + in.point[1].y) * 0.5f), out);
     }},
    {Owner::kLk,
     "pDot",
     0,
     "js_lark_ccpDot",
     2,
     false,
     {P, P},
     [](JSContext*, const Operands& in, JS::MutableHandleValue out) {
         // Zero for perpendicular vectors: (1, 0) and (0, 1) give 0.
         return number(in.point[0].x * in.point[1].x + in.point[0].y * in.point[1].y, out);
     }},
    {Owner::kLk,
     "pCross",
     0,
     "js_lark_ccpCross",
     2,
     false,
     {P, P},
     [](JSContext*, const Operands& in, JS::MutableHandleValue out) {
         // The z component of the 3D cross product. Its sign depends on the order: (1, 0) with (0,
         // 1) gives 1, and swapping them gives -1.
         return number(in.point[0].x * in.point[1].y - in.point[0].y * in.point[1].x, out);
     }},
    {Owner::kLk,
     "pPerp",
     0,
     "js_lark_ccpPerp",
     1,
     false,
     {P},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // A quarter turn that takes (1, 0) to (0, 1), counterclockwise when y points up.
         return point(cx, Vec2(-in.point[0].y, in.point[0].x), out);
     }},
    {Owner::kLk,
     "pRPerp",
     0,
     "js_lark_ccpRPerp",
     1,
     false,
     {P},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // The opposite quarter turn to pPerp: (1, 0) goes to (0, -1).
         return point(cx, Vec2(in.point[0].y, -in.point[0].x), out);
     }},
    {Owner::kLk,
     "pProject",
     0,
     "js_lark_ccpProject",
     2,
     false,
     {P, P},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // Projects a onto the line through b by scaling b with dot(a, b) / dot(b, b). For a = (3,
         // 4) and b = (2, 0) the scale is 6 / 4 = 1.5 and the result (3, 0). The length of b
         // cancels out, but b must not be zero for the result to be finite.
         const Vec2& a = in.point[0];
         const Vec2& b = in.point[1];
         const float scale = (a.x * b.x + a.y * b.y) / (b.x * b.x + b.y * b.y);
         return point(cx, Vec2(b.x * scale, b.y * scale), out);
     }},
    {Owner::kLk,
     "pRotate",
     0,
     "js_lark_ccpRotate",
     2,
     false,
     {P, P},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // Multiplies the points as complex numbers, which adds their angles and multiplies their
         // lengths. (0, 1) with (0, 1) gives (-1, 0), two quarter turns. The length of a is kept
         // only when b has length 1.
         const Vec2& a = in.point[0];
         const Vec2& b = in.point[1];
         return point(cx, Vec2(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x), out);
     }},
    {Owner::kLk,
     "pNormalize",
     0,
     "js_lark_ccpNormalize",
     1,
     false,
     {Operand::kVec2},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // Its operand is kVec2, so a NaN coordinate is refused during conversion, unlike in the
         // kPoint rows. The value still lands in point[0].
         return point(cx, in.point[0].getNormalized(), out);
     }},
    {Owner::kLk,
     "pClamp",
     2,
     "js_lark_ccpClamp",
     3,
     false,
     {P, P, P},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // Each axis is clamped separately and tolerates swapped bounds, so the second and third
         // arguments can be any two opposite corners. (5, -2) with corners (10, 10) and (0, 0)
         // gives (5, 0).
         const Vec2& p = in.point[0];
         return point(cx,
                      Vec2(clampCoordinate(p.x, in.point[1].x, in.point[2].x),
                           clampCoordinate(p.y, in.point[1].y, in.point[2].y)),
                      out);
     }},
    {Owner::kLk,
     "pLengthSQ",
     1,
     "js_lark_ccpLengthSQ",
     1,
     false,
     {P},
     [](JSContext*, const Operands& in, JS::MutableHandleValue out) {
         return number(in.point[0].x * in.point[0].x + in.point[0].y * in.point[0].y, out);
     }},
    {Owner::kLk,
     "pLength",
     1,
     "js_lark_ccpLength",
     1,
     false,
     {P},
     [](JSContext*, const Operands& in, JS::MutableHandleValue out) {
         // The root of pLengthSQ's sum, so (3, 4) gives 5.
         return number(std::sqrt(in.point[0].x * in.point[0].x + in.point[0].y * in.point[0].y), out);
     }},
    {Owner::kMath, "obbGetCorners", 1, "js_lark_ccobbGetCorners", 1, false, {Operand::kBox}, obbCorners},
    {Owner::kMath,
     "obbIntersectsObb",
     1,
     "js_lark_ccobbIntersects",
     2,
     false,
     {Operand::kBox, Operand::kBox},
     [](JSContext*, const Operands& in, JS::MutableHandleValue out) {
         // Boxes take their slots in argument order, so the first argument is the one whose
         // intersects is called.
         out.setBoolean(in.box[0].intersects(in.box[1]));
         return true;
     }},
    {Owner::kMath,
     "rayIntersectsObb",
     1,
     "js_lark_ccrayIntersectsObb",
     2,
     false,
     {Operand::kRay, Operand::kBox},
     [](JSContext*, const Operands& in, JS::MutableHandleValue out) {
         // The box is the second argument but sits in box[0], because slots are counted per kind
         // and not per argument position.
         out.setBoolean(in.ray.intersects(in.box[0]));
         return true;
     }},
    {Owner::kMath,
     "mat4CreateTranslation",
     1,
     "js_lark_ccmat4CreateTranslation",
     1,
     false,
     {Operand::kVec3},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // The Mat4 factory functions write through a pointer, so the result needs a local before
         // it can be converted.
         Mat4 m;
         Mat4::createTranslation(in.vec3, &m);
         return matrix(cx, m, out);
     }},
    {Owner::kMath,
     "mat4CreateRotation",
     1,
     "js_lark_ccmat4CreateRotation",
     1,
     false,
     {Operand::kQuaternion},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         Mat4 m;
         Mat4::createRotation(in.quaternion[0], &m);
         return matrix(cx, m, out);
     }},
    {Owner::kMath,
     "mat4Multiply",
     2,
     "js_lark_ccmat4Multiply",
     2,
     false,
     {M, M},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // The factors are passed on in argument order. Matrix multiplication is not commutative,
         // so swapping them would change the result.
         Mat4 m;
         Mat4::multiply(in.matrix[0], in.matrix[1], &m);
         return matrix(cx, m, out);
     }},
    {Owner::kMath,
     "mat4MultiplyVec3",
     2,
     "js_lark_ccmat4MultiplyVec3",
     2,
     false,
     {M, Operand::kVec3},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // Takes the same operand kinds as mat4TransformPoint and differs from it only in the Mat4
         // method called and in demanding exactly two arguments.
         Vec3 v;
         in.matrix[0].transformVector(in.vec3, &v);
         return vec3(cx, v, out);
     }},
    {Owner::kMath,
     "mat4GetInversed",
     1,
     "js_lark_ccmat4GetInversed",
     1,
     false,
     {M},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         return matrix(cx, in.matrix[0].getInversed(), out);
     }},
    {Owner::kMath,
     "mat4TransformVector",
     3,
     "js_lark_ccmat4TransformVector",
     2,
     true,
     {M, Operand::kVec4},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // The row declares length 3 and accepts more than its two required arguments, so a call
         // with a third one still works; that argument is never converted.
         Vec4 v;
         in.matrix[0].transformVector(in.vec4, &v);
         out.set(vec4_to_jsval(cx, v));
         return !out.isNull();
     }},
    {Owner::kMath,
     "mat4TransformPoint",
     3,
     "js_lark_ccmat4TransformPoint",
     2,
     true,
     {M, Operand::kVec3},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         Vec3 v;
         in.matrix[0].transformPoint(in.vec3, &v);
         return vec3(cx, v, out);
     }},
    {Owner::kMath,
     "quatMultiply",
     2,
     "js_lark_ccquatMultiply",
     2,
     false,
     {Operand::kQuaternion, Operand::kQuaternion},
     [](JSContext* cx, const Operands& in, JS::MutableHandleValue out) {
         // The order of the factors is significant here too, as quaternion products do not
         // commute.
         Quaternion q;
         Quaternion::multiply(in.quaternion[0], in.quaternion[1], &q);
         out.set(quaternion_to_jsval(cx, q));
         return !out.isNull();
     }},
};

// Derived from the table, so the natives and the installation loop follow when a row is added or
// removed.
constexpr size_t kFunctionCount = sizeof(kFunctions) / sizeof(kFunctions[0]);

// Reads the arguments in order into their kinds' slots; stops at the first
// that does not convert (a later conversion must not run with that error
// pending).
bool convertOperands(JSContext* cx, const GeometryFunction& function, const JS::CallArgs& args,
                     Operands* in) {
    // One counter for each kind that can occur more than once. With {kMatrix, kVec3} the matrix
    // goes to matrix[0] and the vector to vec3, whatever their argument positions.
    unsigned points = 0;
    unsigned quaternions = 0;
    unsigned matrices = 0;
    unsigned boxes = 0;
    for (unsigned i = 0; i < function.argumentCount; ++i) {
        // Indexing is in range because callGeometryFunction has already made sure that at least
        // argumentCount arguments were passed.
        const JS::HandleValue v = args[i];
        double n = 0.0;
        // Starts as false so that an operand kind without a case in the switch makes the call fail
        // instead of leaving its slot silently at the default.
        bool ok = false;
        switch (function.operands[i]) {
            case Operand::kPoint:
                ok = jsval_to_point(cx, v, &in->point[points++]);
                break;
            case Operand::kVec2:
                ok = jsval_to_vec2(cx, v, &in->point[points++]);
                break;
            case Operand::kNumber:
                ok = jsb_to_number(cx, v, &n);
                // Stored before ok is examined, which does no harm: after a failed conversion the
                // computation never sees the operands.
                in->number = static_cast<float>(n);
                break;
            case Operand::kFlags:
                ok = jsval_to_unsigned32(cx, v, &in->flags);
                break;
            case Operand::kVec3:
                ok = jsval_to_vec3(cx, v, &in->vec3);
                break;
            case Operand::kVec4:
                ok = jsval_to_vec4(cx, v, &in->vec4);
                break;
            case Operand::kQuaternion:
                ok = jsval_to_quaternion(cx, v, &in->quaternion[quaternions++]);
                break;
            case Operand::kMatrix:
                ok = jsval_to_matrix(cx, v, &in->matrix[matrices++]);
                break;
            case Operand::kBox:
                ok = jsval_to_obb(cx, v, &in->box[boxes++]);
                break;
            case Operand::kRay:
                ok = jsval_to_ray(cx, v, &in->ray);
                break;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The common body of all the natives. The count check must come first, since conversion indexes
// the arguments without checking, and conversion must succeed before compute reads the slots.
bool callGeometryFunction(const GeometryFunction& function, JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const bool countFits =
        function.acceptsMore ? argc >= function.argumentCount : argc == function.argumentCount;
    if (!countFits) {
        return jsb_wrong_argument_count(cx, nullptr, argc, function.argumentCount);
    }
    Operands in;
    // The result is collected in its own root and not in args.rval(), which shares its storage
    // with the callee. The return slot is written only once everything has succeeded.
    JS::RootedValue result(cx);
    if (!convertOperands(cx, function, args, &in) || !function.compute(cx, in, &result)) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, function.logName, "Error processing arguments");
        return false;
    }
    args.rval().set(result);
    return true;
}

// A JSNative is a bare function pointer and cannot carry a row with it. Making the index a
// template argument gives each row its own function with the row built in.
template <size_t I>
bool geometryNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    return callGeometryFunction(kFunctions[I], cx, argc, vp);
}

// Expands the index sequence 0, 1, 2 and so on into one geometryNative instance per row, in table
// order.
template <size_t... I>
constexpr std::array<JSNative, sizeof...(I)> makeNatives(std::index_sequence<I...>) {
    return {&geometryNative<I>...};
}

// Entry i serves row i of kFunctions, and installFunctions relies on that when it pairs a name
// with its native.
const std::array<JSNative, kFunctionCount> kNatives = makeNatives(std::make_index_sequence<kFunctionCount>());

void installFunctions(JSContext* cx, JS::HandleObject owner, Owner which) {
    // A null owner means there is no object to install on, so the call does nothing and reports
    // nothing.
    if (owner == nullptr) {
        return;
    }
    for (size_t i = 0; i < kFunctionCount; ++i) {
        const GeometryFunction& function = kFunctions[i];
        // Walks the full table for each owner and skips the other's rows. The functions are
        // defined without JSPROP_ENUMERATE, so they do not show up when a script enumerates lk or
        // math.
        if (function.owner == which) {
            // Installed already (read-only) by an earlier registration: keep it.
            if (!JS_DefineFunction(cx, owner, function.name, kNatives[i], function.length,
                                   JSPROP_READONLY | JSPROP_PERMANENT)) {
                // A failed definition may leave an exception pending. Clearing it lets the loop go
                // on to the remaining rows with a clean context, so one failure does not stop the
                // others.
                JS_ClearPendingException(cx);
            }
        }
    }
}

}  // namespace

void jsb_install_point_functions(JSContext* cx, JS::HandleObject lk) {
    installFunctions(cx, lk, Owner::kLk);
}

void jsb_install_math_functions(JSContext* cx, JS::HandleObject math) {
    installFunctions(cx, math, Owner::kMath);
}

// The order matters: math is looked up or created as a property of lk, so lk has to exist first.
// Both objects stay rooted because creating properties and functions can trigger a collection.
void register_lark_js_geometry(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject lk(cx, jsb_get_or_create_property_object(cx, global, "lk"));
    jsb_install_point_functions(cx, lk);
    JS::RootedObject math(cx, jsb_get_or_create_property_object(cx, lk, "math"));
    jsb_install_math_functions(cx, math);
}
