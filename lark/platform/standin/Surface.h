// The platform view that owns a GL drawing surface (stand-in).
//
// A surface has a size in pixels, a content scale factor (pixels per point),
// a GL context that can be made current and presented, and first-responder
// state for the keyboard. Raw platform touches arrive in points with the
// origin at the top left; deliverTouches scales them to pixels and hands
// them to the GL view bound as the touch target. Backends: HeadlessSurface
// (EGL pbuffer, touches injected by tests) and SdlWindow (a window; the
// mouse acts as one finger). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace lark {

class GLView;

namespace standin {

class Surface {
public:
    enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };

    // One raw platform touch: platform id and position in points.
    struct RawTouch {
        intptr_t id;
        float x;
        float y;
        float force;
        float maxForce;
    };

    virtual ~Surface();

    // Size of the drawing surface in pixels.
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;

    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float factor);
    // Recomputes the pixel size from the frame and the content scale.
    virtual void layoutSubviews() = 0;
    int32_t getLayoutCount() const { return _layoutCount; }

    // Makes the surface's GL context current on the calling thread.
    virtual bool makeCurrent() = 0;
    // Shows the finished frame.
    virtual void present() = 0;

    void setMultipleTouchEnabled(bool enabled) { _multipleTouchEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return _multipleTouchEnabled; }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _firstResponder; }

    // Detaches the surface from the window hierarchy: no more touches are
    // delivered and nothing is shown.
    void removeFromSuperview();
    bool isInSuperview() const { return _inSuperview; }

    // The GL view that receives the touches (null: touches are dropped).
    void setTouchTarget(GLView* view) { _touchTarget = view; }
    GLView* getTouchTarget() const { return _touchTarget; }

    // Hands one batch of platform touches to the target in pixels. The
    // surface remembers which fingers are down so that an interruption can
    // cancel them.
    void deliverTouches(TouchPhase phase, const std::vector<RawTouch>& touches);
    // The system took the screen away (a call, an alert): every finger still
    // down is cancelled.
    void cancelAllTouches();
    std::size_t getTouchesDown() const { return _touchesDown.size(); }

protected:
    Surface() = default;

    float _contentScaleFactor = 1.0f;
    int32_t _layoutCount = 0;

private:
    bool _multipleTouchEnabled = false;
    bool _firstResponder = false;
    bool _inSuperview = true;
    GLView* _touchTarget = nullptr;
    // Last known position in points of every finger down, by platform id.
    std::map<intptr_t, RawTouch> _touchesDown;
};

}  // namespace standin
}  // namespace lark
