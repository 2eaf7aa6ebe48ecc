/*
 * Reports the screen's usable area to a stored callback. startWithView keeps the view and callback
 * and subscribes; each notification then runs directionDidChange, which hands both to
 * getCurrentInfoWithView. That method uses only its arguments, so it also serves a caller with
 * another view and callback.
 */
#include "app/ios/shell/SafeMarginMonitor.h"

#include <cstdlib>
#include <utility>

#include "app/ios/device/DeviceScreen.h"
#include "lark/platform/standin/DeviceProfile.h"
#include "lark/platform/standin/NotificationCenter.h"

namespace pelu {

long currentDeviceOrientation() {
    switch (lark::DeviceProfile::getInstance()->getOrientation()) {
        case lark::DeviceProfile::Orientation::Portrait:
            return 1;
        case lark::DeviceProfile::Orientation::PortraitUpsideDown:
            return 2;
        // The device turned left puts the home button on the right.
        case lark::DeviceProfile::Orientation::LandscapeHomeRight:
            return 3;
        case lark::DeviceProfile::Orientation::LandscapeHomeLeft:
            return 4;
        default:
            return 0;
    }
}

double systemVersionNumber() {
    // Parsing stops at a second dot, so "12.1.4" gives 12.1; text that starts with no number gives
    // 0, which counts as below 11.
    return std::strtod(lark::DeviceProfile::getInstance()->getSystemVersion().c_str(), nullptr);
}

SafeMarginMonitor& SafeMarginMonitor::shareInstance() {
    static SafeMarginMonitor monitor;
    return monitor;
}

void SafeMarginMonitor::startWithView(RootView* view, Result result) {
    // The view is not owned: it must outlive its use here, until end() or a start with another
    // view.
    _view = view;
    auto* center = lark::standin::NotificationCenter::getDefault();
    // Removed first so that a repeated start does not add a second observer beside the old one.
    center->removeObserver(this, kStatusBarFrameChangedNotification);
    center->addObserver(this, kStatusBarFrameChangedNotification,
                        [this](const lark::standin::Notification&) { directionDidChange(); });
    // An empty result leaves an earlier start's callback in place, now reporting on the new view.
    if (result) {
        _result = std::move(result);
    }
}

void SafeMarginMonitor::getCurrentInfoWithView(RootView* view, const Result& info) const {
    if (systemVersionNumber() < 11 || !info || view == nullptr) {
        return;
    }
    const SafeAreaInsets& insets = view->safeAreaInsets();
    info(currentDeviceOrientation(), insets.top, insets.left, insets.bottom, insets.right,
         DeviceScreen::boundsWidth(), DeviceScreen::boundsHeight());
}

void SafeMarginMonitor::directionDidChange() {
    if (_view != nullptr) {
        _view->layoutIfNeeded();
    }
    if (_result) {
        getCurrentInfoWithView(_view, _result);
    }
}

void SafeMarginMonitor::end() {
    lark::standin::NotificationCenter::getDefault()->removeObserver(this);
    _view = nullptr;
    // The next start must bring a callback again, or changes go unreported.
    _result = nullptr;
}

}  // namespace pelu
