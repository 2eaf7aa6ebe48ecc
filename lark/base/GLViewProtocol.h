// What the director needs of the GL view: the window onto the screen.
//
// The director holds one view (retained). It reads the design resolution as
// its window size, points the viewport at it, lets it poll input, render the
// running scene and present each frame, hands it the animation interval
// for the frame pacer, and ends it when the director shuts down. The UI
// widgets read the frame size and the scales through the director's view,
// and clipping layouts set the scissor box through it.
// The platform's GL view implements this; tests drive the director through
// a headless one.
#pragma once

#include "lark/base/Ref.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class Renderer;
class Scene;

class GLViewProtocol : public Ref {
public:
    ~GLViewProtocol() override = default;

    // Size of the design coordinate space, in points.
    virtual const Size& getDesignResolutionSize() const = 0;
    // The part of the design space that shows on the screen.
    virtual Size getVisibleSize() const = 0;
    virtual Vec2 getVisibleOrigin() const = 0;
    // Viewport in design points, (0, 0) at the bottom left.
    virtual void setViewPortInPoints(float x, float y, float w, float h) = 0;
    // Size of the frame buffer the view shows, in pixels; views that do
    // not know it show the design space one pixel per point.
    virtual const Size& getFrameSize() const { return getDesignResolutionSize(); }
    // Pixels per design point on each axis; widgets read them to place
    // native views over nodes. One pixel per point unless the view knows
    // better.
    virtual float getScaleX() const { return 1.0f; }
    virtual float getScaleY() const { return 1.0f; }
    // The GL scissor test and box, in design points (scaled and offset like
    // the viewport). A view without a GL surface of its own has no scissor:
    // the test reads as off, the box as empty, and setting it does nothing.
    virtual bool isScissorEnabled() const { return false; }
    virtual Rect getScissorRect() const { return Rect::ZERO; }
    virtual void setScissorInPoints(float /*x*/, float /*y*/, float /*w*/, float /*h*/) {}

    virtual void pollEvents() {}
    // Retimes the frame pacer to one frame per `interval` seconds; the
    // director calls it whenever its animation starts. A view without a
    // pacer ignores it.
    virtual void setAnimationInterval(float /*interval*/) {}
    // Opens or closes the platform keyboard; views without one ignore it.
    virtual void setIMEKeyboardState(bool /*open*/) {}
    // Renders the scene with the renderer (null until a renderer exists).
    virtual void renderScene(Scene* scene, Renderer* renderer) = 0;
    virtual void swapBuffers() = 0;
    // Stops the frame pacer, detaches the platform view and releases this
    // view once: the director gives up its reference through this call.
    virtual void end() = 0;
};

}  // namespace lark
