// A platform view (stand-in): the base of the GL surface view.
//
// A view has a frame in points, a content scale factor (pixels per point),
// a place in the window hierarchy, plain subviews, first-responder state
// and touches. Raw platform touches arrive in points with the origin at
// the top left; deliverTouches hands each batch to the view's touch
// callbacks and remembers which fingers are down, so that an interruption
// or leaving the window cancels them. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/math/Rect.h"
#include "lark/platform/standin/Subview.h"

namespace lark {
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
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    const Rect& getFrame() const { return _frame; }
    virtual void setFrame(const Rect& frame) { _frame = frame; }
    // Origin 0, size of the frame.
    Rect getBounds() const { return Rect(0.0f, 0.0f, _frame.size.width, _frame.size.height); }

    float getContentScaleFactor() const { return _contentScaleFactor; }
    // Ignores factors that are not positive.
    virtual void setContentScaleFactor(float factor);

    // The window system lays a view out when it enters a window and when
    // asked to.
    virtual void layoutSubviews() {}
    // Called when the view is placed in a window.
    virtual void didMoveToWindow() {}

    void setMultipleTouchEnabled(bool enabled) { _multipleTouchEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return _multipleTouchEnabled; }

    virtual bool canBecomeFirstResponder() { return false; }
    // Becomes first responder when canBecomeFirstResponder agrees.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const { return _firstResponder; }

    // Keyboard input while the view is first responder; the window
    // backend feeds the desktop keyboard through these.
    virtual void insertText(const std::string& /*text*/) {}
    virtual void deleteBackward() {}
    // Text being composed by an input method, not yet committed.
    virtual void setMarkedText(const std::string& /*text*/) {}
    // A hardware key went down or up (desktop windows), with the engine's
    // key code (see DesktopKeys.h).
    virtual void keyChanged(int32_t /*keyCode*/, bool /*pressed*/) {}

    // Detaches the view from the window hierarchy: fingers down are
    // cancelled, no more touches are delivered.
    virtual void removeFromSuperview();
    bool isInSuperview() const { return _inSuperview; }

    // Subviews in the order added (the topmost last); the view holds them.
    // A plain view of the given classes:
    Subview* addSubview(std::vector<std::string> classChain);
    // A view made elsewhere; it leaves its former superview first. Null is
    // ignored.
    void addSubview(const std::shared_ptr<Subview>& subview);
    // Drops the subview when it is one of this view's.
    void removeSubview(const Subview* subview);
    const std::vector<std::shared_ptr<Subview>>& getSubviews() const { return _subviews; }
    // The subview that is first responder, or null.
    Subview* getFirstResponderSubview() const;

    void deliverTouches(TouchPhase phase, const std::vector<RawTouch>& touches);
    // The system took the screen away (a call, an alert): every finger still
    // down is cancelled.
    void cancelAllTouches();
    std::size_t getTouchesDown() const { return _touchesDown.size(); }

protected:
    explicit Surface(const Rect& frame) : _frame(frame) {}

    void setFirstResponderFlag(bool firstResponder) { _firstResponder = firstResponder; }

    // One set of platform touches, in the order the platform lists them.
    virtual void touchesBegan(const std::vector<RawTouch>& /*touches*/) {}
    virtual void touchesMoved(const std::vector<RawTouch>& /*touches*/) {}
    virtual void touchesEnded(const std::vector<RawTouch>& /*touches*/) {}
    virtual void touchesCancelled(const std::vector<RawTouch>& /*touches*/) {}

    float _contentScaleFactor = 1.0f;

private:
    Rect _frame;
    bool _multipleTouchEnabled = false;
    bool _firstResponder = false;
    bool _inSuperview = true;
    std::vector<std::shared_ptr<Subview>> _subviews;
    // Last known position in points of every finger down, by platform id.
    std::map<intptr_t, RawTouch> _touchesDown;
};

}  // namespace standin
}  // namespace lark
