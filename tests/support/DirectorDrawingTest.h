// A director GL test that draws: programs built in the shared context, and
// a renderer that a test starts with its projection and clear colour and
// renders nodes through.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>

#include "lark/base/math/Color.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Node.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/SurfaceDrawing.h"
#include "tests/support/TestRenderer.h"

namespace lark {
namespace test {

class DirectorDrawingTest : public DirectorGLTest {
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

    // A new renderer drawing through `projection`, the frame buffer cleared.
    void startRenderer(const Mat4& projection, const Color4F& clearColour) {
        renderer = makeTestRenderer(projection);
        renderer->setClearColor(clearColour);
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
