/*
 * Checks rays against axis-aligned and oriented boxes, after testing how a ray is built and
 * transformed. Directions are normalised on construction, so a reported distance is a length in
 * world units. Both box tests share one contract: a hit from outside writes the distance to the
 * entry point, a start inside counts as a hit but leaves the distance alone, and a miss writes 0.
 * Each row runs with and without the distance argument, and both calls must agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lark/base/math/AABB.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/OBB.h"
#include "lark/base/math/Ray.h"
#include "tests/base/math/OrientedBoxes.h"
#include "tests/support/FloatSpecials.h"

namespace lark {
namespace {

using test::kInf;
using test::kNaN;
using test::makeBox;
// Written into the distance first, to see whether a test left it alone.
const float kUntouched = 123.0f;

// Centred on the origin with sides of length 2, so a ray from z = -5 along +z enters at z = -1,
// after a distance of 4.
const AABB kUnitBox(Vec3(-1, -1, -1), Vec3(1, 1, 1));

TEST(RayTest, Construction) {
    const Ray byDefault;
    EXPECT_EQ(byDefault.origin, Vec3(0, 0, 0));
    EXPECT_EQ(byDefault.direction, Vec3(0, 0, 1));

    const Ray scaled(Vec3(1, 2, 3), Vec3(0, 3, 4));
    EXPECT_EQ(scaled.origin, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(scaled.direction.y, 0.6f);
    EXPECT_FLOAT_EQ(scaled.direction.z, 0.8f);

    // A zero direction cannot be normalised and stays zero instead of turning into NaN.
    const Ray still(Vec3(1, 2, 3), Vec3(0, 0, 0));
    EXPECT_EQ(still.direction, Vec3(0, 0, 0));

    const Ray copy(scaled);
    EXPECT_EQ(copy.origin, scaled.origin);
    EXPECT_EQ(copy.direction, scaled.direction);
}

TEST(RayTest, TransformMovesTheOriginAndRenormalisesTheDirection) {
    // Scales by (2, 3, 4), then moves by (1, 2, 3). The origin (1, 1, 1) becomes (2+1, 3+2, 4+3) =
    // (3, 5, 7). The direction is scaled but not moved: its y and z, equal before, end up in the
    // ratio 3 to 4, which normalises to 0.6 and 0.8, and x stays 0.
    Mat4 matrix;
    matrix.m[0] = 2;
    matrix.m[5] = 3;
    matrix.m[10] = 4;
    matrix.m[12] = 1;
    matrix.m[13] = 2;
    matrix.m[14] = 3;

    Ray ray(Vec3(1, 1, 1), Vec3(0, 1, 1));
    ray.transform(matrix);
    EXPECT_EQ(ray.origin, Vec3(3, 5, 7));
    EXPECT_FLOAT_EQ(ray.direction.x, 0.0f);
    EXPECT_FLOAT_EQ(ray.direction.y, 0.6f);
    EXPECT_FLOAT_EQ(ray.direction.z, 0.8f);
}

TEST(RayTest, AgainstAxisAlignedBox) {
    struct Case {
        const char* name;
        Vec3 origin;
        Vec3 direction;
        AABB box;
        bool hit;
        float distance;  // kUntouched when the test must not write it
    };
    // The ray with direction (0, -2, 0) travels from y = 7 to y = 1, a distance of 6; an
    // unnormalised direction would give 3. The slanted ray reaches z = -1 at (0, 0, -1) after two
    // steps of (1, 0, 2), each sqrt(5) long. Starting on a face counts as a hit at 0 when the ray
    // heads in, and as a miss when it leaves.
    const Case cases[] = {
        {"from -z along +z", {0, 0, -5}, {0, 0, 1}, kUnitBox, true, 4},
        {"from -z along -z", {0, 0, -5}, {0, 0, -1}, kUnitBox, false, 0},
        {"from +x along -x", {5, 0.5f, 0}, {-1, 0, 0}, kUnitBox, true, 4},
        {"from +y along -y", {0, 7, 0}, {0, -2, 0}, kUnitBox, true, 6},
        {"origin inside", {0, 0, 0}, {1, 0, 0}, kUnitBox, true, kUntouched},
        {"origin on the min-z face", {0, 0, -1}, {0, 0, 1}, kUnitBox, true, 0},
        {"origin on the max-z face, leaving", {0, 0, 1}, {0, 0, 1}, kUnitBox, false, 0},
        {"grazing an edge", {1, 1, -5}, {0, 0, 1}, kUnitBox, true, 4},
        {"parallel beside the box", {0, 1.5f, -5}, {0, 0, 1}, kUnitBox, false, 0},
        {"slanted, enters through min-z", {-2, 0, -5}, {1, 0, 2}, kUnitBox, true, 2 * std::sqrt(5.0f)},
        {"flat box", {0, 0, -5}, {0, 0, 1}, AABB({-1, -1, 0}, {1, 1, 0}), true, 5},
        {"whole space",
         {3, 3, 3},
         {0, 0, 1},
         AABB({-kInf, -kInf, -kInf}, {kInf, kInf, kInf}),
         true,
         kUntouched},
        // Degenerate and hostile input: never NaN, never a hit on an empty box.
        {"default (empty) box", {0, 0, -5}, {0, 0, 1}, AABB(), false, 0},
        {"inverted on z only", {0, 0, -5}, {0, 0, 1}, AABB({-1, -1, 1}, {1, 1, -1}), false, 0},
        {"inverted on x only", {0, 0, -5}, {0, 0, 1}, AABB({1, -1, -1}, {-1, 1, 1}), false, 0},
        {"zero direction outside", {0, 0, -5}, {0, 0, 0}, kUnitBox, false, 0},
        {"zero direction inside", {0, 0, 0}, {0, 0, 0}, kUnitBox, true, kUntouched},
        {"NaN origin", {kNaN, 0, -5}, {0, 0, 1}, kUnitBox, false, 0},
        {"NaN direction", {0, 0, -5}, {0, kNaN, 1}, kUnitBox, false, 0},
        {"origin at -infinity", {0, 0, -kInf}, {0, 0, 1}, kUnitBox, false, 0},
        {"NaN box", {0, 0, -5}, {0, 0, 1}, AABB({kNaN, -1, -1}, {1, 1, 1}), false, 0},
    };
    for (const Case& c : cases) {
        const Ray ray(c.origin, c.direction);
        // Reset for each row so that a value left from the previous one cannot pass. As 0 can mean
        // a miss or a hit right at the origin, callers must look at the returned bool first.
        float distance = kUntouched;
        EXPECT_EQ(ray.intersects(c.box, &distance), c.hit) << c.name;
        EXPECT_FLOAT_EQ(distance, c.distance) << c.name;
        EXPECT_EQ(ray.intersects(c.box), c.hit) << c.name << " (no distance)";
    }
}

TEST(RayTest, AgainstOrientedBox) {
    const float r = std::sqrt(0.5f);
    // Centred at (10, 0, 0), turned a quarter about z: its x axis points
    // along world +y, so it spans x 9..11 and y -2..2.
    const OBB quarterTurned = makeBox({10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {2, 1, 1});
    // Its axes match the world axes, so the results must equal those of the same rays against
    // kUnitBox.
    const OBB unit = makeBox({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1});
    // Turned 45 degrees about z: its corners on the x axis lie at +-sqrt(2).
    const OBB diamond = makeBox({0, 0, 0}, {r, r, 0}, {-r, r, 0}, {0, 0, 1}, {1, 1, 1});

    struct Case {
        const char* name;
        Vec3 origin;
        Vec3 direction;
        OBB box;
        bool hit;
        float distance;
    };
    // The point (1.3, 1.3) lies within the diamond's x and y range of about +-1.414, but its
    // projection on the axis (r, r, 0) is about 1.84, more than the half-length 1, so only a test
    // in the box's own frame misses. The quarter-turned box is entered at y = -2 from y = -5,
    // distance 3, and at x = 9 from x = 5, distance 4. Boxes without three usable axes, or with a
    // negative half-length, count as misses.
    const Case cases[] = {
        {"unit box from -z", {0, 0, -5}, {0, 0, 1}, unit, true, 4},
        {"unit box, pointing away", {0, 0, -5}, {0, 0, -1}, unit, false, 0},
        {"turned box from -y", {10, -5, 0}, {0, 1, 0}, quarterTurned, true, 3},
        {"turned box from -x", {5, 0, 0}, {1, 0, 0}, quarterTurned, true, 4},
        {"turned box, passing beside", {5, 2.5f, 0}, {1, 0, 0}, quarterTurned, false, 0},
        {"diamond, from -z", {0, 0, -5}, {0, 0, 1}, diamond, true, 4},
        {"diamond, beyond its corner", {1.3f, 1.3f, -5}, {0, 0, 1}, diamond, false, 0},
        {"inside", {10, 0, 0}, {1, 0, 0}, quarterTurned, true, kUntouched},
        {"zero box", {0, 0, -5}, {0, 0, 1}, OBB(), false, 0},
        {"axes not spanning a frame",
         {0, 0, -5},
         {0, 0, 1},
         makeBox({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}),
         false,
         0},
        {"NaN axis",
         {0, 0, -5},
         {0, 0, 1},
         makeBox({0, 0, 0}, {kNaN, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}),
         false,
         0},
        {"negative extents",
         {0, 0, -5},
         {0, 0, 1},
         makeBox({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, -1}),
         false,
         0},
    };
    for (const Case& c : cases) {
        const Ray ray(c.origin, c.direction);
        float distance = kUntouched;
        EXPECT_EQ(ray.intersects(c.box, &distance), c.hit) << c.name;
        // The tolerance is absolute, to leave room for rounding with turned axes.
        EXPECT_NEAR(distance, c.distance, 1e-5f) << c.name;
        EXPECT_EQ(ray.intersects(c.box), c.hit) << c.name << " (no distance)";
    }
}

}  // namespace
}  // namespace lark
