// Shared pieces of the sprite and batch-node tests: a GL fixture that
// renders nodes through a renderer looking at the 64 x 64 surface in
// points, textures made from pixel lists, and a frame lookup the test
// fills in place of the sprite-frame cache.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/platform/Image.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/SpriteFrameSources.h"
#include "lark/scene/TextureCache.h"
#include "tests/support/GLTest.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/SurfaceDrawing.h"
#include "tests/support/TestRenderer.h"

namespace lark {
namespace test {

constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kBlue = 0x0000FFFF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kYellow = 0xFFFF00FF;
constexpr uint32_t kBackground = 0x000000FF;

class SpriteGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        useDriverCapabilities();
        dropProgramsBuiltWithoutContext(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        renderer = makeTestRenderer(surfaceProjection());
        renderer->setClearColor(Color4F(packedColor(kBackground)));
        renderer->clear();
        renderer->resetDrawCounters();
    }

    void TearDown() override {
        SpriteFrameSources::installFrameOfAnimation(nullptr);
        SpriteFrameCache::destroyInstance();
        for (Texture2D* texture : textures) {
            texture->release();
        }
        textures.clear();
        if (context != nullptr) {
            // The textures' GL names go while the context is current.
            Director::getInstance()->getTextureCache()->removeAllTextures();
        }
        renderer.reset();
        GLTest::TearDown();
    }

    // A texture of width x height pixels given as 0xRRGGBBAA, first row at
    // the top; released by the fixture.
    Texture2D* makeTexture(int width, int height, const std::vector<uint32_t>& pixels,
                           bool premultiplied = false) {
        Texture2D* texture = nullptr;
        if (premultiplied) {
            const std::vector<unsigned char> bytes = packedPixelBytes(pixels);
            texture = new Texture2D();
            auto* image = new Image();
            EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), width,
                                               height, 8, true));
            EXPECT_TRUE(texture->initWithImage(image));
            image->release();
        } else {
            texture = newPackedTexture(width, height, pixels);
        }
        texture->setAliasTexParameters();
        textures.push_back(texture);
        return texture;
    }

    // 2 x 2: red, green on top; blue, white below.
    Texture2D* makeChecker() { return makeTexture(2, 2, {kRed, kGreen, kBlue, kWhite}); }

    // Found by name through the sprite-frame cache, which the fixture
    // empties.
    void addFrame(const std::string& name, SpriteFrame* frame) {
        SpriteFrameCache::getInstance()->addSpriteFrame(frame, name);
    }

    void render(Node* node) {
        node->visit(renderer.get(), Mat4::IDENTITY, 0);
        renderer->render();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    PixelRect readSurface() const { return PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize); }

    std::unique_ptr<Renderer> renderer;
    std::vector<Texture2D*> textures;
};

}  // namespace test
}  // namespace lark
