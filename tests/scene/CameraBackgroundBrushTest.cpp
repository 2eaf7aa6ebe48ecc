// Camera background brushes drawing into a real headless GL context, and
// cameras that draw into frame buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/Image.h"
#include "lark/renderer/FrameBuffer.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/RenderTarget.h"
#include "lark/renderer/TextureCube.h"
#include "lark/scene/Camera.h"
#include "lark/scene/CameraBackgroundBrush.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::GLCallJournal;
using test::isColor;
using test::kSurfaceSize;
using test::LogCapture;
using test::readPixel;

// Fills the bound frame buffer through raw GL. The write masks are reset before glClear because
// glClear obeys them: with the depth mask off, as the depth state test leaves it before drawing,
// the depth part would be dropped silently. The viewport does not limit glClear, so a test may set
// a smaller one before or after. The new clear values stay in GL state afterwards.
void clearTo(const Color4F& color, float depth = 1.0f) {
    glClearColor(color.r, color.g, color.b, color.a);
    glClearDepthf(depth);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Blue is the usual backdrop, red the usual brush colour and green what DepthProbe draws, so one
// pixel tells which of the three wrote last.
const Color4B kBlue(0, 0, 255, 255);
const Color4B kBrushRed(255, 0, 0, 255);
const Color4B kBrushGreen(0, 255, 0, 255);

// Shows the depth buffer through colour: a full-screen quad at one
// normalised depth, drawn green with GL_LESS and without writing depth.
class DepthProbe {
public:
    // Builds the program directly with GL, so a context must be current here and again in the
    // destructor. Failures are reported with EXPECT, since gtest's ASSERT macros return from the
    // function and cannot be used in a constructor.
    DepthProbe() {
        const char* vertex =
            "attribute vec2 a_position;\n"
            "uniform float u_z;\n"
            "void main() { gl_Position = vec4(a_position, u_z, 1.0); }\n";
        const char* fragment =
            "precision mediump float;\n"
            "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
        _program = glCreateProgram();
        GLuint shaders[2] = {compile(GL_VERTEX_SHADER, vertex), compile(GL_FRAGMENT_SHADER, fragment)};
        glAttachShader(_program, shaders[0]);
        glAttachShader(_program, shaders[1]);
        // Attribute bindings take effect at link time, so this has to come before glLinkProgram.
        // draw() relies on location 0 without looking it up.
        glBindAttribLocation(_program, 0, "a_position");
        glLinkProgram(_program);
        // The shaders are still attached, so GL just marks them for deletion and frees them
        // together with the program.
        glDeleteShader(shaders[0]);
        glDeleteShader(shaders[1]);
        GLint linked = GL_FALSE;
        glGetProgramiv(_program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    ~DepthProbe() { glDeleteProgram(_program); }
    DepthProbe(const DepthProbe&) = delete;
    DepthProbe& operator=(const DepthProbe&) = delete;

    // Takes z in normalised device coordinates, from -1 (near) to 1 (far). With the default depth
    // range the value compared is (z + 1) / 2, so z = 0.9 is tested as 0.95 and passes where the
    // buffer holds 1 but fails where it holds 0.5. A z outside -1 to 1 is clipped and draws
    // nothing. The quad fills whatever viewport is set.
    void draw(float z) {
        static const GLfloat corners[8] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        glUseProgram(_program);
        glUniform1f(glGetUniformLocation(_program, "u_z"), z);
        // With no buffer bound, the pointer given to glVertexAttribPointer is read as client
        // memory. With one bound, the address of corners would be taken as an offset into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Keeping depth writes off lets a test probe the same pixel several times without changing
        // the depth under test.
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Depth testing ends up off and depth writes on, whatever they were before, and the depth
        // function stays GL_LESS. Tests that check depth state must therefore read it before
        // probing.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisableVertexAttribArray(0);
        // Everything above went behind the state cache's back.
        GLStateCache::invalidateStateCache();
    }

private:
    static GLuint compile(GLenum type, const char* source) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        EXPECT_EQ(compiled, GL_TRUE);
        return shader;
    }

    GLuint _program = 0;
};

class CameraBrushTest : public test::GLTest {
protected:
    // Prepares the GL state the tests share: the default viewport covers the whole test surface,
    // frame buffer 0 is bound and the low eight stencil bits are writable. It stops early when the
    // base set-up skipped or failed, so no GL call here runs without a usable context.
    void SetUp() override {
        test::GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A program cache built by an earlier test without a context holds
        // empty programs; build it again under this one.
        GLProgram* clear = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_CAMERA_CLEAR);
        // Program 0 is GL's "no program", so a cached entry with that name could not draw
        // anything.
        if (clear == nullptr || clear->getProgram() == 0) {
            GLProgramCache::destroyInstance();
        }
        // The default viewport is static and outlives the test, so it is saved here and put back
        // in TearDown.
        savedDefaultViewport = Camera::getDefaultViewport();
        Camera::setDefaultViewport(0.0f, 0.0f, static_cast<float>(kSurfaceSize),
                                   static_cast<float>(kSurfaceSize));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glStencilMask(0xFF);
    }

    void TearDown() override {
        Camera::setDefaultViewport(savedDefaultViewport);
        // The visiting camera is static too; clearing it stops a later test from seeing a pointer
        // to a camera that belonged to this one.
        Camera::setVisitingCamera(nullptr);
        test::GLTest::TearDown();
    }

    experimental::Viewport savedDefaultViewport;
};

// ---------------------------------------------------------------------------
// Brushes

TEST_F(CameraBrushTest, ColourBrushFillsTheViewportWithItsColour) {
    struct Case {
        Color4F color;
        Color4B expected;
    };
    // The second colour has alpha 0.25 to show that the brush replaces what is there. Were the
    // colour scaled by its alpha over the black clear, blue would come out near 64 instead of 255.
    const Case cases[] = {
        {Color4F(1.0f, 0.0f, 0.0f, 1.0f), kBrushRed},
        {Color4F(0.0f, 0.5f, 1.0f, 0.25f), Color4B(0, 127, 255, 255)},
    };
    Camera* camera = Camera::create();
    for (const Case& c : cases) {
        clearTo(Color4F(0.0f, 0.0f, 0.0f, 1.0f));
        // Only the lower-left quarter is the viewport.
        glViewport(0, 0, kSurfaceSize / 2, kSurfaceSize / 2);
        // The colour brush also takes a depth; 1.0 puts it at the far plane.
        CameraBackgroundColorBrush* brush = CameraBackgroundBrush::createColorBrush(c.color, 1.0f);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->getBrushType(), CameraBackgroundBrush::BrushType::COLOR);
        camera->setBackgroundBrush(brush);
        camera->clearBackground();
        EXPECT_TRUE(isColor(8, 8, c.expected));
        // A pixel near the opposite corner lies outside the quarter viewport and must keep the
        // black of the clear.
        EXPECT_TRUE(isColor(kSurfaceSize - 8, kSurfaceSize - 8, Color4B(0, 0, 0, 255)));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(CameraBrushTest, DepthAndColourBrushesWriteTheirDepthAndRestoreTheDepthState) {
    struct Case {
        bool colour;
        float depth;
    };
    // Depths are in normalised device coordinates, so 0, 1, -0.5 and 0.5 end up in the buffer as
    // 0.5, 1, 0.25 and 0.75.
    const Case cases[] = {{false, 0.0f}, {false, 1.0f}, {true, -0.5f}, {true, 0.5f}};
    DepthProbe probe;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.colour ? "colour" : "depth") << " brush at " << c.depth);
        // The starting depth is chosen so that a brush that wrote nothing is caught. For depth 0
        // the buffer starts at 1, and the probe behind the brush, at 0.55, would wrongly pass. For
        // depth 0.5 it starts at 0, and the probe in front, at 0.7, would wrongly fail. This also
        // has to run before the depth mask is turned off below.
        clearTo(Color4F(0.0f, 0.0f, 1.0f, 1.0f), c.depth >= 0.5f ? 0.0f : 1.0f);
        // A state the brush must give back as it found it.
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glStencilMask(0x0F);

        CameraBackgroundBrush* brush =
            c.colour ? static_cast<CameraBackgroundBrush*>(
                           CameraBackgroundBrush::createColorBrush(Color4F(1, 0, 0, 1), c.depth))
                     : CameraBackgroundBrush::createDepthBrush(c.depth);
        ASSERT_NE(brush, nullptr);
        // No camera is passed: the depth and colour brushes are expected to draw without one, into
        // the current viewport.
        brush->drawBackground(nullptr);

        // A depth brush must leave the colour buffer alone, so the blue of the clear is still
        // there; a colour brush covers it in red.
        EXPECT_TRUE(isColor(32, 32, c.colour ? kBrushRed : kBlue));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        GLint function = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &function);
        EXPECT_EQ(function, GL_LEQUAL);
        GLboolean depthWrite = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        EXPECT_EQ(depthWrite, GL_FALSE);
        GLint stencilWrite = 0;
        glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilWrite);
        // The stencil write mask is the exception among the states set above: it went in as 0x0F
        // and is expected to come out as 0xFFFFF, not as it was.
        EXPECT_EQ(stencilWrite, 0xFFFFF);
        GLboolean colorMask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        // A colour mask left off after a depth brush would make later drawing invisible, the
        // probe's green included.
        EXPECT_TRUE(colorMask[0] && colorMask[1] && colorMask[2] && colorMask[3]);

        // Behind the written depth the probe fails, in front of it it passes.
        const Color4B before = readPixel(32, 32);
        // For brush depth 0 the probes compare 0.55 and then 0.45 with the stored 0.5: the first
        // fails GL_LESS and the second passes. For brush depth 1 the first probe is at 1.1, beyond
        // the far plane, so it is clipped and the pixel stays the same for that reason.
        probe.draw(c.depth + 0.1f);
        EXPECT_TRUE(isColor(32, 32, before));
        probe.draw(c.depth - 0.1f);
        EXPECT_TRUE(isColor(32, 32, kBrushGreen));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// In a frame buffer object whose depth is a render buffer the brush may
// clear instead of drawing; the depth left behind must be the same, over
// the whole viewport and nowhere outside it, with the clear depth given back.
TEST_F(CameraBrushTest, DepthBrushInAFrameBufferObjectWritesItsDepthOverTheViewportOnly) {
    GLuint buffers[2] = {0, 0};
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    // Four bits a channel hold 0 and full intensity exactly, so the pure red, green and blue used
    // in these tests lose nothing in this format.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, kSurfaceSize, kSurfaceSize);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kSurfaceSize, kSurfaceSize);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    struct Case {
        float depth;
        int viewportSide;  // the brush's viewport, from the corner
    };
    // The first case raises the stored 0.5 to 1, the second lowers it to 0, and the third raises
    // it in the lower-left quarter alone. The third matters because glClear ignores the viewport:
    // a brush that clears has to limit itself in some other way.
    const Case cases[] = {{1.0f, kSurfaceSize}, {-1.0f, kSurfaceSize}, {1.0f, kSurfaceSize / 2}};
    DepthProbe probe;
    // The inside point falls within both viewport sizes; the outside point, near the opposite
    // corner, falls within the full one alone.
    const int inside = kSurfaceSize / 4;
    const int outside = kSurfaceSize - 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "depth " << c.depth << ", viewport " << c.viewportSide);
        // Depth 0.5 everywhere, the clear depth left at 0.25 for the brush
        // to give back.
        glViewport(0, 0, kSurfaceSize, kSurfaceSize);
        clearTo(Color4F(0.0f, 0.0f, 1.0f, 1.0f), 0.5f);
        glClearDepthf(0.25f);
        glViewport(0, 0, c.viewportSide, c.viewportSide);
        CameraBackgroundBrush::createDepthBrush(c.depth)->drawBackground(nullptr);
        // The probe fills the current viewport, so the full one is set again before it draws;
        // otherwise the outside point would stay blue in the third case whatever depth it held.
        glViewport(0, 0, kSurfaceSize, kSurfaceSize);

        GLfloat clearDepth = 0.0f;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
        // Exact comparison works because 0.25 has an exact binary representation. The value
        // differs from both 0.5 and the brush depths, so a brush that forgot to put it back would
        // show.
        EXPECT_EQ(clearDepth, 0.25f);
        EXPECT_TRUE(isColor(inside, inside, kBlue));  // colour untouched
        // A probe just nearer than the far plane passes where the brush
        // wrote 1 (window depth), and fails where 0.5 or 0 remained.
        probe.draw(0.9f);
        EXPECT_TRUE(isColor(inside, inside, c.depth > 0.0f ? kBrushGreen : kBlue));
        // Green is expected here in the first case alone. In the second the depth is 0 and in the
        // third it is still 0.5, and the probe at 0.95 fails against both.
        EXPECT_TRUE(isColor(outside, outside,
                            c.viewportSide == kSurfaceSize && c.depth > 0.0f ? kBrushGreen : kBlue));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, buffers);
}

TEST_F(CameraBrushTest, NoneBrushLeavesTheBufferAlone) {
    clearTo(Color4F(0.0f, 1.0f, 0.0f, 1.0f));
    Camera* camera = Camera::create();
    CameraBackgroundBrush* brush = CameraBackgroundBrush::createNoneBrush();
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->getBrushType(), CameraBackgroundBrush::BrushType::NONE);
    camera->setBackgroundBrush(brush);
    EXPECT_TRUE(camera->isBrushValid());

    // The journal starts after the clear and the brush set-up, so their GL calls do not count. It
    // is checked before the pixel is read back.
    GLCallJournal journal;
    camera->clearBackground();
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_TRUE(isColor(32, 32, kBrushGreen));
}

TEST_F(CameraBrushTest, EveryCameraStartsWithADepthBrushAtTheFarPlane) {
    Camera* camera = Camera::create();
    auto* brush = dynamic_cast<CameraBackgroundDepthBrush*>(camera->getBackgroundBrush());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->getBrushType(), CameraBackgroundBrush::BrushType::DEPTH);
    EXPECT_FLOAT_EQ(brush->getDepth(), 1.0f);
    EXPECT_TRUE(camera->isBrushValid());

    // It clears depth to the far plane and leaves the colour.
    clearTo(Color4F(0.0f, 0.0f, 1.0f, 1.0f), 0.0f);
    // Depth was cleared to 0, where nothing can pass GL_LESS, so the green probe below proves that
    // the default brush rewrote it.
    camera->clearBackground();
    EXPECT_TRUE(isColor(32, 32, kBlue));
    DepthProbe probe;
    probe.draw(0.9f);
    EXPECT_TRUE(isColor(32, 32, kBrushGreen));
}

// ---------------------------------------------------------------------------
// Brush ownership (no GL needed, but the fixture keeps the pool tidy)

TEST_F(CameraBrushTest, BrushesAreRetainedWhileSetAndReleasedWhenReplaced) {
    Camera* camera = Camera::create();
    // Keeps the camera alive through the pool clear below, which drops the reference that create()
    // left to the pool.
    camera->retain();
    CameraBackgroundBrush* first = CameraBackgroundBrush::createDepthBrush(0.5f);
    CameraBackgroundBrush* second = CameraBackgroundBrush::createNoneBrush();
    first->retain();
    second->retain();
    // Draining the pool leaves the test's own reference as the sole one, so the counts that follow
    // are exact: 1 is the test, 2 is the test plus the camera.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(first->getReferenceCount(), 1u);

    camera->setBackgroundBrush(first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // Setting the brush it already holds must not free it.
    first->release();
    camera->setBackgroundBrush(first);
    ASSERT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(camera->getBackgroundBrush(), first);
    // Takes the test's reference back, so that first survives being replaced below and its count
    // can still be read.
    first->retain();

    camera->setBackgroundBrush(second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);

    camera->setBackgroundBrush(nullptr);
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_FALSE(camera->isBrushValid());
    // Having no brush is a legal state: clearBackground() must then make no GL calls instead of
    // using a null pointer.
    GLCallJournal journal;
    camera->clearBackground();
    EXPECT_TRUE(journal.entries.empty());

    camera->setBackgroundBrush(second);
    // This is the camera's last reference. Its destruction must let go of the brush, taking second
    // from 2 back to 1.
    camera->release();
    EXPECT_EQ(second->getReferenceCount(), 1u);
    first->release();
    second->release();
}

// ---------------------------------------------------------------------------
// Frame buffers and render order

// Notes, for each pass that draws it, the frame buffer bound and the viewport.
class PassRecorder : public Node {
public:
    struct Pass {
        Camera* camera;
        GLint frameBuffer;
        GLint viewport[4];
    };

    // Queries GL directly while the scene is being drawn, so it sees the state the current camera
    // has applied and not what is restored later. The renderer argument is unused, which lets the
    // test render with a null one.
    void draw(Renderer*, const Mat4&, uint32_t) override {
        Pass pass{Camera::getVisitingCamera(), 0, {0, 0, 0, 0}};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &pass.frameBuffer);
        glGetIntegerv(GL_VIEWPORT, pass.viewport);
        passes.push_back(pass);
    }

    std::vector<Pass> passes;
};

// Makes a square frame buffer with a colour target of the same size. fid is the id that camera
// render order is computed from. The result may be null, so callers check it before use.
experimental::FrameBuffer* makeFrameBuffer(uint8_t fid, int32_t size) {
    experimental::FrameBuffer* frameBuffer = experimental::FrameBuffer::create(fid, size, size);
    experimental::RenderTarget* target = experimental::RenderTarget::create(size, size);
    if (frameBuffer != nullptr && target != nullptr) {
        frameBuffer->attachRenderTarget(target);
    }
    return frameBuffer;
}

TEST_F(CameraBrushTest, ACameraWithAFrameBufferDrawsThereFirstAndRestoresTheScreen) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    scene->onEnter();
    Camera* screen = scene->getDefaultCamera();
    // Blue on the screen and red off screen make it clear which buffer each brush reached.
    screen->setBackgroundBrush(CameraBackgroundBrush::createColorBrush(Color4F(0, 0, 1, 1), 1.0f));

    experimental::FrameBuffer* frameBuffer = makeFrameBuffer(1, 16);
    ASSERT_NE(frameBuffer, nullptr);
    Camera* offscreen = Camera::create();
    offscreen->setFrameBufferObject(frameBuffer);
    offscreen->setBackgroundBrush(CameraBackgroundBrush::createColorBrush(Color4F(1, 0, 0, 1), 1.0f));
    // The offscreen camera joins after the default camera yet must draw first, so the order comes
    // from its frame buffer and not from when it was added.
    scene->addChild(offscreen);

    auto* recorder = new PassRecorder();
    scene->addChild(recorder);
    // The node was made with new and not put in the pool, so the test gives up its own reference;
    // the scene's keeps the recorder alive while its passes are read.
    recorder->release();

    clearTo(Color4F(0.0f, 0.0f, 0.0f, 1.0f));
    // An odd viewport, unlike both cameras' own, so that the check after rendering can tell a
    // restored viewport from one a camera left behind.
    glViewport(1, 2, 30, 40);
    scene->render(nullptr, Mat4::IDENTITY, nullptr);

    ASSERT_EQ(recorder->passes.size(), 2u);
    const PassRecorder::Pass& first = recorder->passes[0];
    EXPECT_EQ(first.camera, offscreen);
    EXPECT_EQ(first.frameBuffer, static_cast<GLint>(frameBuffer->getFBO()));
    // The arrays are copied into vectors because comparing raw arrays would compare addresses. The
    // viewport is the frame buffer's full 16 x 16, not the default viewport.
    EXPECT_EQ(std::vector<GLint>(first.viewport, first.viewport + 4), (std::vector<GLint>{0, 0, 16, 16}));
    const PassRecorder::Pass& second = recorder->passes[1];
    EXPECT_EQ(second.camera, screen);
    EXPECT_EQ(second.frameBuffer, 0);
    EXPECT_EQ(std::vector<GLint>(second.viewport, second.viewport + 4),
              (std::vector<GLint>{0, 0, kSurfaceSize, kSurfaceSize}));

    // Afterwards the screen is bound again with the viewport it had.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 30, 40}));

    EXPECT_TRUE(isColor(32, 32, kBlue));
    // Pixels are read from the bound frame buffer, so the offscreen one is bound for these two
    // checks. Pixel (15, 15) is its last, which shows that the brush covered it to the corner.
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer->getFBO());
    EXPECT_TRUE(isColor(8, 8, kBrushRed));
    EXPECT_TRUE(isColor(15, 15, kBrushRed));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    scene->onExit();
}

TEST_F(CameraBrushTest, TheDefaultFrameBufferDrawsIntoTheDefaultViewport) {
    // The default frame buffer wraps the view's and has no size of its own.
    auto* view = new test::HeadlessGLView(Size(64.0f, 64.0f), nullptr);
    experimental::FrameBuffer* defaultFrameBuffer = experimental::FrameBuffer::getOrCreateDefaultFBO(view);
    view->release();
    ASSERT_NE(defaultFrameBuffer, nullptr);
    Camera* camera = Camera::create();
    camera->setFrameBufferObject(defaultFrameBuffer);
    // The viewport is read between apply() and restore(), as restore() puts the earlier one back.
    camera->apply();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    camera->restore();
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4),
              (std::vector<GLint>{0, 0, kSurfaceSize, kSurfaceSize}));
    camera->setFrameBufferObject(nullptr);
}

// The expected orders follow frame buffer id * 256 + depth, with a camera on the screen counted as
// id 127. So "one/5" is 256 + 5 = 261, "one/-3" is 253 and "screen/-1" is 127 * 256 - 1 = 32511.
// Screen cameras thus sort after those on buffers 1 and 2, and a negative depth reaches just below
// its buffer's multiple of 256.
TEST_F(CameraBrushTest, CamerasOrderByFrameBufferThenDepthThenJoining) {
    Scene* scene = Scene::create();
    scene->onEnter();
    experimental::FrameBuffer* one = makeFrameBuffer(1, 8);
    experimental::FrameBuffer* two = makeFrameBuffer(2, 8);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);

    struct Entry {
        const char* name;
        experimental::FrameBuffer* frameBuffer;
        int8_t depth;
        int32_t order;
    };
    const Entry entries[] = {
        {"two/0", two, 0, 512},       {"one/5", one, 5, 261},
        {"one/-3", one, -3, 253},     {"screen/-1", nullptr, -1, 32511},
        {"one/5 later", one, 5, 261},
    };
    std::vector<Camera*> cameras;
    for (const Entry& entry : entries) {
        Camera* camera = Camera::create();
        camera->setName(entry.name);
        camera->setFrameBufferObject(entry.frameBuffer);
        camera->setDepth(entry.depth);
        scene->addChild(camera);
        EXPECT_EQ(camera->getRenderOrder(), entry.order) << entry.name;
        cameras.push_back(camera);
    }
    // Reads the scene's list afresh on each call, so it can be used before and after a camera
    // changes its order.
    auto names = [&] {
        std::vector<std::string> result;
        for (Camera* camera : scene->getCameras()) {
            result.push_back(camera == scene->getDefaultCamera() ? "default" : camera->getName());
        }
        return result;
    };
    EXPECT_EQ(names(),
              (std::vector<std::string>{"one/-3", "one/5", "one/5 later", "two/0", "screen/-1", "default"}));

    // A camera that moves to the order of one that joined before it still
    // comes after it.
    cameras[0]->setFrameBufferObject(nullptr);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"one/-3", "one/5", "one/5 later", "screen/-1", "default", "two/0"}));
    scene->onExit();
}

TEST_F(CameraBrushTest, SettingTheSameFrameBufferAgainKeepsIt) {
    experimental::FrameBuffer* frameBuffer = makeFrameBuffer(3, 8);
    ASSERT_NE(frameBuffer, nullptr);
    frameBuffer->retain();
    // Removes the pool's reference, so the test's own is the one left. The camera below is made
    // with new and so is not touched by the pool.
    PoolManager::getInstance()->getCurrentPool()->clear();
    Camera* camera = new Camera();
    camera->setFrameBufferObject(frameBuffer);
    frameBuffer->release();
    // The camera now holds the last reference, so releasing before retaining would destroy the
    // frame buffer in the middle of the call.
    camera->setFrameBufferObject(frameBuffer);
    ASSERT_EQ(frameBuffer->getReferenceCount(), 1u);
    // Id 3 gives 768, and a new camera's depth is -1, so the order is 767.
    EXPECT_EQ(camera->getRenderOrder(), 3 * 256 - 1);
    camera->release();
}

// ---------------------------------------------------------------------------
// Sky box

// Six 8 x 8 faces of distinct colours written as PNG files.
class SkyBoxFaces {
public:
    SkyBoxFaces() : _dir("skybox") {
        // One index ties everything together: face i has the file kNames[i], the path paths[i] and
        // the colour colorOf(i). createBrush() passes the paths in this same order, so reordering
        // one list means reordering the others.
        static const char* const kNames[6] = {"px.png", "nx.png", "py.png", "ny.png", "pz.png", "nz.png"};
        for (int face = 0; face < 6; ++face) {
            const Color4B color = colorOf(face);
            std::vector<unsigned char> pixels;
            for (int i = 0; i < 8 * 8; ++i) {
                // Four bytes a pixel, 256 for the 8 x 8 face.
                pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
            }
            auto* image = new Image();
            EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8));
            paths.push_back(_dir.file(kNames[face]));
            EXPECT_TRUE(image->saveToFile(paths.back(), false));
            image->release();
        }
    }

    static Color4B colorOf(int face) {
        static const Color4B kColors[6] = {
            Color4B(255, 0, 0, 255),   Color4B(0, 255, 0, 255),   Color4B(0, 0, 255, 255),
            Color4B(255, 255, 0, 255), Color4B(255, 0, 255, 255), Color4B(0, 255, 255, 255),
        };
        return kColors[face];
    }

    CameraBackgroundSkyBoxBrush* createBrush() const {
        return CameraBackgroundBrush::createSkyboxBrush(paths[0], paths[1], paths[2], paths[3], paths[4],
                                                        paths[5]);
    }

    std::vector<std::string> paths;

private:
    // Owns the directory the PNG files are written to, so the object should outlive the calls that
    // load them.
    test::TempDir _dir;
};

// Indices into the face order of SkyBoxFaces, for the two faces the camera test looks at.
constexpr int kNegativeZ = 5;
constexpr int kPositiveZ = 4;

TEST_F(CameraBrushTest, SkyBoxShowsTheFaceTheCameraLooksAt) {
    SkyBoxFaces faces;
    for (bool withVAO : {true, false}) {
        SCOPED_TRACE(withVAO ? "with vertex-array objects" : "without vertex-array objects");
        // The capabilities are chosen before the brush is created, so its set-up and its drawing
        // both run under the same setting.
        if (withVAO) {
            test::useDriverCapabilities();
        } else {
            test::useNoCapabilities();
        }
        CameraBackgroundSkyBoxBrush* brush = faces.createBrush();
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->getBrushType(), CameraBackgroundBrush::BrushType::SKYBOX);
        ASSERT_NE(brush->getTexture(), nullptr);
        EXPECT_EQ(brush->getTexture()->getPixelsWide(), 8);

        Camera* camera = Camera::create();
        camera->setBackgroundBrush(brush);
        EXPECT_TRUE(camera->isBrushValid());

        // Looking down -z.
        clearTo(Color4F(0.0f, 0.0f, 0.0f, 1.0f));
        camera->clearBackground();
        // The centre of the view meets the middle of the -z face, so cyan is expected; after the
        // half turn about y it is the +z face's magenta.
        EXPECT_TRUE(isColor(32, 32, SkyBoxFaces::colorOf(kNegativeZ)));

        // Turned round: +z.
        camera->setRotation3D(Vec3(0.0f, 180.0f, 0.0f));
        clearTo(Color4F(0.0f, 0.0f, 0.0f, 1.0f));
        camera->clearBackground();
        EXPECT_TRUE(isColor(32, 32, SkyBoxFaces::colorOf(kPositiveZ)));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // Puts the state back by direct GL calls for the next round, which makes the state cache's
        // record stale, hence the invalidation.
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        GLStateCache::invalidateStateCache();
        // Drops the pooled brush and camera now, before the next round switches the capabilities
        // they were created under.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(CameraBrushTest, AnInactiveSkyBoxDrawsNothingAndIsNotValid) {
    SkyBoxFaces faces;
    CameraBackgroundSkyBoxBrush* brush = faces.createBrush();
    ASSERT_NE(brush, nullptr);
    // The faces have loaded, so the brush is invalid purely because it is switched off, and the
    // camera's isBrushValid() must report the same.
    brush->setActived(false);
    EXPECT_FALSE(brush->isValid());
    Camera* camera = Camera::create();
    camera->setBackgroundBrush(brush);
    EXPECT_FALSE(camera->isBrushValid());

    clearTo(Color4F(0.0f, 1.0f, 0.0f, 1.0f));
    GLCallJournal journal;
    camera->clearBackground();
    // Unlike the none brush, this one is held just to issuing no draw call; other GL calls would
    // not fail the test.
    EXPECT_EQ(journal.count("glDrawElements"), 0u);
    EXPECT_TRUE(isColor(32, 32, kBrushGreen));
}

TEST_F(CameraBrushTest, ASkyBoxWithoutAllItsFacesIsRefused) {
    SkyBoxFaces faces;
    LogCapture logs;
    // Five of the paths are real files and the last does not exist, so one bad face must be enough
    // to give a null brush. The log has to name that file.
    EXPECT_EQ(CameraBackgroundBrush::createSkyboxBrush(faces.paths[0], faces.paths[1], faces.paths[2],
                                                       faces.paths[3], faces.paths[4], "missing-face.png"),
              nullptr);
    EXPECT_TRUE(logs.contains("missing-face.png"));
}

}  // namespace
}  // namespace lark
