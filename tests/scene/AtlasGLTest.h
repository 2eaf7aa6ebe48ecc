// The fixture of the atlas-node tests: the shared GL context, a fresh
// headless director (its texture cache loads the tile sheets) and, for the
// tests that draw, a renderer over the whole surface cleared to black.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/Renderer.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/SurfaceDrawing.h"
#include "tests/support/TestRenderer.h"

namespace lark {
namespace test {

class AtlasGLTest : public DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        dropProgramsBuiltWithoutContext(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    }

    void TearDown() override {
        renderer.reset();
        DirectorGLTest::TearDown();
    }

    // Points are pixels, the origin at the bottom left.
    void startDrawing() {
        renderer = makeTestRenderer(surfaceProjection());
        renderer->setClearColor(Color4F(0.0f, 0.0f, 0.0f, 1.0f));
        renderer->clear();
        renderer->resetDrawCounters();
    }

    void render(Node* node) {
        node->visit(renderer.get(), Mat4::IDENTITY, 0);
        renderer->render();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    std::unique_ptr<Renderer> renderer;
};

}  // namespace test
}  // namespace lark
