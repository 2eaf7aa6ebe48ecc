#include "lark/platform/standin/Surface.h"

#include "lark/platform/GLView.h"

namespace lark {
namespace standin {

Surface::~Surface() = default;

void Surface::setContentScaleFactor(float factor) {
    if (factor > 0.0f) {
        _contentScaleFactor = factor;
    }
}

bool Surface::becomeFirstResponder() {
    _firstResponder = true;
    return true;
}

bool Surface::resignFirstResponder() {
    _firstResponder = false;
    return true;
}

void Surface::removeFromSuperview() {
    cancelAllTouches();
    _inSuperview = false;
}

void Surface::deliverTouches(TouchPhase phase, const std::vector<RawTouch>& touches) {
    if (touches.empty() || !_inSuperview) {
        return;
    }
    std::vector<intptr_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    std::vector<float> fs;
    std::vector<float> ms;
    for (const RawTouch& touch : touches) {
        // The GL view works in pixels; the platform reports points.
        ids.push_back(touch.id);
        xs.push_back(touch.x * _contentScaleFactor);
        ys.push_back(touch.y * _contentScaleFactor);
        fs.push_back(touch.force);
        ms.push_back(touch.maxForce);
        if (phase == TouchPhase::BEGAN || phase == TouchPhase::MOVED) {
            _touchesDown[touch.id] = touch;
        } else {
            _touchesDown.erase(touch.id);
        }
    }
    if (_touchTarget == nullptr) {
        return;
    }
    const int num = static_cast<int>(ids.size());
    switch (phase) {
        case TouchPhase::BEGAN:
            _touchTarget->handleTouchesBegin(num, ids.data(), xs.data(), ys.data());
            break;
        case TouchPhase::MOVED:
            _touchTarget->handleTouchesMove(num, ids.data(), xs.data(), ys.data(), fs.data(), ms.data());
            break;
        case TouchPhase::ENDED:
            _touchTarget->handleTouchesEnd(num, ids.data(), xs.data(), ys.data());
            break;
        case TouchPhase::CANCELLED:
            _touchTarget->handleTouchesCancel(num, ids.data(), xs.data(), ys.data());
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
