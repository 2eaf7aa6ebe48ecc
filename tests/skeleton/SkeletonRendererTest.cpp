// The skeleton node drawn headless: its pixels against a reference laid out
// from the fixture's description, the colours and blend functions of its
// triangle commands, the batch's chain of commands over frames and director
// resets, the bounding box, debug drawing and the faults (files that cannot
// be read, meshes larger than the first world-vertex buffer).
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonBatch.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/SlotData.h"
#include "tests/skeleton/SkeletonNodeFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

// The drawing skeleton's shapes in skeleton coordinates
// (skeleton_description.py drawing()): two regions and a triangle.
struct DrawnShape {
    float left, bottom, right, top;  // the bounds; a triangle's apex is at the top centre
    bool triangle;
    Color4B colour;
};
// Drawn at half size around (32, 20) these become x 4 to 20, 44 to 60 and 22 to 42 in pixels. They
// don't overlap, so the order of the rows has no effect on the expected colour.
const DrawnShape kDrawingShapes[] = {
    {-56, -16, -24, 16, false, Color4B(255, 0, 0, 255)},
    {24, -8, 56, 8, false, Color4B(0, 255, 0, 255)},
    {-20, 30, 20, 60, true, Color4B(0, 0, 255, 255)},
};

// The colour the reference expects at a pixel centre, or nothing within a
// pixel of an edge (where filtering and rasterisation rules decide).
bool referenceColour(float x, float y, Color4B* colour) {
    *colour = Color4B(0, 0, 0, 255);
    // Every shape is tried even after one has matched, because a pixel near the edge of a later
    // shape must still be left undecided.
    for (const DrawnShape& shape : kDrawingShapes) {
        // Skeleton coordinates to pixels: half scale around the node's place at (32, 20). The red
        // region's left bound -56 gives 32 - 28 = 4, its top 16 gives 20 + 8 = 28.
        const float left = 32 + shape.left * 0.5f, right = 32 + shape.right * 0.5f;
        const float bottom = 20 + shape.bottom * 0.5f, top = 20 + shape.top * 0.5f;
        // More than 1.5 pixels outside the bounds this shape cannot colour the pixel, so the next
        // one is tried and the black background may stand.
        if (x < left - 1.5f || x > right + 1.5f || y < bottom - 1.5f || y > top + 1.5f) {
            continue;
        }
        // Within 1.5 pixels of a bound on either side there is no expectation. The caller must not
        // use the colour then, though it has already been written.
        if (x < left + 1.5f || x > right - 1.5f || y < bottom + 1.5f || y > top - 1.5f) {
            return false;
        }
        // For a triangle the bounds are only a first cut: a pixel can lie inside them and still be
        // outside the slanted edges.
        if (shape.triangle) {
            // Inside when left of both slanted edges, by more than 1.5 pixels.
            const float half = (right - left) / 2, centre = (left + right) / 2;
            // Half the triangle's width shrinks evenly from the base to nothing at the apex. The
            // blue one spans y 35 to 50 with half width 10, so at y = 42.5 it is 10 * 7.5 / 15 =
            // 5.
            const float widthAtY = half * (top - y) / (top - bottom);
            // Measured along x, not at right angles to the edge; positive inside, negative
            // outside.
            const float distance = widthAtY - std::abs(x - centre);
            // The limit is 2 and not 1.5 because the distance is horizontal. The edges run 10
            // across for 15 up, so 2 pixels sideways is about 1.66 pixels at right angles.
            if (std::abs(distance) < 2) {
                return false;
            }
            // Inside the bounds but beside the slanted edges: whatever was expected before, the
            // background or another shape, still holds.
            if (distance < 0) {
                continue;
            }
        }
        *colour = shape.colour;
    }
    // Reached with the background's black too, so empty areas are checked as strictly as the
    // shapes.
    return true;
}

::testing::AssertionResult sameRect(const Rect& rect, float x, float y, float width, float height) {
    // Within float rounding of the bones' rotations.
    auto near = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
    // The tolerance is absolute and applies to each number alone. A NaN in the rectangle fails as
    // well, since any comparison with it is false.
    if (near(rect.origin.x, x) && near(rect.origin.y, y) && near(rect.size.width, width) &&
        near(rect.size.height, height)) {
        return ::testing::AssertionSuccess();
    }
    // The message gives the rectangle that was found; the expected numbers are in the failing line
    // of the test.
    return ::testing::AssertionFailure() << "rectangle (" << rect.origin.x << ", " << rect.origin.y << ", "
                                         << rect.size.width << ", " << rect.size.height << ")";
}

// The parameter comes in through WithParamInterface because SkeletonNodeTest already brings the
// googletest base class; TestWithParam would add it a second time. The bool is handed on to
// drawingSkeleton().
class SkeletonRendererTest : public SkeletonNodeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SkeletonRendererTest, DrawsTheReferencePixelsFromEitherFile) {
    skel::SkeletonAnimation* node = drawingSkeleton(GetParam());
    ASSERT_NE(node, nullptr);
    startDrawing();
    render(node);
    const PixelRect pixels = PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);
    // Both counters guard against an empty pass: if referenceColour() declined every pixel, no
    // colour would be compared and only the totals below would fail.
    int checked = 0;
    int lit = 0;
    pixels.forEach([&](int x, int y, const Color4B& found) {
        Color4B expected;
        // The half moves from the pixel's index to its centre, the point referenceColour()
        // expects.
        if (referenceColour(x + 0.5f, y + 0.5f, &expected)) {
            ++checked;
            lit += isLit(expected) ? 1 : 0;
            // A difference of 2 is allowed for rounding in blending and filtering. EXPECT lets the
            // loop go on, so one run lists every wrong pixel.
            EXPECT_TRUE(sameColor(found, expected, 2)) << "at " << x << ", " << y;
        }
    });
    // All but the pixels along the edges; the three shapes cover about 400.
    EXPECT_GT(checked, 3300);
    // By the reference's own margins 14 x 14 red, 14 x 6 green and 80 blue pixels are left, 360 in
    // all, so 300 leaves some room.
    EXPECT_GT(lit, 300);
}

// Runs the same pixel comparison twice, once for each value of the flag, so both results are held
// to one reference.
INSTANTIATE_TEST_SUITE_P(JsonAndBinary, SkeletonRendererTest, ::testing::Values(false, true));

using SkeletonDrawingTest = SkeletonNodeTest;

// One row of the table: the slot's mode as a plain number, so that a value outside the known modes
// can be tried, and the factors expected for it.
struct BlendCase {
    int mode;
    bool premultiplied;
    GLenum source, destination;
};

TEST_F(SkeletonDrawingTest, EachSlotsBlendModeChoosesTheBlendFunction) {
    // Premultiplied colours change only the source factor, and only for modes 0 and 1. Modes 2 and
    // 3 expect the same pair either way, and the unknown mode 9 is expected to behave as mode 0.
    const BlendCase cases[] = {
        {0, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {0, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {1, true, GL_ONE, GL_ONE},
        {1, false, GL_SRC_ALPHA, GL_ONE},
        {2, true, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA},
        {2, false, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA},
        {3, true, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
        {3, false, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
        {9, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {9, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    startDrawing();
    skel::SkeletonBatch* batch = skel::SkeletonBatch::getInstance();
    for (const BlendCase& c : cases) {
        // The mode is written to the slot's data, not to the slot, and slot 0 is the one whose
        // triangles land in command 0.
        node->getSkeleton()->slots[0]->data->blendMode = static_cast<skel::skBlendMode>(c.mode);
        node->setOpacityModifyRGB(c.premultiplied);
        // Without the rewind the next render would take the commands after those already used, and
        // getCommand(0) would still show the first case.
        batch->rewind();
        render(node);
        const BlendFunc blend = batch->getCommand(0)->getBlendType();
        EXPECT_EQ(blend.src, c.source) << "mode " << c.mode << " premultiplied " << c.premultiplied;
        EXPECT_EQ(blend.dst, c.destination) << "mode " << c.mode << " premultiplied " << c.premultiplied;
    }
}

TEST_F(SkeletonDrawingTest, OpacityScalesAlphaAndPremultipliedColours) {
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    startDrawing();
    skel::SkeletonBatch* batch = skel::SkeletonBatch::getInstance();
    node->setOpacity(0);
    render(node);
    // Three visible shapes give three commands. At opacity 0 with the node's initial colour
    // setting, red, green and blue go to 0 along with alpha.
    for (size_t i = 0; i < 3; ++i) {
        const TrianglesCommand* command = batch->getCommand(i);
        for (int v = 0; v < command->getVertexCount(); ++v) {
            const Color4B& colour = command->getVertices()[v].colors;
            EXPECT_EQ(colour, Color4B(0, 0, 0, 0));
        }
    }
    // With this off, opacity reaches alpha alone: the white stays 255 and only the last channel is
    // 0.
    node->setOpacityModifyRGB(false);
    batch->rewind();
    render(node);
    EXPECT_EQ(batch->getCommand(0)->getVertices()[0].colors, Color4B(255, 255, 255, 0));
    // 255 * 128 / 255 = 128, and with premultiplied colours the same factor is applied to all four
    // channels.
    node->setOpacity(128);
    node->setOpacityModifyRGB(true);
    batch->rewind();
    render(node);
    EXPECT_EQ(batch->getCommand(0)->getVertices()[0].colors, Color4B(128, 128, 128, 128));
    // Out-of-range colours (a reader keeps -1 for a bad one) are held to
    // 0..255, never wrapped.
    node->setOpacity(255);
    node->setOpacityModifyRGB(false);
    skel::skSlot* left = node->findSlot("left");
    // This comes to -1 in bytes, which would wrap to 255, and the green of 4 comes to 1020, which
    // would wrap to 252. Held to the range they give 0 and 255.
    left->r = -1.0f / 255;
    left->g = 4;
    batch->rewind();
    render(node);
    EXPECT_EQ(batch->getCommand(0)->getVertices()[0].colors, Color4B(0, 255, 255, 255));
}

TEST_F(SkeletonDrawingTest, TheBatchChainGrowsToTheLargestFrameAndRewindsAfterEachFrame) {
    skel::SkeletonAnimation* three = drawingSkeleton();
    skel::SkeletonAnimation* five = drawingSkeleton();
    ASSERT_NE(three, nullptr);
    ASSERT_NE(five, nullptr);
    // Two slots that were empty now show something, so this node draws five shapes to the other's
    // three.
    ASSERT_TRUE(five->setAttachment("empty", "red"));
    ASSERT_TRUE(five->setAttachment("spare", "green"));
    startDrawing();
    render(three);
    render(five);
    skel::SkeletonBatch* batch = skel::SkeletonBatch::getInstance();
    EXPECT_EQ(batch->getUsedCommandCount(), 8u);
    // Eight commands are in use and the chain holds one more, the free one that the next draw
    // would take.
    EXPECT_EQ(batch->getCommandCount(), 9u);
    const V3F_C4B_T2F* firstCopy = batch->getCommand(0)->getVertices();
    // Stands in for the end of a frame: the batch listens for this event and rewinds on it, so no
    // rewind() call is needed here.
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(Director::EVENT_AFTER_DRAW);
    EXPECT_EQ(batch->getUsedCommandCount(), 0u);
    // In the other order the frame still needs eight commands, so the chain must not grow past
    // nine.
    render(five);
    render(three);
    EXPECT_EQ(batch->getCommandCount(), 9u);
    // The copies keep their blocks from frame to frame.
    EXPECT_EQ(batch->getCommand(0)->getVertices(), firstCopy);
}

TEST_F(SkeletonDrawingTest, TheDirectorsFramesAndResetsRewindTheBatch) {
    Director* director = Director::getInstance();
    // The rewind hangs on an event sent through this dispatcher, so it is switched on before the
    // frames run.
    director->getEventDispatcher()->setEnabled(true);
    Scene* scene = Scene::create();
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    scene->addChild(node);
    director->runWithScene(scene);
    director->mainLoop();
    director->mainLoop();
    skel::SkeletonBatch* batch = skel::SkeletonBatch::getInstance();
    EXPECT_EQ(batch->getUsedCommandCount(), 0u);
    // Each frame draws three shapes, and 3 + 1 spare makes 4. Had the second frame carried on
    // after the first, six would be in use and the chain would be longer.
    EXPECT_EQ(batch->getCommandCount(), 4u);

    // A reset takes the batch down with the dispatcher's listeners; the next
    // director's frames get a fresh one that rewinds again.
    startHeadlessDirector(Size(static_cast<float>(kSurfaceSize), static_cast<float>(kSurfaceSize)));
    // The director, scene, node and batch are all fetched or made again here; pointers from before
    // the reset are not used any more.
    director = Director::getInstance();
    director->getEventDispatcher()->setEnabled(true);
    scene = Scene::create();
    node = drawingSkeleton();
    scene->addChild(node);
    director->runWithScene(scene);
    director->mainLoop();
    batch = skel::SkeletonBatch::getInstance();
    EXPECT_EQ(batch->getUsedCommandCount(), 0u);
    EXPECT_EQ(batch->getCommandCount(), 4u);
}

TEST_F(SkeletonDrawingTest, TheBoundingBoxCoversEveryShapeScaledAtThePosition) {
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    // drawingSkeleton() hands out a node at half scale, so the scale is set to 1 to compare with
    // the skeleton's own coordinates.
    node->setScale(1);
    node->setPosition(100, 50);
    // The shapes together span x -56 to 56 and y -16 to 60, which is 112 by 76. Moved by (100, 50)
    // the corner is at (44, 34).
    EXPECT_TRUE(sameRect(node->getBoundingBox(), 44, 34, 112, 76));
    node->setScale(2);
    // Scaling is around the node's position: 100 - 2 * 56 = -12 and 50 - 2 * 16 = 18, with both
    // sides doubled.
    EXPECT_TRUE(sameRect(node->getBoundingBox(), -12, 18, 224, 152));
    for (const char* slot : {"left", "right", "top"}) {
        // An empty name takes the slot's attachment away and counts as success.
        ASSERT_TRUE(node->setAttachment(slot, ""));
    }
    // With nothing shown the box shrinks to the node's position with no size, and does not keep
    // the limits the search started from.
    EXPECT_TRUE(sameRect(node->getBoundingBox(), 100, 50, 0, 0));
}

TEST_F(SkeletonDrawingTest, DebugBonesAndSlotsHaveTheirColours) {
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    node->setDebugBonesEnabled(true);
    node->setDebugSlotsEnabled(true);
    startDrawing();
    render(node);
    // The points read between the shapes, such as (32, 20) and (36, 5), lie on the black
    // background, so a strong colour there can only come from the debug drawing.
    auto bluish = [](const Color4B& c) { return c.b > 200 && c.r < 60 && c.g < 60; };
    auto greenish = [](const Color4B& c) { return c.g > 200 && c.r < 60 && c.b < 60; };
    auto reddish = [](const Color4B& c) { return c.r > 200 && c.g < 60 && c.b < 60; };
    // The root's origin, the other bone's origin 15 pixels below (its line
    // starts there, so the point shows on its left), its line.
    EXPECT_TRUE(bluish(readPixel(32, 20)));
    EXPECT_TRUE(greenish(readPixel(30, 4)));
    EXPECT_TRUE(reddish(readPixel(36, 5)));
    // The red region's outline (its left edge at x = 4) is blue.
    EXPECT_TRUE(bluish(readPixel(4, 20)) || bluish(readPixel(3, 20)));
}

TEST_F(SkeletonDrawingTest, SkinsAndAttachmentsByName) {
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->setSkin("default"));
    EXPECT_NE(node->getSkeleton()->skin, nullptr);
    // An empty name clears the skin and succeeds, while an unknown name is refused.
    EXPECT_TRUE(node->setSkin(""));
    EXPECT_EQ(node->getSkeleton()->skin, nullptr);
    EXPECT_FALSE(node->setSkin("nothing"));
    // The lookup works although the skin was cleared above.
    EXPECT_NE(node->getAttachment("left", "red"), nullptr);
    // A name the slot has no attachment for gives false, unlike the empty name, which empties the
    // slot.
    EXPECT_FALSE(node->setAttachment("left", "blue"));
    EXPECT_NE(node->findBone("mover"), nullptr);
    EXPECT_EQ(node->findSlot("nothing"), nullptr);
}

TEST_F(SkeletonDrawingTest, FilesThatCannotBeReadGiveNoNode) {
    LogCapture log;
    const std::string atlas = fixturePath("skeleton/drawing.atlas");
    EXPECT_EQ(skel::SkeletonAnimation::createWithJsonFile("/nowhere/missing.json", atlas), nullptr);
    EXPECT_TRUE(log.contains("Skeleton: /nowhere/missing.json could not be read"));
    // The JSON is fine here and only the atlas is missing, so the message must name the atlas.
    EXPECT_EQ(
        skel::SkeletonAnimation::createWithJsonFile(fixturePath("skeleton/drawing.json"), "/nowhere/a.atlas"),
        nullptr);
    EXPECT_TRUE(log.contains("the atlas /nowhere/a.atlas could not be read"));
    TempDir folder("skeleton");
    const std::string broken = folder.file("broken.json");
    // Valid JSON with a wrong reference: the slot names a bone that does not exist. This gets past
    // the parser and fails in the skeleton reader, whose own message must reach the log.
    writeFile(broken,
              std::string(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "nobody"}]})"));
    EXPECT_EQ(skel::SkeletonAnimation::createWithJsonFile(broken, atlas), nullptr);
    EXPECT_TRUE(log.contains("Slot bone not found: nobody"));
    // The base class's factory has to refuse the same file as well.
    EXPECT_EQ(skel::SkeletonRenderer::createWithFile(broken, atlas), nullptr);
    // A node that loaded nothing neither updates nor draws.
    auto* empty = new skel::SkeletonAnimation();
    // Made with new, the node belongs to this test until the release() at the end. Each call in
    // between must cope with there being no skeleton.
    empty->update(1);
    startDrawing();
    render(empty);
    EXPECT_EQ(empty->setAnimation(0, "walk", true), nullptr);
    EXPECT_TRUE(sameRect(empty->getBoundingBox(), 0, 0, 0, 0));
    empty->release();
}

TEST_F(SkeletonDrawingTest, AMeshOf600VerticesGrowsTheWorldVertexBuffer) {
    std::string uvs, vertices, triangles;
    for (int i = 0; i < 600; ++i) {
        const char* comma = i ? "," : "";
        uvs += std::string(comma) + "0.5,0.5";
        // Lays the vertices out in rows of 30: x runs 0 to 29 and y 0 to 19, which is where the 29
        // by 19 box below comes from.
        vertices += std::string(comma) + std::to_string(i % 30) + "," + std::to_string(i / 30);
        // A fan around vertex 0: from the third vertex on, each one closes the triangle (0, i - 1,
        // i), 598 in all.
        if (i >= 2) {
            triangles +=
                std::string(i > 2 ? "," : "") + "0," + std::to_string(i - 1) + "," + std::to_string(i);
        }
    }
    TempDir folder("skeleton");
    const std::string file = folder.file("big.json");
    writeFile(file, std::string(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root",
        "attachment": "m"}], "skins": {"default": {"s": {"m": {"type": "mesh", "path": "blue", "uvs": [)") +
                        uvs + R"(], "triangles": [)" + triangles + R"(], "vertices": [)" + vertices +
                        R"(], "hull": 6}}}}})");
    skel::SkeletonAnimation* node =
        skel::SkeletonAnimation::createWithJsonFile(file, fixturePath("skeleton/drawing.atlas"));
    ASSERT_NE(node, nullptr);
    // No update has run on this node, so the bones' world transforms are worked out by hand before
    // drawing.
    node->updateWorldTransform();
    startDrawing();
    render(node);
    // Each vertex takes an x and a y, so 600 need 1200 floats. The buffer may be larger, hence no
    // exact number.
    EXPECT_GE(node->getWorldVertexCapacity(), 1200);
    EXPECT_EQ(skel::SkeletonBatch::getInstance()->getCommand(0)->getVertexCount(), 600);
    EXPECT_TRUE(sameRect(node->getBoundingBox(), 0, 0, 29, 19));
}

}  // namespace
}  // namespace test
}  // namespace lark
