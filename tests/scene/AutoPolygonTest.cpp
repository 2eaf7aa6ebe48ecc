/*
 * Checks how AutoPolygon turns an image into a triangle mesh, both end to end and one stage at a
 * time through trace, reduce, expand and triangulate. Many tests write a small PNG from a rule
 * that says which pixels are solid, then compare the mesh with an area or coordinates worked out
 * by hand. Image rows run downwards while mesh points have y up, so expected positions are flipped
 * between the two. Refusals show as empty results together with log text, which the fixture
 * captures for the length of each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lark/platform/Image.h"
#include "lark/scene/AutoPolygon.h"
#include "lark/scene/Director.h"
#include "tests/scene/MeshChecks.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::insideTriangles;

// Triangle corners of a mesh, three per triangle.
std::vector<Vec2> cornersOf(const PolygonInfo& info) {
    // Follows the indices, so a vertex shared by two triangles appears twice: a rectangle of 4
    // vertices and 2 triangles gives 6 corners. Entries 3k to 3k + 2 form triangle k, the layout
    // that insideTriangles and the winding check rely on.
    std::vector<Vec2> corners;
    for (int32_t i = 0; i < info.triangles.indexCount; ++i) {
        const Vec3& position = info.triangles.verts[info.triangles.indices[i]].vertices;
        corners.emplace_back(position.x, position.y);
    }
    return corners;
}

// Googletest builds a new fixture object for each test, so the directory and the captured log are
// not carried from one test to the next and file names such as l.png can be used again.
class AutoPolygonTest : public ::testing::Test {
protected:
    // An RGBA PNG of the size; the pixel (x, y) (y down) is opaque white when
    // solid says so, transparent black otherwise.
    std::string writeImage(const std::string& name, int width, int height,
                           const std::function<bool(int, int)>& solid) {
        std::vector<unsigned char> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char value = solid(x, y) ? 255 : 0;
                pixels.insert(pixels.end(), {value, value, value, value});
            }
        }
        Image* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), ssize_t(pixels.size()), width, height, 8));
        const std::string path = _dir.file(name);
        // The file has to keep its alpha channel, because AutoPolygon takes only RGBA8888 pixels.
        EXPECT_TRUE(image->saveToFile(path, false));
        image->release();
        return path;
    }

    // The file name is fixed, so a second call in the same test would overwrite the first image.
    std::string opaqueImage(int width, int height) {
        return writeImage("opaque.png", width, height, [](int, int) { return true; });
    }

    // Every vertex inside (0, 0)-(width, height) in points, every texture
    // coordinate within 0..1, and the triangles wound counter-clockwise.
    static void expectInside(const PolygonInfo& info, float width, float height) {
        // An empty mesh passes both loops without a single check, so tests that expect a mesh also
        // assert its triangle count or its area.
        for (int32_t i = 0; i < info.triangles.vertCount; ++i) {
            const V3F_C4B_T2F& vertex = info.triangles.verts[i];
            EXPECT_GE(vertex.vertices.x, 0.0f) << i;
            EXPECT_LE(vertex.vertices.x, width) << i;
            EXPECT_GE(vertex.vertices.y, 0.0f) << i;
            EXPECT_LE(vertex.vertices.y, height) << i;
            EXPECT_GE(vertex.texCoords.u, 0.0f) << i;
            EXPECT_LE(vertex.texCoords.u, 1.0f) << i;
            EXPECT_GE(vertex.texCoords.v, 0.0f) << i;
            EXPECT_LE(vertex.texCoords.v, 1.0f) << i;
        }
        const std::vector<Vec2> corners = cornersOf(info);
        for (size_t i = 0; i < corners.size(); i += 3) {
            // With y up, a positive signed area means counter-clockwise. The comparison is strict,
            // so a triangle collapsed to a line fails as well. The number printed is that of the
            // triangle.
            EXPECT_GT(test::signedTriangleArea(corners[i], corners[i + 1], corners[i + 2]), 0.0) << i / 3;
        }
    }

    test::TempDir _dir{"autopolygon"};
    test::LogCapture _log;
};

TEST_F(AutoPolygonTest, AnOpaqueImageGivesAMeshOfItsWholeRect) {
    const std::string path = opaqueImage(8, 8);
    const PolygonInfo info = AutoPolygon::generatePolygon(path);
    ASSERT_GT(info.getTrianglesCount(), 0u);
    expectInside(info, 8, 8);
    EXPECT_FLOAT_EQ(info.getArea(), 64.0f);
    EXPECT_TRUE(info.getRect().equals(Rect(0, 0, 8, 8)));
    EXPECT_EQ(info.getFilename(), path);
    EXPECT_TRUE(info.ownsVertices());
    // Texture coordinates follow the positions: y up in points, v down.
    for (int32_t i = 0; i < info.triangles.vertCount; ++i) {
        const V3F_C4B_T2F& vertex = info.triangles.verts[i];
        EXPECT_FLOAT_EQ(vertex.texCoords.u, vertex.vertices.x / 8.0f);
        // The bottom edge, y = 0, maps to v = 1 and the top edge, y = 8, to v = 0.
        EXPECT_FLOAT_EQ(vertex.texCoords.v, 1.0f - vertex.vertices.y / 8.0f);
    }
}

TEST_F(AutoPolygonTest, MeshVerticesAreSharedOpaqueWhiteAndIndexed) {
    // Solid pixels form an L: an upright 8 wide and 24 high at the left, and a foot along the
    // bottom that reaches x = 27. The reflex corner makes the outline concave, so the mesh needs
    // more than one simple fan of a rectangle.
    const std::string path = writeImage("l.png", 32, 32, [](int x, int y) {
        return x >= 4 && x < 28 && y >= 4 && y < 28 && (x < 12 || y >= 20);
    });
    AutoPolygon polygon(path);
    const PolygonInfo info = polygon.generateTriangles();
    ASSERT_GT(info.getVertCount(), 0u);
    std::set<std::pair<float, float>> positions;
    for (int32_t i = 0; i < info.triangles.vertCount; ++i) {
        const V3F_C4B_T2F& vertex = info.triangles.verts[i];
        positions.emplace(vertex.vertices.x, vertex.vertices.y);
        EXPECT_EQ(vertex.vertices.z, 0.0f);
        EXPECT_EQ(vertex.colors, Color4B::WHITE);
    }
    // The set drops repeated positions, so equal sizes prove that no vertex is stored twice and
    // that triangles share corners through the indices.
    EXPECT_EQ(positions.size(), info.getVertCount());
    for (int32_t i = 0; i < info.triangles.indexCount; ++i) {
        EXPECT_LT(info.triangles.indices[i], info.getVertCount());
    }
}

// The L is traced along its pixel edges: with epsilon 0 the mesh is the L
// itself; with epsilon e every edge moves out by e (mitred corners: 5
// convex, 1 reflex).
TEST_F(AutoPolygonTest, AnLShapeGivesItsOwnAreaGrownByEpsilon) {
    const std::string path = writeImage("l.png", 32, 32, [](int x, int y) {
        return x >= 4 && x < 28 && y >= 4 && y < 28 && (x < 12 || y >= 20);
    });
    // The upright is 8 x 24 = 192 and the rest of the foot 16 x 8 = 128, together 320. The
    // perimeter equals that of the 24 x 24 bounding square, 96, because cutting a notch from a
    // corner does not change its length.
    const double opaque = 8 * 24 + 16 * 8;
    const double perimeter = 2 * (24 + 24);
    AutoPolygon polygon(path);
    for (float epsilon : {0.0f, 1.0f, 2.0f}) {
        const PolygonInfo info = polygon.generateTriangles(Rect::ZERO, epsilon);
        expectInside(info, 32, 32);
        // Each convex corner adds a square of epsilon x epsilon and the reflex one takes one away,
        // hence 5 - 1. Epsilon 1 gives 320 + 96 + 4 = 420 and epsilon 2 gives 320 + 192 + 16 =
        // 528. The margin of 4 pixels around the L keeps the grown outline inside the image, so
        // nothing is clipped off the sum.
        const double expected = opaque + perimeter * epsilon + (5 - 1) * epsilon * epsilon;
        EXPECT_NEAR(info.getArea(), expected, 0.5) << epsilon;
        EXPECT_LT(info.getArea(), 32 * 32) << epsilon;
    }
}

TEST_F(AutoPolygonTest, ADiscGivesAMeshCoveringItsOpaquePixelsAndLittleMore) {
    const std::string path = test::fixturePath("polygon/disc.png");
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(path));
    // The width serves as the height too, so the fixture image must be square; the lookup below
    // also counts on 4 bytes a pixel with alpha last.
    const int size = image->getWidth();
    std::vector<Vec2> opaqueCentres;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (image->getData()[(y * size + x) * 4 + 3] != 0) {
                // Half a pixel moves the point from the corner to the centre, and the subtraction
                // turns y up: row 0 of the image becomes size - 0.5.
                opaqueCentres.emplace_back(x + 0.5f, float(size) - y - 0.5f);
            }
        }
    }
    image->release();
    // Guards the coverage loop below, which would pass without checking anything if the image had
    // no solid pixels.
    ASSERT_GT(opaqueCentres.size(), 1000u);

    const PolygonInfo info = AutoPolygon::generatePolygon(path);
    expectInside(info, float(size), float(size));
    const std::vector<Vec2> corners = cornersOf(info);
    for (const Vec2& centre : opaqueCentres) {
        EXPECT_TRUE(insideTriangles(corners, centre)) << centre.x << ", " << centre.y;
    }
    const double opaque = double(opaqueCentres.size());
    // The lower bound follows from covering each solid pixel; the upper one allows 30 percent of
    // waste, so a mesh that merely covered everything generously would fail.
    EXPECT_GT(info.getArea(), opaque);
    EXPECT_LT(info.getArea(), opaque * 1.3);
}

TEST_F(AutoPolygonTest, EpsilonAboveHalfTheSmallerSideIsClampedToIt) {
    AutoPolygon polygon(opaqueImage(8, 8));
    // The peak is 15 from the chord: kept at epsilon 10 (half of 20), gone
    // at any epsilon above 15 were it not clamped.
    const std::vector<Vec2> points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 15}, {7, 0}, {8, 0}, {9, 0}, {10, 0}};
    const std::vector<Vec2> expected{{0, 0}, {5, 15}, {10, 0}};
    const Rect rect(0, 0, 20, 40);
    // The smaller side of the rect is 20, so 16 and 1000 are both treated as 10, and the peak at
    // 15 stays in each case.
    for (float epsilon : {10.0f, 16.0f, 1000.0f}) {
        EXPECT_EQ(polygon.reduce(points, rect, epsilon), expected) << epsilon;
    }
    // Here half the smaller side is 20, so 16 is used as given; it exceeds the peak's distance of
    // 15 and only the end points remain.
    EXPECT_EQ(polygon.reduce(points, Rect(0, 0, 40, 40), 16.0f), (std::vector<Vec2>{{0, 0}, {10, 0}}));
}

TEST_F(AutoPolygonTest, ATransparentImageGivesAnEmptyPolygon) {
    const std::string path = writeImage("clear.png", 8, 8, [](int, int) { return false; });
    const PolygonInfo info = AutoPolygon::generatePolygon(path);
    EXPECT_EQ(info.getVertCount(), 0u);
    EXPECT_EQ(info.getTrianglesCount(), 0u);
    // The empty outline passes through all four stages, and each logs its own complaint instead of
    // stopping the run. The epsilon of 2 in the messages is the default, as the call gives none.
    EXPECT_TRUE(_log.contains("AutoPolygon::trace: no pixel of " + path));
    EXPECT_TRUE(_log.contains("AUTOPOLYGON: cannot reduce points for " + path +
                              " that has less than 3 points in input, e: 2.000000"));
    EXPECT_TRUE(_log.contains("AUTOPOLYGON: cannot expand points for " + path +
                              " with less than 3 points, e: 2.000000"));
    EXPECT_TRUE(_log.contains("AUTOPOLYGON: cannot triangulate " + path + " with less than 3 points"));
}

TEST_F(AutoPolygonTest, ImagesWithoutRgba8888PixelsAreRefused) {
    const std::string garbage = _dir.write("garbage.png", "not an image at all");
    for (const std::string& path :
         {test::fixturePath("polygon/grey.png"), test::fixturePath("polygon/grey-alpha.png"),
          test::fixturePath("polygon/rgb.png"), garbage, _dir.file("missing.png")}) {
        // Cleared for each path, so that messages from the previous image cannot satisfy the
        // checks.
        _log.clear();
        AutoPolygon polygon(path);
        const PolygonInfo info = polygon.generateTriangles();
        EXPECT_EQ(info.getVertCount(), 0u) << path;
        // Either message will do: the garbage and missing files cannot be decoded, while the grey
        // and RGB ones can be but have another pixel format.
        EXPECT_TRUE(_log.contains("AutoPolygon: cannot decode image " + path) ||
                    _log.contains("AutoPolygon: " + path + " has pixel format"))
            << path;
        EXPECT_TRUE(_log.contains("AutoPolygon::generateTriangles: no RGBA8888 pixels for " + path)) << path;
        EXPECT_TRUE(polygon.trace(Rect(0, 0, 8, 8), 0.05f).empty()) << path;
    }
}

TEST_F(AutoPolygonTest, RectsAreCutToTheImage) {
    AutoPolygon polygon(opaqueImage(16, 16));
    // The far edges are cut at 16, leaving 8 x 8. In the next case the span from -4 to 4 keeps
    // only 0 to 4. Fractions widen to whole pixels: x from 2.5 to 4.5 becomes 2 to 5, and y from
    // 3.5 to 5.5 becomes 3 to 6.
    EXPECT_TRUE(polygon.getRealRect(Rect(8, 8, 100, 100)).equals(Rect(8, 8, 8, 8)));
    EXPECT_TRUE(polygon.getRealRect(Rect(-4, -4, 8, 8)).equals(Rect(0, 0, 4, 4)));
    EXPECT_TRUE(polygon.getRealRect(Rect(2.5f, 3.5f, 2, 2)).equals(Rect(2, 3, 3, 3)));

    const PolygonInfo info = polygon.generateTriangles(Rect(8, 8, 100, 100));
    expectInside(info, 8, 8);
    EXPECT_FLOAT_EQ(info.getArea(), 64.0f);
    for (int32_t i = 0; i < info.triangles.vertCount; ++i) {
        // Positions start at the corner of the rect, but texture coordinates refer to the whole
        // image: pixel 8 of 16 is 0.5.
        EXPECT_GE(info.triangles.verts[i].texCoords.u, 0.5f);
        EXPECT_GE(info.triangles.verts[i].texCoords.v, 0.5f);
    }

    // Past the far edge, left of the image, and with a negative width: each leaves no area, and
    // the result is an empty polygon rather than a mesh of the whole image.
    for (const Rect& outside : {Rect(40, 40, 8, 8), Rect(-20, 0, 10, 16), Rect(0, 0, -5, 8)}) {
        const PolygonInfo nothing = polygon.generateTriangles(outside);
        EXPECT_EQ(nothing.getVertCount(), 0u);
        EXPECT_EQ(nothing.getRect().size.width * nothing.getRect().size.height, 0.0f);
    }
}

TEST_F(AutoPolygonTest, RectsAndPointsFollowTheContentScaleFactor) {
    Director* director = Director::getInstance();
    const float saved = director->getContentScaleFactor();
    director->setContentScaleFactor(2.0f);
    AutoPolygon polygon(opaqueImage(16, 16));
    // Restored before any mesh is made, so the results below also show that the polygon keeps the
    // factor it was constructed with. Restoring early also spares later tests, as the director is
    // shared.
    director->setContentScaleFactor(saved);

    const PolygonInfo whole = polygon.generateTriangles();
    expectInside(whole, 8, 8);
    EXPECT_FLOAT_EQ(whole.getArea(), 64.0f);
    // A rect in points: (2, 2, 4, 4) is pixels (4, 4, 8, 8).
    const PolygonInfo part = polygon.generateTriangles(Rect(2, 2, 4, 4));
    // The rect is reported in pixels although it was given in points, while the vertices and the
    // area are in points: 4 x 4 = 16.
    EXPECT_TRUE(part.getRect().equals(Rect(4, 4, 8, 8)));
    expectInside(part, 4, 4);
    EXPECT_FLOAT_EQ(part.getArea(), 16.0f);
}

TEST_F(AutoPolygonTest, SolidPixelsOnlyOnTheLastColumnGiveTheWholeRect) {
    const std::string path = writeImage("edge.png", 8, 8, [](int x, int) { return x == 7; });
    const PolygonInfo info = AutoPolygon::generatePolygon(path);
    expectInside(info, 8, 8);
    // The area is that of the whole 8 x 8 rect and not the 8 of the solid column: when the outline
    // cannot be traced, the mesh falls back to the rect and the reason is logged.
    EXPECT_FLOAT_EQ(info.getArea(), 64.0f);
    EXPECT_TRUE(_log.contains("AutoPolygon::trace: the solid pixels of " + path));
}

TEST_F(AutoPolygonTest, AnOutlineGrownOutsideTheRectGivesNoPoints) {
    const std::string path = opaqueImage(8, 8);
    AutoPolygon polygon(path);
    // Grown by 2, this square spans 98 to 112, still clear of the 8 x 8 rect, so clipping to the
    // rect leaves nothing.
    const std::vector<Vec2> farAway{{100, 100}, {110, 100}, {110, 110}, {100, 110}};
    EXPECT_TRUE(polygon.expand(farAway, Rect(0, 0, 8, 8), 2.0f).empty());
    EXPECT_TRUE(_log.contains("AutoPolygon::expand: the grown outline of " + path));

    // Clipper works on integer coordinates, and 3e30 is finite but far too large for one. The NaN
    // offset in the second call has no integer value either; both give an empty outline.
    const std::vector<Vec2> huge{{0, 0}, {3e30f, 0}, {0, 4}};
    EXPECT_TRUE(polygon.expand(huge, Rect(0, 0, 8, 8), 2.0f).empty());
    EXPECT_TRUE(polygon.expand(farAway, Rect(0, 0, 8, 8), std::numeric_limits<float>::quiet_NaN()).empty());
    EXPECT_TRUE(_log.contains("AutoPolygon::expand: a point of " + path));
}

TEST_F(AutoPolygonTest, AShrinkingOffsetThatLeavesNothingKeepsThePoints) {
    AutoPolygon polygon(opaqueImage(8, 8));
    // The square is 2 wide, so moving its edges in by 5 consumes it entirely. The input then comes
    // back unchanged, unlike an outline clipped away by the rect, which gives an empty list.
    const std::vector<Vec2> square{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    EXPECT_EQ(polygon.expand(square, Rect(0, 0, 8, 8), -5.0f), square);
    EXPECT_TRUE(_log.contains("AUTOPOLYGON: Clipper failed to expand the points"));
}

TEST_F(AutoPolygonTest, TriangulatingADegenerateOutlineGivesAnEmptyMesh) {
    const std::string path = opaqueImage(8, 8);
    AutoPolygon polygon(path);
    // Four points on one line: enough to get past the check for fewer than 3 points, yet they
    // enclose no area, so the refusal has to come from the triangulation itself.
    const TrianglesCommand::Triangles flat = polygon.triangulate({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(flat.verts, nullptr);
    EXPECT_EQ(flat.indexCount, 0);
    EXPECT_TRUE(_log.contains("AutoPolygon::triangulate: the outline of " + path + " encloses no area"));
}

}  // namespace
}  // namespace lark
