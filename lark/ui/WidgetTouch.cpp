// lark::ui::Widget: the hit rule, the touch phases and their propagation to
// the ancestor widgets.
#include "lark/base/ScopedRetain.h"
#include "lark/base/Touch.h"
#include "lark/scene/Camera.h"
#include "lark/scene/NodeHitTest.h"
#include "lark/ui/LayoutProtocol.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

bool Widget::isAncestorsEnabled() const {
    for (const Node* node = _parent; node != nullptr; node = node->getParent()) {
        // Ancestors that are not widgets have no say here and are passed over, while
        // isAncestorsVisible asks every node on the way up.
        const auto* widget = dynamic_cast<const Widget*>(node);
        if (widget != nullptr && !widget->isEnabled()) {
            return false;
        }
    }
    return true;
}

bool Widget::isAncestorsVisible() const {
    for (const Node* node = _parent; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

bool Widget::hitTest(const Vec2& point, Camera* camera, Vec3* hitPoint) {
    // The rectangle starts at the origin because the test is made in the widget's own space, which
    // the world-to-node transform leads to.
    const Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return screenPointInNodeRect(point, camera, getWorldToNodeTransform(), rect, hitPoint);
}

Widget* Widget::clippingLayoutAbove() const {
    for (Node* node = _parent; node != nullptr; node = node->getParent()) {
        const auto* layout = dynamic_cast<const LayoutProtocol*>(node);
        // A layout with clipping switched off is passed over, and the search goes on above it.
        if (layout != nullptr && layout->isClippingEnabled()) {
            if (auto* widget = dynamic_cast<Widget*>(node)) {
                return widget;
            }
        }
    }
    return nullptr;
}

bool Widget::isClippingParentContainsPoint(const Vec2& point) {
    // Up the chain of clipping layouts, each asked as it would ask for
    // itself: every one of them must contain the point.
    for (Widget* widget = this;;) {
        widget->_affectByClipping = false;
        Widget* clipping = widget->clippingLayoutAbove();
        if (clipping == nullptr) {
            return true;
        }
        widget->_affectByClipping = true;
        // The camera being visited comes first. Outside a visit, the one recorded on this step's
        // widget is used.
        Camera* camera = Camera::getVisitingCamera();
        if (camera == nullptr) {
            camera = widget->_hittedByCamera;
        }
        if (!clipping->hitTest(point, camera, nullptr)) {
            return false;
        }
        widget = clipping;
    }
}

bool Widget::onTouchBegan(Touch* touch, Event* /*event*/) {
    // Cleared first, so that a touch refused by any test below leaves no hit from an earlier one.
    _hitted = false;
    if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible()) {
        _touchBeganPosition = touch->getLocation();
        Camera* camera = Camera::getVisitingCamera();
        if (hitTest(_touchBeganPosition, camera, nullptr) &&
            isClippingParentContainsPoint(_touchBeganPosition)) {
            setHitCamera(camera);
            _hitted = true;
        }
    }
    if (!_hitted) {
        return false;
    }
    // Holds the widget through the calls below, whose handlers may release it.
    const ScopedRetain self(this);
    setHighlighted(true);
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    }
    pressDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* /*event*/) {
    const ScopedRetain self(this);
    _touchMovePosition = touch->getLocation();
    // Uses the camera recorded when the touch began. Sliding off the widget drops the highlight,
    // and sliding back restores it.
    setHighlighted(hitTest(_touchMovePosition, _hittedByCamera, nullptr));
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::MOVED, this, touch);
    }
    touchMoveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* /*event*/) {
    const ScopedRetain self(this);
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::ENDED, this, touch);
    }
    // Read before the next line clears it, and after the propagation, so a change made by an
    // ancestor counts. It decides the outcome: lifting while highlighted is a release, lifting
    // after sliding off is a cancel.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
    // The touch is over: its camera is no longer needed.
    setHitCamera(nullptr);
}

void Widget::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {
    const ScopedRetain self(this);
    setHighlighted(false);
    cancelUpEvent();
    setHitCamera(nullptr);
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    Widget* parent = widgetParent();
    if (parent == nullptr) {
        return;
    }
    parent->retain();
    // The parent borrows the camera for the length of the call, because its own
    // propagateTouchEvent passes that field on to the next ancestor.
    parent->setHitCamera(_hittedByCamera);
    parent->interceptTouchEvent(event, sender, touch);
    parent->setHitCamera(nullptr);
    parent->release();
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // Passes the event one level further up with the original sender. The climb ends at a widget
    // for which widgetParent() gives null.
    propagateTouchEvent(event, sender, touch);
}

}  // namespace ui
}  // namespace lark
