// The fixture of the grid and grid-effect tests: the shared GL context, a headless director
// whose window is the 64 x 64 surface, the window's 2D projection, the
// default viewport over the whole surface and a black surface, and a way
// to draw a node through the director's renderer and read the surface.
// Grids switch the director's projection and draw with the installed
// renderer's matrices, so they draw through the director's own renderer.
// The driver's capabilities are gathered before the director starts: its
// renderer decides at start whether it draws through a vertex-array
// object, and later draws must agree with that decision.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/NodeGrid.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/SurfaceDrawing.h"

namespace lark {
namespace test {

class GridGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        useDriverCapabilities();
        startHeadlessDirector(Size(static_cast<float>(kSurfaceSize), static_cast<float>(kSurfaceSize)));
        dropProgramsBuiltWithoutContext(GLProgram::SHADER_NAME_POSITION_TEXTURE);
        director = Director::getInstance();
        director->setProjection(Director::Projection::_2D);
        Camera::setDefaultViewport(0.0f, 0.0f, static_cast<float>(kSurfaceSize),
                                   static_cast<float>(kSurfaceSize));
        renderer = director->getRenderer();
        renderer->setClearColor(Color4F(0.0f, 0.0f, 0.0f, 1.0f));
        renderer->clear();
    }

    void TearDown() override {
        for (Texture2D* texture : textures) {
            texture->release();
        }
        textures.clear();
        Camera::setDefaultViewport(0.0f, 0.0f, 1.0f, 1.0f);
        if (context != nullptr) {
            PoolManager::getInstance()->getCurrentPool()->clear();
            shutDownDirector();
        }
        GLTest::TearDown();
    }

    // width x height pixels given as 0xRRGGBBAA, first row at the top;
    // released by the fixture.
    Texture2D* makeTexture(int width, int height, const std::vector<uint32_t>& pixels) {
        const std::vector<unsigned char> bytes = packedPixelBytes(pixels);
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()),
                                          Texture2D::PixelFormat::RGBA8888, width, height,
                                          Size(static_cast<float>(width), static_cast<float>(height))));
        texture->setAliasTexParameters();
        textures.push_back(texture);
        return texture;
    }

    void render(Node* node) {
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    PixelRect readSurface() const { return PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize); }

    // A node grid whose grids cover the whole window (64 x 64 points).
    NodeGrid* makeNodeGrid() { return NodeGrid::create(Rect(0, 0, 64, 64)); }

    Director* director = nullptr;
    Renderer* renderer = nullptr;
    std::vector<Texture2D*> textures;
};

}  // namespace test
}  // namespace lark
