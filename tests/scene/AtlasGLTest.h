// The fixture of the atlas-node tests: the shared GL context, a fresh
// headless director (its texture cache loads the tile sheets) and, for the
// tests that draw, a renderer over the whole surface cleared to black.
#pragma once

#include "lark/base/math/Color.h"
#include "tests/support/DirectorDrawingTest.h"
#include "tests/support/SurfaceDrawing.h"

namespace lark {
namespace test {

class AtlasGLTest : public DirectorDrawingTest {
protected:
    // Points are pixels, the origin at the bottom left.
    void startDrawing() { startRenderer(surfaceProjection(), Color4F(0.0f, 0.0f, 0.0f, 1.0f)); }
};

}  // namespace test
}  // namespace lark
