// The fixture of the skeleton node tests: the shared GL context, a fresh
// headless director whose texture cache loads the atlas pages, a renderer
// over the 64 x 64 surface cleared to black, and the drawing skeleton of
// the fixtures (tests/fixtures/skeleton_description.py drawing()) placed so
// that it fits the surface.
#pragma once

#include <string>

#include "lark/base/math/Color.h"
#include "lark/skeleton/SkeletonAnimation.h"
#include "tests/support/DirectorDrawingTest.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/SurfaceDrawing.h"

namespace lark {
namespace test {

class SkeletonNodeTest : public DirectorDrawingTest {
protected:
    // Where the drawing skeleton's root lies on the surface, and its scale.
    static constexpr float kRootX = 32;
    static constexpr float kRootY = 20;
    static constexpr float kScale = 0.5f;

    void startDrawing() { startRenderer(surfaceProjection(), Color4F(0.0f, 0.0f, 0.0f, 1.0f)); }

    // The drawing skeleton from its JSON file (or its binary twin), posed,
    // placed at the root position; null when it did not load.
    skel::SkeletonAnimation* drawingSkeleton(bool binary = false) {
        const std::string atlas = fixturePath("skeleton/drawing.atlas");
        skel::SkeletonAnimation* node =
            binary
                ? skel::SkeletonAnimation::createWithBinaryFile(fixturePath("skeleton/drawing.skel"), atlas)
                : skel::SkeletonAnimation::createWithJsonFile(fixturePath("skeleton/drawing.json"), atlas);
        if (node != nullptr) {
            node->setPosition(kRootX, kRootY);
            node->setScale(kScale);
            node->updateWorldTransform();
        }
        return node;
    }
};

}  // namespace test
}  // namespace lark
