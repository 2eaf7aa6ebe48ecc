/*
 * Checks the two ways a polygon record can hold its triangles: borrowing the caller's quad
 * vertices together with a shared index table, or owning arrays that were handed over or copied.
 * Small shapes with areas known by hand go in, and the signed area that comes out shows whether
 * indices and winding are right. Borrowed quads must outlive the record, so each test declares
 * them first.
 */
#include <gtest/gtest.h>

#include "lark/scene/PolygonInfo.h"

namespace lark {
namespace {

V3F_C4B_T2F vertexAt(float x, float y) {
    V3F_C4B_T2F vertex;
    vertex.vertices = Vec3(x, y, 0.0f);
    return vertex;
}

// A unit square as a quad: corners top-left, bottom-left, top-right,
// bottom-right.
V3F_C4B_T2F_Quad unitQuad(float left) {
    return {vertexAt(left, 1), vertexAt(left, 0), vertexAt(left + 1, 1), vertexAt(left + 1, 0)};
}

PolygonInfo ownedTriangle(bool clockwise) {
    // Both arrays come from new[] because the record takes them over. The legs of 4 and 2 give an
    // area of 4, and swapping the last two indices turns the winding round.
    auto* verts = new V3F_C4B_T2F[3]{vertexAt(0, 0), vertexAt(4, 0), vertexAt(0, 2)};
    auto* indices = clockwise ? new unsigned short[3]{0, 2, 1} : new unsigned short[3]{0, 1, 2};
    PolygonInfo info;
    info.setTriangles({verts, indices, 3, 3});
    return info;
}

TEST(PolygonInfoTest, StartsEmptyAndOwning) {
    PolygonInfo info;
    EXPECT_EQ(info.getVertCount(), 0u);
    EXPECT_EQ(info.getTrianglesCount(), 0u);
    EXPECT_TRUE(info.ownsVertices());
    EXPECT_TRUE(info.getRect().equals(Rect::ZERO));
    EXPECT_FLOAT_EQ(info.getArea(), 0.0f);
}

TEST(PolygonInfoTest, QuadsPointAtTheCallersVerticesAndTheSharedIndices) {
    V3F_C4B_T2F_Quad quads[3] = {unitQuad(0), unitQuad(2), unitQuad(4)};
    PolygonInfo info;
    info.setQuads(quads, 3);
    EXPECT_FALSE(info.ownsVertices());
    EXPECT_EQ(info.triangles.verts, &quads[0].tl);
    EXPECT_EQ(info.getVertCount(), 12u);
    EXPECT_EQ(info.getTrianglesCount(), 6u);
    // Each quad uses 4 vertices and 6 indices, so the third one starts at vertex 8 and index 12.
    const unsigned short expected[6] = {8, 9, 10, 11, 10, 9};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(info.triangles.indices[12 + i], expected[i]) << i;
    // tl-bl-tr and br-tr-bl wind counter-clockwise: three unit squares.
    EXPECT_FLOAT_EQ(info.getArea(), 3.0f);
}

TEST(PolygonInfoTest, RefusesQuadCountsOutsideTheIndexTable) {
    V3F_C4B_T2F_Quad quads[10] = {};
    PolygonInfo info;
    info.setQuad(quads);
    // The table reaches 9 quads. A refused count leaves the single quad set before, hence 4
    // vertices.
    for (int count : {0, -1, 10}) {
        info.setQuads(quads, count);
        EXPECT_EQ(info.getVertCount(), 4u) << count;
    }
    info.setQuads(quads, 9);
    EXPECT_EQ(info.getTrianglesCount(), 18u);
}

TEST(PolygonInfoTest, ClockwiseTrianglesHaveANegativeArea) {
    EXPECT_FLOAT_EQ(ownedTriangle(false).getArea(), 4.0f);
    EXPECT_FLOAT_EQ(ownedTriangle(true).getArea(), -4.0f);
}

TEST(PolygonInfoTest, ACopyOfAQuadBackedInfoOwnsItsOwnArrays) {
    V3F_C4B_T2F_Quad quad = unitQuad(0);
    PolygonInfo source;
    source.setQuad(&quad);
    source.setRect(Rect(1, 2, 3, 4));
    source.setFilename("hero.png");

    PolygonInfo copy;
    copy = source;
    EXPECT_TRUE(copy.ownsVertices());
    EXPECT_NE(copy.triangles.verts, source.triangles.verts);
    EXPECT_NE(copy.triangles.indices, source.triangles.indices);
    EXPECT_EQ(copy.getVertCount(), 4u);
    EXPECT_TRUE(copy.getRect().equals(Rect(1, 2, 3, 4)));
    EXPECT_EQ(copy.getFilename(), "hero.png");
    // Later changes to the quad no longer show in the copy.
    quad.tl.vertices.x = 50;
    EXPECT_FLOAT_EQ(copy.triangles.verts[0].vertices.x, 0.0f);
    EXPECT_FLOAT_EQ(copy.getArea(), 1.0f);
}

TEST(PolygonInfoTest, SelfAssignmentChangesNothing) {
    PolygonInfo info = ownedTriangle(false);
    const V3F_C4B_T2F* verts = info.triangles.verts;
    PolygonInfo& alias = info;
    // An assignment that freed its arrays before copying would read freed memory here.
    info = alias;
    EXPECT_EQ(info.triangles.verts, verts);
    EXPECT_FLOAT_EQ(info.getArea(), 4.0f);
}

}  // namespace
}  // namespace lark
