// lark::extension::ScrollView: dragging, pinching and the inertia after a
// fling.
#include <algorithm>
#include <cmath>

#include "lark/base/GLViewProtocol.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/Touch.h"
#include "lark/extensions/FiniteValues.h"
#include "lark/extensions/ScrollView.h"
#include "lark/platform/ios/Device.h"
#include "lark/scene/Director.h"

namespace lark {
namespace extension {

namespace {

// A drag starts once the finger has gone this far (7/160 inch).
constexpr float kDragStartInches = 0.04375f;
// Past its limits the container follows the finger this much.
constexpr float kOverdragResistance = 0.35f;
// Inertia keeps this much of its speed per frame ...
constexpr float kInertiaDamping = 0.95f;
// ... and stops below a point per frame on both axes.
constexpr float kInertiaStopSpeed = 1.0f;
constexpr std::size_t kMostTouches = 2;

float pointsToInches(float points) {
    float scale = 1.0f;
    if (GLViewProtocol* view = Director::getInstance()->getOpenGLView()) {
        scale = (view->getScaleX() + view->getScaleY()) / 2.0f;
    }
    const int dpi = Device::getDPI();
    return dpi > 0 ? points * scale / static_cast<float>(dpi) : 0.0f;
}

bool scrollsX(ScrollView::Direction direction) {
    return direction == ScrollView::Direction::HORIZONTAL || direction == ScrollView::Direction::BOTH;
}

bool scrollsY(ScrollView::Direction direction) {
    return direction == ScrollView::Direction::VERTICAL || direction == ScrollView::Direction::BOTH;
}

// The distance between two fingers in the container's space.
float pinchLength(const Node* container, Touch* first, Touch* second) {
    return (container->convertTouchToNodeSpace(first) - container->convertTouchToNodeSpace(second)).length();
}

bool outside(float value, float low, float high) {
    return value < low || value > high;
}

}  // namespace

bool ScrollView::onTouchBegan(Touch* touch, Event* /*event*/) {
    if (!isVisible() || !hasVisibleParents() || _container == nullptr || touch == nullptr) {
        return false;
    }
    if (_touches.size() > kMostTouches || _touchMoved ||
        !viewRectInWorld().containsPoint(touch->getLocation())) {
        return false;
    }
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) {
        _touches.pushBack(touch);
    }
    if (_touches.size() == 1) {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        _dragging = true;
        _scrollDistance = Vec2::ZERO;
        _touchLength = 0.0f;
    } else if (_touches.size() == 2) {
        _touchPoint =
            (convertTouchToNodeSpace(_touches.at(0)) + convertTouchToNodeSpace(_touches.at(1))) * 0.5f;
        _touchLength = pinchLength(_container, _touches.at(0), _touches.at(1));
        _dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* /*event*/) {
    if (!isVisible() || _container == nullptr) {
        return;
    }
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) {
        return;
    }
    if (_touches.size() == 1 && _dragging) {
        const Vec2 newPoint = convertTouchToNodeSpace(touch);
        Vec2 move = newPoint - _touchPoint;
        float distance = move.length();
        if (_direction == Direction::HORIZONTAL) {
            distance = move.x;
        } else if (_direction == Direction::VERTICAL) {
            distance = move.y;
        }
        // Past the limits the finger pulls against resistance.
        const Vec2 position = _container->getPosition();
        const Vec2 low = minContainerOffset();
        const Vec2 high = maxContainerOffset();
        if (scrollsY(_direction) && outside(position.y, low.y, high.y)) {
            move.y *= kOverdragResistance;
        }
        if (scrollsX(_direction) && outside(position.x, low.x, high.x)) {
            move.x *= kOverdragResistance;
        }
        if (!_touchMoved) {
            // A finger that barely moved is a tap, in either direction.
            if (std::fabs(pointsToInches(distance)) < kDragStartInches) {
                return;
            }
            // The drag starts here: the content does not jump by the
            // distance the finger needed to start it.
            move = Vec2::ZERO;
        }
        _touchPoint = newPoint;
        _touchMoved = true;
        if (!scrollsX(_direction)) {
            move.x = 0.0f;
        }
        if (!scrollsY(_direction)) {
            move.y = 0.0f;
        }
        _scrollDistance = move;
        setContentOffset(_container->getPosition() + move);
    } else if (_touches.size() == 2 && !_dragging) {
        // A pinch that started with both fingers on one point has no
        // length to compare with.
        if (_touchLength == 0.0f) {
            return;
        }
        const float length = pinchLength(_container, _touches.at(0), _touches.at(1));
        setZoomScale(getZoomScale() * length / _touchLength);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* /*event*/) {
    // A hidden view still lets the finger go, or it would refuse every
    // touch from then on.
    if (isVisible() && _touches.size() == 1 && _touchMoved &&
        std::find(_touches.begin(), _touches.end(), touch) != _touches.end()) {
        schedule(static_cast<SEL_SCHEDULE>(&ScrollView::decelerateStep));
    }
    releaseTouch(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* /*event*/) {
    releaseTouch(touch);
}

void ScrollView::releaseTouch(Touch* touch) {
    auto found = std::find(_touches.begin(), _touches.end(), touch);
    if (found != _touches.end()) {
        _touches.erase(found);
    }
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

void ScrollView::decelerateStep(float /*dt*/) {
    if (_dragging || _container == nullptr || !isFinitePoint(_scrollDistance)) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::decelerateStep));
        return;
    }
    // The delegate hears of the step and may let the view go.
    ScopedRetain keep(this);
    _container->setPosition(_container->getPosition() + _scrollDistance);
    const Vec2 high = _bounceable ? _maxInset : maxContainerOffset();
    const Vec2 low = _bounceable ? _minInset : minContainerOffset();
    const Vec2 position = _container->getPosition();
    _scrollDistance *= kInertiaDamping;
    setContentOffset(position);
    if (_container == nullptr) {
        // The delegate took the container away.
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::decelerateStep));
        return;
    }
    const bool slow = std::fabs(_scrollDistance.x) <= kInertiaStopSpeed &&
                      std::fabs(_scrollDistance.y) <= kInertiaStopSpeed;
    const bool atLimitY = scrollsY(_direction) && (position.y >= high.y || position.y <= low.y);
    const bool atLimitX = scrollsX(_direction) && (position.x >= high.x || position.x <= low.x);
    if (slow || atLimitY || atLimitX) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::decelerateStep));
        settleContainer(true);
    }
}

void ScrollView::settleContainer(bool animated) {
    if (_container == nullptr) {
        return;
    }
    const Vec2 low = minContainerOffset();
    const Vec2 high = maxContainerOffset();
    const Vec2 current = _container->getPosition();
    Vec2 settled = current;
    if (scrollsX(_direction)) {
        settled.x = std::max(low.x, std::min(high.x, settled.x));
    }
    if (scrollsY(_direction)) {
        settled.y = std::max(low.y, std::min(high.y, settled.y));
    }
    if (settled != current) {
        setContentOffset(settled, animated);
    }
}

}  // namespace extension
}  // namespace lark
