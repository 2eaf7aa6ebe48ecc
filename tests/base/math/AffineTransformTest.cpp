/*
 * Checks 2D affine transforms, held as the six fields a, b, c, d, tx and ty, by mapping known
 * points and rectangles and comparing with results worked out by hand. Several tests also carry a
 * transform into a 4x4 matrix and expect the same answer there, which holds the two
 * representations to one convention. A shared scale, shift and quarter turn feed the composition
 * and rectangle tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lark/base/math/AffineTransform.h"

namespace lark {
namespace {

// EXPECT_FLOAT_EQ allows four units in the last place and treats 0 and -0 as equal, so a field of
// -0 matches an expected 0.
void expectTransform(const AffineTransform& t, const AffineTransform& e) {
    EXPECT_FLOAT_EQ(t.a, e.a);
    EXPECT_FLOAT_EQ(t.b, e.b);
    EXPECT_FLOAT_EQ(t.c, e.c);
    EXPECT_FLOAT_EQ(t.d, e.d);
    EXPECT_FLOAT_EQ(t.tx, e.tx);
    EXPECT_FLOAT_EQ(t.ty, e.ty);
}

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

const AffineTransform kScale2 = makeAffineTransform(2, 0, 0, 2, 0, 0);
const AffineTransform kTranslate5 = makeAffineTransform(1, 0, 0, 1, 5, 0);
// Maps (x, y) to (-y, x), so (2, 1) lands on (-1, 2).
const AffineTransform kRotate90 = makeAffineTransform(0, 1, -1, 0, 0, 0);

TEST(AffineTransformTest, ApplyToPoint) {
    // The new x is a * x + c * y + tx and the new y is b * x + d * y + ty, which gives (12, 16).
    const Vec2 p = pointApplyAffineTransform(Vec2(1, 2), makeAffineTransform(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(p, Vec2(1 + 6 + 5, 2 + 8 + 6));

    // Evaluated in double: 2^24 * 1 + 1 * 1 - 2^24 keeps the 1 that float
    // arithmetic would round away.
    const Vec2 q =
        pointApplyAffineTransform(Vec2(1, 1), makeAffineTransform(16777216.0f, 0, 1, 1, -16777216.0f, 0));
    EXPECT_EQ(q.x, 1.0f);

    Mat4 m;
    affineTransformToMatrix(makeAffineTransform(1, 2, 3, 4, 5, 6), m.m);
    EXPECT_EQ(applyTransformToPoint(Vec2(1, 2), m), Vec2(12, 16));
}

TEST(AffineTransformTest, ConcatAppliesFirstThenSecond) {
    struct Case {
        const char* name;
        AffineTransform first;
        AffineTransform second;
        Vec2 mapped;
    };
    // From (1, 1), scaling gives (2, 2) and the shift then (7, 2); in the other order the shift
    // gives (6, 1) and scaling (12, 2).
    const Case cases[] = {
        {"scale, then translate", kScale2, kTranslate5, {7, 2}},
        {"translate, then scale", kTranslate5, kScale2, {12, 2}},
        {"identity", AffineTransform::IDENTITY, kTranslate5, {6, 1}},
    };
    for (const Case& c : cases) {
        const AffineTransform t = concatAffineTransforms(c.first, c.second);
        EXPECT_EQ(pointApplyAffineTransform(Vec2(1, 1), t), c.mapped) << c.name;
        // The same as applying one after the other.
        const Vec2 stepwise =
            pointApplyAffineTransform(pointApplyAffineTransform(Vec2(1, 1), c.first), c.second);
        EXPECT_EQ(stepwise, c.mapped) << c.name;
    }

    // The matrix product agrees with the affine one.
    Mat4 m1;
    Mat4 m2;
    affineTransformToMatrix(kScale2, m1.m);
    affineTransformToMatrix(kTranslate5, m2.m);
    AffineTransform fromMatrix;
    // The matrix product takes its operands the other way round: the transform applied first,
    // kScale2 in m1, stands on the right.
    matrixToAffineTransform(concatTransforms(m2, m1).m, &fromMatrix);
    expectTransform(fromMatrix, concatAffineTransforms(kScale2, kTranslate5));
}

TEST(AffineTransformTest, Invert) {
    expectTransform(invertAffineTransform(makeAffineTransform(2, 0, 0, 2, 4, 6)),
                    makeAffineTransform(0.5f, 0, 0, 0.5f, -2, -3));

    const AffineTransform t = makeAffineTransform(1, 2, 3, 5, 7, 11);
    // The determinant is 1 * 5 - 2 * 3 = -1, so an inverse exists; the shift fields get a wider
    // tolerance for rounding.
    const AffineTransform roundTrip = concatAffineTransforms(t, invertAffineTransform(t));
    EXPECT_NEAR(roundTrip.a, 1, 1e-5f);
    EXPECT_NEAR(roundTrip.b, 0, 1e-5f);
    EXPECT_NEAR(roundTrip.c, 0, 1e-5f);
    EXPECT_NEAR(roundTrip.d, 1, 1e-5f);
    EXPECT_NEAR(roundTrip.tx, 0, 1e-4f);
    EXPECT_NEAR(roundTrip.ty, 0, 1e-4f);

    // No determinant test: a singular transform yields non-finite fields.
    const AffineTransform zero = invertAffineTransform(makeAffineTransform(0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(std::isfinite(zero.a) && std::isfinite(zero.tx));
}

TEST(AffineTransformTest, MatrixRoundTrip) {
    const AffineTransform t = makeAffineTransform(1.5f, -2, 3.25f, 4, -5, 6.5f);
    Mat4 m;
    for (float& e : m.m) e = 99.0f;  // every element must be written
    affineTransformToMatrix(t, m.m);
    // a and b head the first column, c and d the second, tx and ty the last.
    const Mat4 expected(1.5f, -2, 0, 0, 3.25f, 4, 0, 0, 0, 0, 1, 0, -5, 6.5f, 0, 1);
    EXPECT_EQ(m, expected);

    AffineTransform back = makeAffineTransform(0, 0, 0, 0, 0, 0);
    matrixToAffineTransform(m.m, &back);
    EXPECT_EQ(back.a, t.a);
    EXPECT_EQ(back.b, t.b);
    EXPECT_EQ(back.c, t.c);
    EXPECT_EQ(back.d, t.d);
    EXPECT_EQ(back.tx, t.tx);
    EXPECT_EQ(back.ty, t.ty);
}

TEST(AffineTransformTest, BoundingBoxOfTransformedRect) {
    // The corners turn into (0, 0), (0, 2), (-1, 0) and (-1, 2), whose box starts at (-1, 0) and
    // measures 1 x 2.
    expectRect(applyAffineTransformToRect(Rect(0, 0, 2, 1), kRotate90), -1, 0, 1, 2);
    expectRect(applyAffineTransformToRect(Rect(1, 1, 2, 3), kScale2), 2, 2, 4, 6);
    // A negative size still gives an ordinary box.
    expectRect(applyAffineTransformToRect(Rect(2, 0, -2, 1), AffineTransform::IDENTITY), 0, 0, 2, 1);

    Mat4 m;
    affineTransformToMatrix(kRotate90, m.m);
    expectRect(applyTransformToRect(Rect(0, 0, 2, 1), m), -1, 0, 1, 2);
}

}  // namespace
}  // namespace lark
