// Raw column-major 4x4 float array routines behind Mat4 and Vec3.
//
// Every product accumulates term by term with fused multiply-add (one
// rounding per step), starting from column 0 times the first factor, so the
// results are the same bit for bit on every processor. Where the processor
// has an FMA unit, whole columns are processed at once.
#pragma once

#include "lark/base/math/FloatBits.h"

namespace lark {

class MathUtil {
public:
    // dst = m * scalar (16 elements); dst may alias m.
    static void multiplyMatrix(const float* m, float scalar, float* dst);

    // dst = m1 * m2; dst may alias either input.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);

    // Whether m only turns, scales, skews and moves in the xy plane (and
    // moves along z): rows and columns 2 and 3 are those of the identity,
    // but for the translation. Inline: the visit asks twice per node, so
    // the nine exact compares are made on the bits.
    static bool isAffine2D(const float* m) {
        using float_bits::of;
        return float_bits::isOne(m[10]) && float_bits::isOne(m[15]) &&
               float_bits::allZero(of(m[2]) | of(m[3]) | of(m[6]) | of(m[7]) | of(m[8]) | of(m[9]) |
                                   of(m[11]));
    }

    // dst = m1 * m2 for two matrices isAffine2D accepts, with only the
    // terms that are not zero: the same bits as multiplyMatrix for finite
    // entries (zeros may differ in sign). dst may alias either input.
    static void multiplyAffine2D(const float* m1, const float* m2, float* dst);

    // dst = transpose(m); dst may alias m.
    static void transposeMatrix(const float* m, float* dst);

    // The x, y, z of m * (x, y, z, w) into dst[0..2].
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);

    // The x, y, z of m * (p[0], p[1], p[2], 1) into dst[0..2]; dst may
    // alias p. The point transform of Mat4, kept to one call.
    static void transformPoint3(const float* m, const float* p, float* dst);

    // m * v (four floats) into dst[0..3]; dst may alias v.
    static void transformVec4(const float* m, const float* v, float* dst);

    // dst = v1 x v2 (three floats each); dst may alias either input.
    static void crossVec3(const float* v1, const float* v2, float* dst);
};

}  // namespace lark
