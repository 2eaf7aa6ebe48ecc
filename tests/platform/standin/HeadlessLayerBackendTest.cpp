// The headless drawable behind a surface view: what a present shows, read
// back from real GL, while the engine goes on drawing, across resizes, with
// retained backing, through whole director frames, and with presents that
// swap images and presents that copy giving the same pixels.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Color.h"
#include "lark/platform/ResolutionPolicy.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/EAGLLayer.h"
#include "lark/platform/standin/HeadlessLayerBackend.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "lark/shell/ios/LKES2Renderer.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/SurfaceViewSupport.h"

namespace lark {
namespace {

using standin::EAGLContext;
using standin::HeadlessLayerBackend;
using test::everyPixel;
using test::PixelRect;

// A frame with a background and a box in another colour, so that a frame
// shown shifted, flipped or mixed with another is told apart.
struct Frame {
    Color4B background;
    Color4B box;
    int boxX, boxY, boxWidth, boxHeight;

    // The box is half open: the first frame's box starts at (2, 1) and measures 6 x 4, so x 2 to 7
    // and y 1 to 4 give blue while (8, 1) already gives red. The coordinates are those draw()
    // hands to glScissor, so expectation and drawing agree pixel for pixel.
    std::optional<Color4B> at(int x, int y) const {
        const bool inBox = x >= boxX && x < boxX + boxWidth && y >= boxY && y < boxY + boxHeight;
        return inBox ? box : background;
    }
};

// Primaries only, exact in RGB565 as well.
const Frame kFrames[] = {
    {Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), 2, 1, 6, 4},
    {Color4B(0, 255, 0, 255), Color4B(255, 255, 255, 255), 10, 3, 5, 7},
    {Color4B(0, 0, 255, 255), Color4B(255, 255, 0, 255), 1, 9, 4, 5},
    {Color4B(255, 0, 255, 255), Color4B(0, 255, 255, 255), 12, 0, 3, 3},
    {Color4B(255, 255, 255, 255), Color4B(0, 0, 0, 255), 4, 6, 9, 2},
};
constexpr int kFrameCount = static_cast<int>(sizeof(kFrames) / sizeof(kFrames[0]));

// glClear obeys the scissor test. With it off this fills the whole buffer, with it on just the
// scissor rectangle, which is how boxes are painted here without a shader or vertex data.
void clearTo(const Color4B& colour) {
    glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Draws `frame` into the bound frame buffer, leaving the scissor test off.
void draw(const Frame& frame) {
    // A caller may have left the scissor test on; the background would then reach just the old
    // rectangle and leave stale pixels around it.
    glDisable(GL_SCISSOR_TEST);
    clearTo(frame.background);
    glEnable(GL_SCISSOR_TEST);
    glScissor(frame.boxX, frame.boxY, frame.boxWidth, frame.boxHeight);
    clearTo(frame.box);
    glDisable(GL_SCISSOR_TEST);
}

class HeadlessLayerBackendTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so the bodies may assume that
    // surface views work. TearDown still runs after a skip.
    void SetUp() override {
        if (!test::surfaceViewsAvailable()) {
            GTEST_SKIP() << "no GL context for surface views on this machine";
        }
    }

    void TearDown() override { test::shutDownDirector(); }

    // A view laid out at its size, its context current.
    static std::unique_ptr<LKEAGLView> laidOutView(const Size& points, const std::string& format,
                                                   bool retainedBacking = false) {
        // May be null, and is then handed back as it is, so callers assert on the result before
        // using it.
        std::unique_ptr<LKEAGLView> view = LKEAGLView::viewWithFrame(
            Rect(0.0f, 0.0f, points.width, points.height), format, 0, retainedBacking, nullptr, false, 0);
        if (view != nullptr) {
            // With a scale of 1, points and pixels coincide, which lets the tests compare a
            // drawable's pixel size with the size they asked for in points. It is set before the
            // layout.
            view->setContentScaleFactor(1.0f);
            view->layoutSubviews();
            // The tests issue raw GL calls, which go to whichever context is current, so the
            // view's own must be current before the first draw.
            view->getContext()->makeCurrent();
        }
        return view;
    }

    static HeadlessLayerBackend* drawableOf(LKEAGLView* view) {
        // Gives null when the layer's backend is of another type.
        return dynamic_cast<HeadlessLayerBackend*>(view->getLayer()->getBackend());
    }

    static PixelRect shownPixels(LKEAGLView* view) {
        HeadlessLayerBackend* drawable = drawableOf(view);
        std::vector<uint8_t> shown = drawable->readShownPixels(*view->getContext());
        // Four bytes a pixel, so a 32 x 16 frame is 2048 bytes. This is an EXPECT because an
        // ASSERT returns without a value and cannot be used in a function that returns one.
        EXPECT_EQ(shown.size(), static_cast<size_t>(drawable->getWidth()) *
                                    static_cast<size_t>(drawable->getHeight()) * 4u);
        return PixelRect(0, 0, drawable->getWidth(), drawable->getHeight(), std::move(shown));
    }

    static ::testing::AssertionResult shows(LKEAGLView* view, const Frame& frame, const Size& size) {
        HeadlessLayerBackend* drawable = drawableOf(view);
        // The size is compared first, because the pixel check walks the dimensions read back: a
        // plain frame of the wrong size could otherwise match at every pixel it has.
        if (drawable->getWidth() != static_cast<int>(size.width) ||
            drawable->getHeight() != static_cast<int>(size.height)) {
            return ::testing::AssertionFailure()
                   << "the shown frame is " << drawable->getWidth() << " x " << drawable->getHeight()
                   << ", expected " << size.width << " x " << size.height;
        }
        return everyPixel(shownPixels(view), [&frame](int x, int y) { return frame.at(x, y); });
    }

    // Drawing goes on after a present without binding anything again, so the present and the read
    // back must both leave the view's own buffers bound and complete. The error check comes last
    // and also catches an error left by earlier GL calls.
    static void expectBindingsOfTheNextFrame(LKEAGLView* view) {
        GLint framebuffer = 0;
        GLint renderbuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        EXPECT_EQ(static_cast<GLuint>(framebuffer), view->getRenderer()->defaultFrameBuffer());
        EXPECT_EQ(static_cast<GLuint>(renderbuffer), view->getRenderer()->colorRenderBuffer());
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

struct PresentMode {
    const char* format;
    bool alwaysCopy;
};

// Each colour format is paired with both ways of presenting, so a fault in one path shows up under
// its own trace.
const PresentMode kModes[] = {
    {standin::kEAGLColorFormatRGBA8, false},
    {standin::kEAGLColorFormatRGBA8, true},
    {standin::kEAGLColorFormatRGB565, false},
    {standin::kEAGLColorFormatRGB565, true},
};

TEST_F(HeadlessLayerBackendTest, TheShownFrameStaysAsPresentedWhileTheNextIsDrawn) {
    const Size size(32, 16);
    for (const PresentMode& mode : kModes) {
        SCOPED_TRACE(std::string(mode.format) + (mode.alwaysCopy ? " copied" : " swapped"));
        std::unique_ptr<LKEAGLView> view = laidOutView(size, mode.format);
        ASSERT_NE(view, nullptr);
        HeadlessLayerBackend* drawable = drawableOf(view.get());
        ASSERT_NE(drawable, nullptr);
        drawable->setAlwaysCopy(mode.alwaysCopy);

        // Each pass draws frame i and then frame i + 1, so the loop stops one short: four passes
        // use the five frames, and four presents are counted below.
        for (int i = 0; i < kFrameCount - 1; ++i) {
            draw(kFrames[i]);
            view->swapBuffers();
            EXPECT_TRUE(shows(view.get(), kFrames[i], size)) << "frame " << i;
            expectBindingsOfTheNextFrame(view.get());
            // The engine draws the next frame; the drawable still shows
            // the one presented.
            draw(kFrames[i + 1]);
            // Makes sure the next frame's drawing has really landed before the read back.
            // Otherwise a drawable sharing its image with the render buffer could still look right
            // by luck of timing.
            glFinish();
            EXPECT_TRUE(shows(view.get(), kFrames[i], size)) << "frame " << i << " under the next";
            expectBindingsOfTheNextFrame(view.get());
        }
        EXPECT_EQ(view->getContext()->getPresentCount(), kFrameCount - 1);
        // The count tells which path was taken, which the pixels cannot: 4 copies when copying is
        // forced, 0 when images are swapped.
        EXPECT_EQ(drawable->getCopiedPresentCount(), mode.alwaysCopy ? kFrameCount - 1 : 0);
    }
}

TEST_F(HeadlessLayerBackendTest, CopiedAndSwappedPresentsShowTheSamePixels) {
    struct Case {
        const char* format;
        int tolerance;
    };
    // A copy into the RGBA8 pbuffer widens RGB565 by rounding, a read back
    // of the 565 image by repeating bits: the stored frame is the same, a
    // widened channel may differ by one.
    const Case cases[] = {{standin::kEAGLColorFormatRGBA8, 0}, {standin::kEAGLColorFormatRGB565, 1}};
    for (const Case& c : cases) {
        const char* format = c.format;
        SCOPED_TRACE(format);
        std::unique_ptr<LKEAGLView> swapped = laidOutView(Size(24, 20), format);
        std::unique_ptr<LKEAGLView> copied = laidOutView(Size(24, 20), format);
        ASSERT_NE(swapped, nullptr);
        ASSERT_NE(copied, nullptr);
        drawableOf(copied.get())->setAlwaysCopy(true);
        for (int i = 0; i < 3; ++i) {
            std::vector<uint8_t> shown[2];
            int slot = 0;
            for (LKEAGLView* view : {swapped.get(), copied.get()}) {
                // Two views are alive at once, each drawn through its own context, so the context
                // has to be switched before each draw or both frames would land in one view.
                view->getContext()->makeCurrent();
                draw(kFrames[i]);
                // A gradient in one corner: values between the primaries.
                glEnable(GL_SCISSOR_TEST);
                // Eight columns one pixel wide fill x 16 to 23 and y 12 to 19, the corner of the
                // 24 x 20 surface. The channels stay within a byte: the last column, x = 7, is
                // (231, 52, 119).
                for (int x = 0; x < 8; ++x) {
                    glScissor(16 + x, 12, 1, 8);
                    clearTo(Color4B(static_cast<uint8_t>(x * 33), static_cast<uint8_t>(255 - x * 29),
                                    static_cast<uint8_t>(x * 17), 255));
                }
                glDisable(GL_SCISSOR_TEST);
                view->swapBuffers();
                shown[slot++] = drawableOf(view)->readShownPixels(*view->getContext());
            }
            // Two empty read backs would prove nothing about the presents, so the test stops here
            // if there are no pixels.
            ASSERT_FALSE(shown[0].empty());
            EXPECT_TRUE(test::samePixels(PixelRect(0, 0, 24, 20, shown[0]), PixelRect(0, 0, 24, 20, shown[1]),
                                         c.tolerance))
                << "frame " << i;
        }
        EXPECT_EQ(drawableOf(swapped.get())->getCopiedPresentCount(), 0);
        EXPECT_EQ(drawableOf(copied.get())->getCopiedPresentCount(), 3);
    }
}

TEST_F(HeadlessLayerBackendTest, ResizingBetweenPresentsShowsEachFrameAtItsSize) {
    for (bool alwaysCopy : {false, true}) {
        SCOPED_TRACE(alwaysCopy ? "copied" : "swapped");
        std::unique_ptr<LKEAGLView> view = laidOutView(Size(32, 16), standin::kEAGLColorFormatRGBA8);
        ASSERT_NE(view, nullptr);
        HeadlessLayerBackend* drawable = drawableOf(view.get());
        drawable->setAlwaysCopy(alwaysCopy);
        // The second and third sizes are equal, so one present follows another without a resize.
        // The other steps change the shape, shrink it and return to the first size.
        const Size sizes[] = {Size(32, 16), Size(20, 24), Size(20, 24), Size(16, 16), Size(32, 16)};
        for (int i = 0; i < kFrameCount; ++i) {
            // Testing i first keeps sizes[i - 1] from reading before the array.
            if (i > 0 && !sizes[i].equals(sizes[i - 1])) {
                view->setFrame(Rect(Vec2::ZERO, sizes[i]));
                view->layoutSubviews();
                view->getContext()->makeCurrent();
                // The new buffers show nothing until presented.
                EXPECT_TRUE(shows(view.get(), kFrames[i - 1], sizes[i - 1])) << "after resize " << i;
            }
            EXPECT_TRUE(view->surfaceSize().equals(sizes[i]));
            draw(kFrames[i]);
            view->swapBuffers();
            EXPECT_TRUE(shows(view.get(), kFrames[i], sizes[i])) << "frame " << i;
            expectBindingsOfTheNextFrame(view.get());
        }
        // Resizing must not push the swapping view into copying: its count stays 0 over all five
        // presents, while the copying view counts 5.
        EXPECT_EQ(drawable->getCopiedPresentCount(), alwaysCopy ? kFrameCount : 0);
    }
}

TEST_F(HeadlessLayerBackendTest, RetainedBackingKeepsItsPixelsAcrossPresents) {
    const Size size(24, 16);
    std::unique_ptr<LKEAGLView> view = laidOutView(size, standin::kEAGLColorFormatRGBA8, true);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->getLayer()->getDrawableProperties().retainedBacking);
    HeadlessLayerBackend* drawable = drawableOf(view.get());

    // Each frame adds a box to what the buffer held.
    Frame sofar = kFrames[0];
    draw(sofar);
    view->swapBuffers();
    EXPECT_TRUE(shows(view.get(), sofar, size));
    std::vector<Frame> boxes;
    boxes.push_back(sofar);
    for (int i = 1; i < 3; ++i) {
        glEnable(GL_SCISSOR_TEST);
        // No full clear is done for these frames. Pixels outside the new box are right only if the
        // render buffer kept them through the last present.
        glScissor(kFrames[i].boxX, kFrames[i].boxY, kFrames[i].boxWidth, kFrames[i].boxHeight);
        clearTo(kFrames[i].box);
        glDisable(GL_SCISSOR_TEST);
        boxes.push_back(kFrames[i]);
        view->swapBuffers();
        // Starts from the first background and lets later boxes win. After the third present (3,
        // 2) is blue, (12, 5) white, (2, 10) yellow and (20, 14) still red. The comparison with
        // frame.box works as an inside test because no frame's background equals its box colour.
        const auto expected = [&boxes](int x, int y) {
            std::optional<Color4B> colour = boxes[0].background;
            for (const Frame& frame : boxes) {
                if (frame.at(x, y) == frame.box) {
                    colour = frame.box;
                }
            }
            return colour;
        };
        EXPECT_TRUE(everyPixel(shownPixels(view.get()), expected)) << "shown " << i;
        // The render buffer itself still holds every box.
        EXPECT_TRUE(
            everyPixel(PixelRect::readFrom(view->getRenderer()->defaultFrameBuffer(), 0, 0,
                                           static_cast<int>(size.width), static_cast<int>(size.height)),
                       expected))
            << "kept " << i;
        expectBindingsOfTheNextFrame(view.get());
    }
    // Copying was not forced here, yet all three presents copy: swapping would hand the image with
    // the accumulated boxes away from the render buffer.
    EXPECT_EQ(drawable->getCopiedPresentCount(), 3);
}

TEST_F(HeadlessLayerBackendTest, MultisampledFramesAreCopiedAndStayResolved) {
    const Size size(16, 16);
    std::unique_ptr<LKEAGLView> view =
        test::makeSurfaceView(size, 1.0f, standin::kEAGLColorFormatRGBA8, 0, true, 4);
    ASSERT_NE(view, nullptr);
    view->layoutSubviews();
    view->getContext()->makeCurrent();
    // The sample limit is asked for once the view's context is current. A limit of 0 means there
    // is nothing to resolve, so the test is skipped rather than failed.
    if (view->getContext()->getMaxSamples() == 0) {
        GTEST_SKIP() << "the driver has no multisampling";
    }
    for (int i = 0; i < 3; ++i) {
        // Drawing goes to the multisample buffer; the present resolves it.
        draw(kFrames[i]);
        view->swapBuffers();
        EXPECT_TRUE(shows(view.get(), kFrames[i], size)) << "frame " << i;
        // Reads the view's single-sample buffer, not the drawable, to show that the resolved frame
        // is still there after the present. The scissored clears follow whole pixels, so the
        // samples of a pixel agree and the colours can be compared exactly.
        const PixelRect resolved =
            PixelRect::readFrom(view->getRenderer()->defaultFrameBuffer(), 0, 0, 16, 16);
        EXPECT_TRUE(everyPixel(resolved, [i](int x, int y) { return kFrames[i].at(x, y); })) << "frame " << i;
    }
    EXPECT_EQ(drawableOf(view.get())->getCopiedPresentCount(), 3);
}

TEST_F(HeadlessLayerBackendTest, DirectorFramesAreShownOneAfterAnother) {
    std::unique_ptr<LKEAGLView> surface = laidOutView(Size(40, 30), standin::kEAGLColorFormatRGBA8);
    ASSERT_NE(surface, nullptr);
    Director* director = Director::getInstance();
    GLViewImpl* view = GLViewImpl::createWithEAGLView(surface.get());
    director->setOpenGLView(view);
    // The design size equals the surface size, so the policy leaves no border and the whole
    // surface can be compared.
    view->setDesignResolutionSize(40, 30, ResolutionPolicy::SHOW_ALL);
    director->runWithScene(Scene::create());
    for (int i = 0; i < kFrameCount; ++i) {
        const Color4B colour = kFrames[i].background;
        // The scene is empty, so the clear colour is the whole picture and a different one for
        // each pass tells the frames apart.
        director->setClearColor(Color4F(colour));
        EAGLContext::setCurrentContext(surface->getContext());
        director->mainLoop();
        // A box of zero width and height contains no pixel, so at() answers with the background
        // everywhere.
        EXPECT_TRUE(shows(surface.get(), Frame{colour, colour, 0, 0, 0, 0}, Size(40, 30))) << "frame " << i;
    }
    EXPECT_EQ(drawableOf(surface.get())->getCopiedPresentCount(), 0);
    // TearDown runs after this body has returned and `surface` is destroyed. The director's view
    // was made from a raw pointer to that surface, so the director is shut down and the pool
    // emptied while it still exists.
    test::shutDownDirector();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace lark
