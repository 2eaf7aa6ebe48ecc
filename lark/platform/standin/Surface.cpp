/*
 * Keeps a view's subview list, first-responder flag and set of fingers down consistent as views
 * move and touches arrive. The list and each subview's _superview pointer change together,
 * whichever side starts the removal. Touch batches pass through deliverTouches, which updates
 * _touchesDown and then calls the matching callback; cancellation takes the same path.
 */
#include "lark/platform/standin/Surface.h"

#include <algorithm>
#include <utility>

namespace lark {
namespace standin {

Surface::~Surface() {
    // Subviews may outlive the surface through other holders, so their raw back pointers are
    // cleared.
    for (const std::shared_ptr<Subview>& subview : _subviews) {
        subview->_superview = nullptr;
    }
}

void Surface::setContentScaleFactor(float factor) {
    // NaN fails this comparison too and leaves the old factor.
    if (factor > 0.0f) {
        _contentScaleFactor = factor;
    }
}

bool Surface::becomeFirstResponder() {
    // A refusal also clears a flag that was set before.
    _firstResponder = canBecomeFirstResponder();
    return _firstResponder;
}

bool Surface::resignFirstResponder() {
    _firstResponder = false;
    return true;
}

void Surface::removeFromSuperview() {
    // Must come before the flag changes, because deliverTouches drops everything once _inSuperview
    // is false.
    cancelAllTouches();
    _inSuperview = false;
}

Subview* Surface::addSubview(std::vector<std::string> classChain) {
    auto subview = std::make_shared<Subview>(std::move(classChain));
    addSubview(subview);
    return subview.get();
}

void Surface::addSubview(const std::shared_ptr<Subview>& subview) {
    if (subview == nullptr) {
        return;
    }
    // Held here while it leaves its former superview (perhaps this one).
    std::shared_ptr<Subview> keep = subview;
    // Adding a view again moves it to the top: A added to [A, B, C] gives [B, C, A].
    if (subview->_superview != nullptr) {
        subview->_superview->removeSubview(subview.get());
    }
    subview->_superview = this;
    _subviews.push_back(std::move(keep));
}

void Surface::removeSubview(const Subview* subview) {
    const auto found =
        std::find_if(_subviews.begin(), _subviews.end(),
                     [subview](const std::shared_ptr<Subview>& held) { return held.get() == subview; });
    if (found == _subviews.end()) {
        return;
    }
    // Released only once the list no longer names it: its destructor may
    // look at the surface.
    std::shared_ptr<Subview> leaving = std::move(*found);
    _subviews.erase(found);
    leaving->_superview = nullptr;
}

Subview* Surface::getFirstResponderSubview() const {
    for (const std::shared_ptr<Subview>& subview : _subviews) {
        if (subview->isFirstResponder()) {
            return subview.get();
        }
    }
    return nullptr;
}

void Subview::removeFromSuperview() {
    if (_superview != nullptr) {
        _superview->removeSubview(this);
    }
}

void Surface::deliverTouches(TouchPhase phase, const std::vector<RawTouch>& touches) {
    if (touches.empty() || !_inSuperview) {
        return;
    }
    // Updated before the callbacks, so getTouchesDown called inside touchesEnded no longer counts
    // the lifted finger.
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
    // Copied first, since deliverTouches erases these entries from _touchesDown.
    std::vector<RawTouch> down;
    for (const auto& entry : _touchesDown) {
        down.push_back(entry.second);
    }
    deliverTouches(TouchPhase::CANCELLED, down);
}

}  // namespace standin
}  // namespace lark
