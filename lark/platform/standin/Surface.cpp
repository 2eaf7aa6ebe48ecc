#include "lark/platform/standin/Surface.h"

#include <utility>

namespace lark {
namespace standin {

Surface::~Surface() = default;

void Surface::setContentScaleFactor(float factor) {
    if (factor > 0.0f) {
        _contentScaleFactor = factor;
    }
}

bool Surface::becomeFirstResponder() {
    _firstResponder = canBecomeFirstResponder();
    return _firstResponder;
}

bool Surface::resignFirstResponder() {
    _firstResponder = false;
    return true;
}

void Surface::removeFromSuperview() {
    cancelAllTouches();
    _inSuperview = false;
}

Subview* Surface::addSubview(std::vector<std::string> classChain) {
    _subviews.push_back(std::make_unique<Subview>(std::move(classChain)));
    return _subviews.back().get();
}

void Surface::deliverTouches(TouchPhase phase, const std::vector<RawTouch>& touches) {
    if (touches.empty() || !_inSuperview) {
        return;
    }
    for (const RawTouch& touch : touches) {
        if (phase == TouchPhase::BEGAN || phase == TouchPhase::MOVED) {
            _touchesDown[touch.id] = touch;
        } else {
            _touchesDown.erase(touch.id);
        }
    }
    switch (phase) {
        case TouchPhase::BEGAN:
            touchesBegan(touches);
            break;
        case TouchPhase::MOVED:
            touchesMoved(touches);
            break;
        case TouchPhase::ENDED:
            touchesEnded(touches);
            break;
        case TouchPhase::CANCELLED:
            touchesCancelled(touches);
            break;
    }
}

void Surface::cancelAllTouches() {
    if (_touchesDown.empty()) {
        return;
    }
    std::vector<RawTouch> down;
    for (const auto& entry : _touchesDown) {
        down.push_back(entry.second);
    }
    deliverTouches(TouchPhase::CANCELLED, down);
}

}  // namespace standin
}  // namespace lark
