// Frame buffers: the default one wrapping the view's frame buffer, the
// registry cleared each frame, and an offscreen one drawing into a texture.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "lark/base/GLViewProtocol.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/FrameBuffer.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/RenderTarget.h"
#include "lark/renderer/Texture2D.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using experimental::FrameBuffer;
using experimental::RenderTarget;
using test::GLTest;
using test::isColor;
using test::packedColor;

// The view only has to exist: the default frame buffer reads the binding.
class StubView : public GLViewProtocol {
public:
    const Size& getDesignResolutionSize() const override { return _size; }
    Size getVisibleSize() const override { return _size; }
    Vec2 getVisibleOrigin() const override { return Vec2::ZERO; }
    void setViewPortInPoints(float, float, float, float) override {}
    void renderScene(Scene*, Renderer*) override {}
    void swapBuffers() override {}
    void end() override {}

private:
    Size _size{64, 64};
};

GLuint boundFramebuffer() {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

// Objects from the create functions are autoreleased, so clearing the current pool destroys those
// nobody retained. Tests call this to make a frame buffer's end happen at a known point.
void drainPool() {
    PoolManager::getInstance()->getCurrentPool()->clear();
}

class FrameBufferTest : public GLTest {
protected:
    // Binding and clear colour are context state that a test may leave changed. The registry is
    // checked after the base teardown because several tests leave their autoreleased frame buffers
    // undrained, and those must be gone by then.
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 0);
        GLTest::TearDown();
        EXPECT_EQ(FrameBuffer::getDefaultFBO(), nullptr);
        EXPECT_TRUE(FrameBuffer::getAllFrameBuffers().empty());
    }

    StubView view;
};

TEST_F(FrameBufferTest, DefaultFrameBufferIsMadeOnceAndWrapsTheBoundFrameBuffer) {
    FrameBuffer* first = FrameBuffer::getOrCreateDefaultFBO(&view);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isDefaultFBO());
    EXPECT_EQ(first->getFBO(), boundFramebuffer());
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(&view), first);
    // A view is needed only to make the default frame buffer; once it exists, even a null view
    // gets the same object.
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), first);
    EXPECT_EQ(FrameBuffer::getDefaultFBO(), first);
    EXPECT_EQ(FrameBuffer::getAllFrameBuffers().count(first), 1u);
    // Clear values at construction.
    EXPECT_EQ(first->getClearColor(), Color4F(0, 0, 0, 1));
    EXPECT_EQ(first->getClearDepth(), 1.0f);
    EXPECT_EQ(first->getClearStencil(), 0);

    drainPool();  // the autorelease was its only owner
    EXPECT_EQ(FrameBuffer::getDefaultFBO(), nullptr);
    EXPECT_TRUE(FrameBuffer::getAllFrameBuffers().empty());
}

TEST_F(FrameBufferTest, NullViewMakesNoDefaultFrameBuffer) {
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), nullptr);
    EXPECT_EQ(FrameBuffer::getDefaultFBO(), nullptr);
    EXPECT_TRUE(FrameBuffer::getAllFrameBuffers().empty());
}

TEST_F(FrameBufferTest, ClearAllClearsTheDefaultFrameBufferAndKeepsTheBinding) {
    FrameBuffer* fbo = FrameBuffer::getOrCreateDefaultFBO(&view);
    ASSERT_NE(fbo, nullptr);
    fbo->setClearColor(Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    fbo->setClearDepth(0.25f);
    fbo->setClearStencil(7);
    // The surface is made green first, and checked, so that the red found later has to come from
    // clearAllFBOs. packedColor reads its number as red, green, blue, alpha, so 0x00FF00FF is
    // opaque green.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(isColor(5, 5, packedColor(0x00FF00FFu)));

    FrameBuffer::clearAllFBOs();

    EXPECT_TRUE(isColor(5, 5, packedColor(0xFF0000FFu)));
    EXPECT_TRUE(isColor(60, 60, packedColor(0xFF0000FFu)));
    EXPECT_EQ(boundFramebuffer(), 0u);
    GLfloat depth = 0.0f;
    // OpenGL ES 2.0 cannot read depth or stencil pixels back, so the test looks at the clear
    // values that clearing leaves set in the context.
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_FLOAT_EQ(depth, 0.25f);
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_EQ(stencil, 7);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// As on the device, the view renders into a frame buffer object of its own.
class ViewFramebuffer {
public:
    // The new object is left bound, so a default frame buffer made afterwards picks up its name.
    ViewFramebuffer() {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The texture calls above go straight to GL, so the state cache may hold a stale binding;
        // without this it could skip a bind it wrongly believes done.
        GLStateCache::invalidateStateCache();
        glGenFramebuffers(1, &name);
        glBindFramebuffer(GL_FRAMEBUFFER, name);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    ~ViewFramebuffer() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &name);
        glDeleteTextures(1, &texture);
    }
    GLuint name = 0;
    GLuint texture = 0;
};

TEST_F(FrameBufferTest, DefaultFrameBufferClearsTheViewsFrameBufferAndNeverDeletesIt) {
    ViewFramebuffer viewFBO;
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    FrameBuffer* fbo = FrameBuffer::getOrCreateDefaultFBO(&view);
    ASSERT_NE(fbo, nullptr);
    // The extra reference keeps the object alive through drainPool, so that the release after it
    // is the one that ends it.
    fbo->retain();
    EXPECT_EQ(fbo->getFBO(), viewFBO.name);
    fbo->setClearColor(Color4F(0.0f, 0.0f, 1.0f, 1.0f));

    // Binding 0 first makes clearAllFBOs bind the recorded name itself. The blue read from viewFBO
    // shows that it cleared that one, and the binding check that it put 0 back.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    FrameBuffer::clearAllFBOs();
    EXPECT_EQ(boundFramebuffer(), 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, viewFBO.name);
    EXPECT_TRUE(isColor(3, 3, packedColor(0x0000FFFFu)));

    drainPool();
    fbo->release();
    EXPECT_EQ(FrameBuffer::getDefaultFBO(), nullptr);
    // The view still owns a working frame buffer.
    EXPECT_EQ(glIsFramebuffer(viewFBO.name), static_cast<GLboolean>(GL_TRUE));
    EXPECT_EQ(boundFramebuffer(), viewFBO.name);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(isColor(3, 3, packedColor(0xFFFFFFFFu)));
}

TEST_F(FrameBufferTest, RestoreBeforeAnyApplyBindsFrameBufferZero) {
    ViewFramebuffer other;
    ASSERT_EQ(boundFramebuffer(), other.name);
    FrameBuffer* fbo = FrameBuffer::create(4, 4);
    ASSERT_NE(fbo, nullptr);
    // No applyFBO has recorded an earlier binding yet, so restoreFBO falls back to 0, not to the
    // frame buffer that was bound when this one was created.
    fbo->restoreFBO();
    EXPECT_EQ(boundFramebuffer(), 0u);
}

TEST_F(FrameBufferTest, OffscreenFrameBufferRendersIntoItsRenderTarget) {
    FrameBuffer* fbo = FrameBuffer::create(16, 16);
    RenderTarget* target = RenderTarget::create(16, 16);
    ASSERT_NE(fbo, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(fbo->isDefaultFBO());
    EXPECT_NE(fbo->getFBO(), 0u);
    fbo->attachRenderTarget(target);
    EXPECT_EQ(fbo->getRenderTarget(), target);
    fbo->setClearColor(Color4F(1.0f, 0.0f, 0.0f, 1.0f));

    // The window is green; the offscreen clear must not touch it.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // clearFBO changes the binding only for its own duration: the window is bound again after it
    // and still green, while the red waits in the target.
    fbo->clearFBO();
    EXPECT_EQ(boundFramebuffer(), 0u);
    EXPECT_TRUE(isColor(8, 8, packedColor(0x00FF00FFu)));

    // Draw a blue triangle over the lower-left half of the target.
    fbo->applyFBO();
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 16, 16);
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(program, nullptr);
    const GLfloat positions[] = {-1, -1, 1, -1, -1, 1};
    const GLubyte colors[] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    // The argument is a bit mask: 3 is attributes 0 and 1, position and colour. With buffer 0
    // bound, the pointers below are read as client memory rather than as offsets into a buffer.
    GLStateCache::enableVertexAttribs(3);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Switched off so that no later draw reads through pointers to these local arrays.
    GLStateCache::enableVertexAttribs(0);

    // The triangle covers the points where x + y is below 0 in clip space. Pixel 2 of 16 is
    // centred at 2.5 / 8 - 1 = -0.6875, so (2, 2) is blue; pixel 14 is at 0.8125, so (14, 14)
    // keeps the red clear.
    EXPECT_TRUE(isColor(2, 2, packedColor(0x0000FFFFu)));
    EXPECT_TRUE(isColor(14, 14, packedColor(0xFF0000FFu)));
    fbo->restoreFBO();
    EXPECT_EQ(boundFramebuffer(), 0u);
    EXPECT_TRUE(isColor(2, 2, packedColor(0x00FF00FFu)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameBufferTest, RegistryListsEveryLiveFrameBufferInPointerOrder) {
    FrameBuffer* a = FrameBuffer::create(2, 2);
    FrameBuffer* b = FrameBuffer::create(2, 2);
    FrameBuffer* d = FrameBuffer::getOrCreateDefaultFBO(&view);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(d, nullptr);
    const auto& all = FrameBuffer::getAllFrameBuffers();
    EXPECT_EQ(all.size(), 3u);
    // Null compares below the address of a live frame buffer, so the first comparison holds; the
    // strict less-than also rules out duplicates.
    FrameBuffer* previous = nullptr;
    for (FrameBuffer* fbo : all) {
        EXPECT_LT(previous, fbo);
        previous = fbo;
    }
    drainPool();
    EXPECT_TRUE(FrameBuffer::getAllFrameBuffers().empty());
}

TEST_F(FrameBufferTest, BadSizesAndDefaultTargetsAreRefused) {
    test::LogCapture logs;
    // A zero or negative side gives null, and the refused frame buffer must not have joined the
    // registry.
    EXPECT_EQ(FrameBuffer::create(0, 4), nullptr);
    EXPECT_EQ(RenderTarget::create(4, -1), nullptr);
    EXPECT_TRUE(FrameBuffer::getAllFrameBuffers().empty());
    FrameBuffer* d = FrameBuffer::getOrCreateDefaultFBO(&view);
    RenderTarget* target = RenderTarget::create(2, 2);
    ASSERT_NE(target, nullptr);
    // The default frame buffer stands for the view's own, so a render target is refused:
    // getRenderTarget stays null, and the log says why.
    d->attachRenderTarget(target);
    EXPECT_EQ(d->getRenderTarget(), nullptr);
    EXPECT_TRUE(logs.contains("default frame buffer"));
}

}  // namespace
}  // namespace lark
