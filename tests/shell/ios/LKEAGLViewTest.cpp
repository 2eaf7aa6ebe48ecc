// The GL surface view and its renderer object: sizes, colour and depth
// formats, resize, multisample resolve, discard, present, set-up failure
// and tear-down, on a real headless GL context.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/FramebufferBindings.h"
#include "lark/platform/standin/HeadlessLayerBackend.h"
#include "lark/scene/Director.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "lark/shell/ios/LKES2Renderer.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/SurfaceViewSupport.h"

namespace lark {
namespace {

using standin::EAGLContext;
using test::isColor;
using test::PixelRect;
using test::readPixel;
using test::sameColor;

// Drives surface views through real GL calls and reads the outcome back from GL object parameters,
// framebuffer attachments, pixels and the counters the context keeps. laidOutView builds a view,
// lays it out so that its buffers get storage, and makes its context current; the static helpers
// then ask whichever context is current, so a test holding two views must mind which one that is.
// The query helpers put back the binding they found, so a later status check still sees the view's
// own framebuffer. Views are locals of the test bodies and are gone before TearDown shuts the
// director down.
class LKEAGLViewTest : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, but TearDown still runs, so shutting down has
    // to work when no view was ever made.
    void SetUp() override {
        if (!test::surfaceViewsAvailable()) {
            GTEST_SKIP() << "no GL context for surface views on this machine";
        }
    }

    void TearDown() override { test::shutDownDirector(); }

    // A view laid out at its size, its context current.
    std::unique_ptr<LKEAGLView> laidOutView(const Size& points, float scale = 1.0f,
                                            const std::string& format = standin::kEAGLColorFormatRGBA8,
                                            GLenum depth = 0, bool multiSampling = false,
                                            unsigned int samples = 0) {
        // A null view is passed on, not asserted here, because a fatal assertion cannot be used in
        // a function that returns a value; callers check it themselves.
        std::unique_ptr<LKEAGLView> view =
            test::makeSurfaceView(points, scale, format, depth, multiSampling, samples);
        if (view != nullptr) {
            view->layoutSubviews();
            // With several views alive, the one made last is current afterwards, and GL names read
            // from an older view would be looked up in the wrong context.
            view->getContext()->makeCurrent();
        }
        return view;
    }

    // GL reports parameters for the bound renderbuffer only, so the asked one is bound for the
    // query and the earlier binding restored. The name must belong to the current context.
    static GLint renderbufferParameter(GLuint renderbuffer, GLenum name) {
        GLint bound = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        GLint value = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, name, &value);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(bound));
        return value;
    }

    // Returns the renderbuffer name at an attachment point, or 0 when nothing or something other
    // than a renderbuffer is attached. GL never gives 0 to a real object, so callers can test
    // against it.
    static GLint attachedName(GLuint framebuffer, GLenum attachment) {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        GLint type = GL_NONE;
        // The type is asked first because ES 2 raises an error when the name of an empty
        // attachment is queried, and that error would surface in a later glGetError.
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        GLint name = 0;
        if (type == GL_RENDERBUFFER) {
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        return name;
    }

    // Clears whichever framebuffer is bound, which for a multisampled view is the multisample one
    // and not the default one.
    static void clearTo(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Each glGetError call returns and clears one flag, and several can be pending, so it is
    // repeated until none is left.
    static void drainGLErrors() {
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// 320 x 568 points at scale 2 give 640 x 1136 pixels. The pixel size is known from the start,
// while the surface size stays zero until the first layout gives the buffers storage.
TEST_F(LKEAGLViewTest, PixelSizeIsPointsTimesTheContentScale) {
    std::unique_ptr<LKEAGLView> view = test::makeSurfaceView(Size(320, 568), 2.0f);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getWidth(), 640);
    EXPECT_EQ(view->getHeight(), 1136);
    EXPECT_TRUE(view->surfaceSize().equals(Size(0, 0)));
    view->layoutSubviews();
    EXPECT_TRUE(view->surfaceSize().equals(Size(640, 1136)));
    EXPECT_EQ(renderbufferParameter(view->getRenderer()->colorRenderBuffer(), GL_RENDERBUFFER_WIDTH), 640);
    EXPECT_EQ(renderbufferParameter(view->getRenderer()->colorRenderBuffer(), GL_RENDERBUFFER_HEIGHT), 1136);

    // Bounds are truncated to whole points before scaling.
    std::unique_ptr<LKEAGLView> odd = test::makeSurfaceView(Size(100.7f, 50.5f), 1.5f);
    // 100.7 is cut to 100 and gives 150; scaling first would give 151.05 and so 151. The height
    // comes to 75 in either order, so the width is what tells the two apart.
    EXPECT_EQ(odd->getWidth(), 150);
    EXPECT_EQ(odd->getHeight(), 75);
}

// The 565 name selects 16-bit storage and the sRGB name gets plain RGBA8. The conversion is
// checked by itself and then through the format GL reports for real buffers.
TEST_F(LKEAGLViewTest, ColourFormatNamesSelectTheStorage) {
    struct Case {
        const char* name;
        GLenum expected;
    };
    const Case cases[] = {
        {standin::kEAGLColorFormatRGB565, GL_RGB565},
        {standin::kEAGLColorFormatRGBA8, GL_RGBA8_OES},
        {"EAGLColorFormatSRGBA8", GL_RGBA8_OES},
        {"", GL_RGBA8_OES},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LKEAGLView::convertPixelFormat(c.name), c.expected) << c.name;
        // The multisample colour buffer takes the converted format.
        std::unique_ptr<LKEAGLView> view = laidOutView(Size(8, 8), 1.0f, c.name, 0, true, 4);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(
            renderbufferParameter(view->getRenderer()->msaaColorBuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT),
            static_cast<GLint>(c.expected))
            << c.name;
    }
    // The layer-backed colour buffer follows the layer's format.
    std::unique_ptr<LKEAGLView> rgb565 = laidOutView(Size(8, 8), 1.0f, standin::kEAGLColorFormatRGB565);
    EXPECT_EQ(
        renderbufferParameter(rgb565->getRenderer()->colorRenderBuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT),
        GL_RGB565);
    // Made after the 565 buffer has been queried, because this call makes the new view's context
    // current and the first view's names would no longer resolve as meant.
    std::unique_ptr<LKEAGLView> rgba8 = laidOutView(Size(8, 8));
    EXPECT_EQ(
        renderbufferParameter(rgba8->getRenderer()->colorRenderBuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT),
        GL_RGBA8_OES);
}

// No depth format leaves both points empty, a depth-only format fills one, and the packed format
// fills depth and stencil with the same renderbuffer.
TEST_F(LKEAGLViewTest, DepthFormatsDecideTheAttachments) {
    struct Case {
        GLenum depthFormat;
        bool depthAttached;
        bool stencilAttached;
    };
    const Case cases[] = {
        {0, false, false},
        {GL_DEPTH_COMPONENT16, true, false},
        {GL_DEPTH24_STENCIL8_OES, true, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<LKEAGLView> view =
            laidOutView(Size(16, 16), 1.0f, standin::kEAGLColorFormatRGBA8, c.depthFormat);
        ASSERT_NE(view, nullptr);
        auto* renderer = static_cast<LKES2Renderer*>(view->getRenderer());
        const GLuint framebuffer = renderer->defaultFrameBuffer();
        EXPECT_EQ(attachedName(framebuffer, GL_COLOR_ATTACHMENT0),
                  static_cast<GLint>(renderer->colorRenderBuffer()));
        EXPECT_EQ(attachedName(framebuffer, GL_DEPTH_ATTACHMENT) != 0, c.depthAttached) << c.depthFormat;
        EXPECT_EQ(attachedName(framebuffer, GL_STENCIL_ATTACHMENT) != 0, c.stencilAttached) << c.depthFormat;
        if (c.stencilAttached) {
            // One buffer serves both.
            EXPECT_EQ(attachedName(framebuffer, GL_STENCIL_ATTACHMENT),
                      static_cast<GLint>(renderer->depthBuffer()));
            EXPECT_EQ(attachedName(framebuffer, GL_DEPTH_ATTACHMENT),
                      static_cast<GLint>(renderer->depthBuffer()));
        }
        // attachedName restored the binding, so this status is that of the framebuffer the view
        // left bound.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
}

// Grows a view from 100 x 50 to 200 x 80 and checks that the sizes kept by view and renderer agree
// with the storage GL reports.
TEST_F(LKEAGLViewTest, ResizeReallocatesAtTheNewSize) {
    std::unique_ptr<LKEAGLView> view =
        laidOutView(Size(100, 50), 1.0f, standin::kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES);
    auto* renderer = static_cast<LKES2Renderer*>(view->getRenderer());
    // Taken before the resize, so that the later comparison shows the same GL object was kept.
    const GLuint depth = renderer->depthBuffer();
    view->setFrame(Rect(0, 0, 200, 80));
    view->layoutSubviews();
    EXPECT_TRUE(view->surfaceSize().equals(Size(200, 80)));
    EXPECT_TRUE(renderer->backingSize().equals(Size(200, 80)));
    // The depth buffer is made once and given new storage.
    EXPECT_EQ(renderer->depthBuffer(), depth);
    EXPECT_EQ(renderbufferParameter(depth, GL_RENDERBUFFER_WIDTH), 200);
    EXPECT_EQ(renderbufferParameter(depth, GL_RENDERBUFFER_HEIGHT), 80);
    // ES 2 wants all attachments to have the same size, so a depth buffer left at 100 x 50 beside
    // a larger colour buffer could make this fail.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

// With the director stopped, a layout must neither reallocate nor draw. The new frame is not lost:
// the first layout after the restart picks it up.
TEST_F(LKEAGLViewTest, LayoutWhileTheDirectorIsNotValidDoesNothing) {
    std::unique_ptr<LKEAGLView> view = laidOutView(Size(40, 30));
    Director::getInstance()->stopAnimation();
    view->setFrame(Rect(0, 0, 80, 60));
    // Read after the stop and before the layout, so that a change can come from the layout alone.
    const uint32_t frames = Director::getInstance()->getTotalFrames();
    view->layoutSubviews();
    EXPECT_TRUE(view->surfaceSize().equals(Size(40, 30)));
    EXPECT_EQ(renderbufferParameter(view->getRenderer()->colorRenderBuffer(), GL_RENDERBUFFER_WIDTH), 40);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), frames);

    // The final count of frames + 1 covers this call as well as the layout, so restarting must not
    // draw a frame of its own.
    Director::getInstance()->startAnimation();
    view->layoutSubviews();
    EXPECT_TRUE(view->surfaceSize().equals(Size(80, 60)));
    // A valid layout draws one frame at once.
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), frames + 1);
}

// Follows a green clear from the colour buffer through swapBuffers to the pixels the drawable
// shows.
TEST_F(LKEAGLViewTest, PresentShowsTheColourBufferOnTheDrawable) {
    std::unique_ptr<LKEAGLView> view = laidOutView(Size(32, 16));
    EAGLContext* context = view->getContext();
    auto* drawable = dynamic_cast<standin::HeadlessLayerBackend*>(view->getLayer()->getBackend());
    ASSERT_NE(drawable, nullptr);
    // Presents are counted as a difference, so the test does not depend on what the layout did
    // before.
    const int32_t presents = context->getPresentCount();

    clearTo(0.0f, 1.0f, 0.0f);
    // A render buffer the frame left bound does not take the colour
    // buffer's place.
    GLuint stray = 0;
    glGenRenderbuffers(1, &stray);
    // The stray buffer has no storage, so presenting whatever happens to be bound could not show
    // the green frame.
    glBindRenderbuffer(GL_RENDERBUFFER, stray);
    view->swapBuffers();
    EXPECT_EQ(context->getPresentCount(), presents + 1);
    EXPECT_EQ(drawable->getWidth(), 32);
    EXPECT_EQ(drawable->getHeight(), 16);
    std::vector<uint8_t> shown = drawable->readShownPixels(*context);
    // Four bytes a pixel: 32 x 16 x 4 = 2048. This is fatal on a mismatch because the pixel check
    // below reads from the vector.
    ASSERT_EQ(shown.size(), 32u * 16u * 4u);
    EXPECT_TRUE(isColor(PixelRect(0, 0, 32, 16, shown), 0, 0, Color4B(0, 255, 0, 255)));
    // Names belong to a context, so the one that made the stray buffer must be current when it is
    // deleted.
    context->makeCurrent();
    glDeleteRenderbuffers(1, &stray);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Drawing lands in the multisample buffer, and swapBuffers has to resolve it into the default
// framebuffer, present it and bind the multisample framebuffer again.
TEST_F(LKEAGLViewTest, MultisampledDrawingIsResolvedIntoTheDefaultFrameBuffer) {
    std::unique_ptr<LKEAGLView> view =
        laidOutView(Size(24, 24), 1.0f, standin::kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES, true, 4);
    auto* renderer = static_cast<LKES2Renderer*>(view->getRenderer());
    EAGLContext* context = view->getContext();
    if (context->getMaxSamples() == 0) {
        GTEST_SKIP() << "the driver has no multisampling";
    }
    // The request for 4 samples is capped by the driver: a maximum of 2 gives 2, a maximum of 8
    // still gives 4.
    EXPECT_EQ(renderer->samplesToUse(), std::min(4u, static_cast<unsigned int>(context->getMaxSamples())));
    EXPECT_EQ(renderbufferParameter(renderer->msaaColorBuffer(), 0x8CAB /* GL_RENDERBUFFER_SAMPLES */),
              static_cast<GLint>(renderer->samplesToUse()));
    // Drawing goes to the multisample frame buffer.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), renderer->msaaFrameBuffer());

    // Red goes into the multisample buffer alone, so finding it in the default framebuffer proves
    // the resolve took place.
    clearTo(1.0f, 0.0f, 0.0f);
    view->swapBuffers();
    // The count starts with the context, so exactly 1 also means that the layout resolved nothing.
    EXPECT_EQ(context->getResolveCount(), 1);
    EXPECT_TRUE(sameColor(readPixel(renderer->defaultFrameBuffer(), 5, 5), Color4B(255, 0, 0, 255)));
    // Ready for the next frame.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // Without this rebinding the next frame would be drawn straight into the default framebuffer
    // and then overwritten by the resolve. The check also relies on readPixel leaving the binding
    // as it was.
    EXPECT_EQ(static_cast<GLuint>(bound), renderer->msaaFrameBuffer());
    auto* drawable = dynamic_cast<standin::HeadlessLayerBackend*>(view->getLayer()->getBackend());
    std::vector<uint8_t> shown = drawable->readShownPixels(*context);
    ASSERT_FALSE(shown.empty());
    const PixelRect shownPixels(0, 0, drawable->getWidth(), drawable->getHeight(), shown);
    EXPECT_TRUE(isColor(shownPixels, 0, 0, Color4B(255, 0, 0, 255)));
}

// Without depth or multisampling there is nothing to drop, since the colour buffer is what gets
// presented. A multisampled view can drop its multisample colour once it is resolved, and names
// the read framebuffer because that is the source of the resolve. The packed depth and stencil
// buffer is named by its depth attachment alone.
TEST_F(LKEAGLViewTest, DiscardDropsWhatNeedNotBeKept) {
    struct Case {
        GLenum depthFormat;
        bool multiSampling;
        int discards;
        GLenum target;
        std::vector<GLenum> attachments;
    };
    const Case cases[] = {
        {0, false, 0, 0, {}},
        {GL_DEPTH24_STENCIL8_OES, false, 1, GL_FRAMEBUFFER, {GL_DEPTH_ATTACHMENT}},
        {0, true, 1, standin::kGLReadFramebuffer, {GL_COLOR_ATTACHMENT0}},
        {GL_DEPTH24_STENCIL8_OES,
         true,
         1,
         standin::kGLReadFramebuffer,
         {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<LKEAGLView> view =
            laidOutView(Size(8, 8), 1.0f, standin::kEAGLColorFormatRGBA8, c.depthFormat, c.multiSampling, 2);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isDiscardFramebufferSupported());
        // Errors left from set-up are removed so that the check at the end of the loop speaks for
        // swapBuffers only.
        drainGLErrors();
        view->swapBuffers();
        EAGLContext* context = view->getContext();
        EXPECT_EQ(context->getDiscardCount(), c.discards) << c.depthFormat << " " << c.multiSampling;
        // In the row without a discard the target and list are fillers and are not compared.
        if (c.discards > 0) {
            EXPECT_EQ(context->getLastDiscardTarget(), c.target);
            EXPECT_EQ(context->getLastDiscardAttachments(), c.attachments);
        }
        // Presenting must happen once in each row, whether or not something was discarded.
        EXPECT_EQ(context->getPresentCount(), 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// Both the view and the renderer's own factory answer a refused context with null instead of a
// half-made object.
TEST_F(LKEAGLViewTest, NoContextMeansNoViewAndTheRequirementIsReported) {
    test::LogCapture log;
    {
        // The refusal lasts until the end of this block. The view made after it must succeed,
        // which shows that a failed attempt leaves nothing behind that blocks the next.
        EAGLContext::ScopedCreationFailure refuse;
        EXPECT_EQ(test::makeSurfaceView(Size(10, 10)), nullptr);
        EXPECT_EQ(LKES2Renderer::create(0, GL_RGBA8_OES, nullptr, false, 0), nullptr);
    }
    EXPECT_TRUE(log.contains("OpenGL ES 2.O is required."));
    EXPECT_NE(test::makeSurfaceView(Size(10, 10)), nullptr);
}

// Destroying a view has to delete its buffers in its own context and then put back the context
// that was current.
TEST_F(LKEAGLViewTest, TearDownDeletesOnlyItsOwnContextsBuffers) {
    std::unique_ptr<LKEAGLView> first =
        laidOutView(Size(8, 8), 1.0f, standin::kEAGLColorFormatRGBA8, GL_DEPTH_COMPONENT16);
    std::unique_ptr<LKEAGLView> second =
        laidOutView(Size(8, 8), 1.0f, standin::kEAGLColorFormatRGBA8, GL_DEPTH_COMPONENT16);
    LKESRenderer* kept = second->getRenderer();
    // Each context numbers its own objects, so both views hold the same names.
    ASSERT_EQ(first->getRenderer()->defaultFrameBuffer(), kept->defaultFrameBuffer());

    second->getContext()->makeCurrent();
    // If the first view deleted its names while the second context was current, the equal names
    // would hit the second view's buffers, and the queries below would answer GL_FALSE.
    first.reset();
    EXPECT_EQ(EAGLContext::getCurrentContext(), second->getContext());
    EXPECT_EQ(glIsFramebuffer(kept->defaultFrameBuffer()), GL_TRUE);
    EXPECT_EQ(glIsRenderbuffer(kept->colorRenderBuffer()), GL_TRUE);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // The last view leaves no context current.
    second.reset();
    EXPECT_EQ(EAGLContext::getCurrentContext(), nullptr);
}

// Checks the text form of the renderer, the agreement of its two spellings of each getter, and the
// logging of GL errors.
TEST_F(LKEAGLViewTest, RendererDescribesItselfAndGLErrorsAreReported) {
    std::unique_ptr<LKEAGLView> view = laidOutView(Size(100, 50));
    auto* renderer = static_cast<LKES2Renderer*>(view->getRenderer());
    const std::string description = renderer->description();
    const std::string prefix = "<LKES2Renderer = ";
    const std::string suffix = " | size = 100x50>";
    // Eight characters are expected between prefix and suffix. The check is fatal because the
    // substr calls below cut at those positions.
    ASSERT_EQ(description.size(), prefix.size() + 8 + suffix.size()) << description;
    EXPECT_EQ(description.substr(0, prefix.size()), prefix);
    EXPECT_EQ(description.substr(prefix.size() + 8), suffix);
    // Finding no character outside the set means that all eight are digits or capital hex letters.
    EXPECT_EQ(description.substr(prefix.size(), 8).find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(renderer->defaultFramebuffer(), renderer->defaultFrameBuffer());
    EXPECT_EQ(renderer->colorRenderbuffer(), renderer->colorRenderBuffer());

    test::LogCapture log;
    // 0xFFFF names no capability, so GL records GL_INVALID_ENUM, which is the 0x0500 in the
    // message below.
    glEnable(0xFFFF);
    LKES2Renderer::checkGLError("resizeFromLayer", 42);
    EXPECT_EQ(log.last(), "OpenGL error 0x0500 in resizeFromLayer 42\n");
    // The first check consumed the error flag, so this one finds nothing and the log stays at one
    // entry.
    LKES2Renderer::checkGLError("resizeFromLayer", 43);
    EXPECT_EQ(log.count(), 1u);
}

// At scale 2 the point (10, 30) becomes (20, 60), and a rectangle has its size scaled along with
// its origin: 40 x 50 becomes 80 x 100.
TEST_F(LKEAGLViewTest, ViewPointsConvertToSurfacePixels) {
    std::unique_ptr<LKEAGLView> view = laidOutView(Size(160, 120), 2.0f);
    const Vec2 point = view->convertPointFromViewToSurface(Vec2(10, 30));
    EXPECT_FLOAT_EQ(point.x, 20.0f);
    EXPECT_FLOAT_EQ(point.y, 60.0f);
    const Rect rect = view->convertRectFromViewToSurface(Rect(10, 30, 40, 50));
    EXPECT_TRUE(rect.equals(Rect(20, 60, 80, 100)));
    // A view without area converts nothing.
    view->setFrame(Rect(0, 0, 0, 0));
    // An empty view has no ratio of pixels to points, so the answer must be zero and not an
    // infinity or NaN.
    EXPECT_EQ(view->convertPointFromViewToSurface(Vec2(10, 30)), Vec2::ZERO);
}

}  // namespace
}  // namespace lark
