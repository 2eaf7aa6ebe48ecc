// The frame-buffer grabber: drawing between beforeRender and afterRender
// lands in the grabbed texture, and the binding and clear colour come back.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

#include "lark/base/math/Size.h"
#include "lark/renderer/Grabber.h"
#include "lark/renderer/Texture2D.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::GLTest;
using test::isColor;
using test::packedColor;

// GL reports the name as a signed integer; the cast lets it be compared with the unsigned names
// that glGenFramebuffers returns.
GLuint framebufferBinding() {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

// Filled with -1 first. GL clamps clear colours to 0 to 1, so a -1 in the result means that the
// query wrote nothing.
std::vector<GLfloat> clearColour() {
    std::vector<GLfloat> colour(4, -1.0f);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour.data());
    return colour;
}

class GrabberTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (context == nullptr) {
            return;
        }
        // White at the start, so transparent black found during a pass must come from the pass's
        // own clear.
        const std::vector<uint8_t> white(8 * 8 * 4, 255);
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(white.data(), static_cast<ssize_t>(white.size()),
                                          Texture2D::PixelFormat::RGBA8888, 8, 8, Size(8, 8)));
        grabber = new Grabber();
    }

    void TearDown() override {
        // Both members stay null when SetUp returns early, hence the checks.
        if (grabber != nullptr) {
            grabber->release();
        }
        if (texture != nullptr) {
            texture->release();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 0);
        GLTest::TearDown();
    }

    Texture2D* texture = nullptr;
    Grabber* grabber = nullptr;
};

TEST_F(GrabberTest, ConstructionGeneratesAFrameBufferName) {
    EXPECT_NE(grabber->getFBO(), 0u);
}

TEST_F(GrabberTest, GrabLeavesTheBindingUnchanged) {
    GLuint other = 0;
    glGenFramebuffers(1, &other);
    // Covers the default frame buffer and a generated one, since a grab that simply bound 0 at the
    // end would pass the first case alone.
    const struct { GLuint bound; } kCases[] = {{0}, {other}};
    for (const auto& c : kCases) {
        glBindFramebuffer(GL_FRAMEBUFFER, c.bound);
        grabber->grab(texture);
        EXPECT_EQ(framebufferBinding(), c.bound);
    }
    // A complete frame buffer shows that grab() attached the texture, although it left no trace in
    // the binding.
    glBindFramebuffer(GL_FRAMEBUFFER, grabber->getFBO());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &other);
}

TEST_F(GrabberTest, PassClearsTheTextureAndRestoresBindingAndClearColour) {
    grabber->grab(texture);
    GLuint other = 0;
    glGenFramebuffers(1, &other);
    // The clear colour before the pass is not black, and the pass starts
    // from a frame buffer other than 0.
    const struct {
        GLuint bound;
        GLfloat colour[4];
    } kCases[] = {{0, {0.25f, 0.5f, 0.75f, 1.0f}}, {other, {1.0f, 0.0f, 0.5f, 0.5f}}};
    for (const auto& c : kCases) {
        glBindFramebuffer(GL_FRAMEBUFFER, c.bound);
        glClearColor(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);

        grabber->beforeRender(texture);
        EXPECT_EQ(framebufferBinding(), grabber->getFBO());
        // Cleared to transparent black; draw a green square into it.
        EXPECT_TRUE(isColor(1, 1, packedColor(0x00000000u)));
        // glClear respects the scissor box, so a clear limited to 4 by 4 pixels draws the square
        // without a shader. Pixel 1, 1 lies inside it, and 6, 6 lies outside and must stay
        // transparent.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 4, 4);
        // Also changes the clear colour in mid-pass, so afterRender passes only if it puts back
        // the colour that was set before beforeRender.
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        EXPECT_TRUE(isColor(1, 1, packedColor(0x00FF00FFu)));
        EXPECT_TRUE(isColor(6, 6, packedColor(0x00000000u)));
        grabber->afterRender(texture);

        EXPECT_EQ(framebufferBinding(), c.bound);
        const std::vector<GLfloat> restored = clearColour();
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(restored[i], c.colour[i]) << i;
        }
    }
    // Unbound first, so that the name is not deleted while it is still in use.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &other);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GrabberTest, NullTextureIsRefused) {
    test::LogCapture logs;
    // A refusal is logged and must not leave the grabber's own frame buffer bound.
    grabber->grab(nullptr);
    EXPECT_EQ(framebufferBinding(), 0u);
    EXPECT_TRUE(logs.contains("Grabber::grab"));
}

}  // namespace
}  // namespace lark
