// Tells scripts where the screen's usable area lies: on a status-bar frame
// change (the platform's rotation signal, posted on the default
// notification centre as "UIApplicationDidChangeStatusBarFrameNotification")
// and on request it reports the device orientation, the view's safe-area
// insets (top, left, bottom, right) and the screen's size in points to a
// block. Systems below version 11 (DeviceProfile's system version) have no
// safe area and report nothing. Main thread only.
#pragma once

#include <functional>

#include "app/ios/shell/RootViewController.h"

namespace pelu {

constexpr const char kStatusBarFrameChangedNotification[] =
    "UIApplicationDidChangeStatusBarFrameNotification";

class SafeMarginMonitor {
public:
    using Result = std::function<void(long orientation, double top, double left, double bottom, double right,
                                      double width, double height)>;

    static SafeMarginMonitor& shareInstance();

    void startWithView(RootView* view, Result result);
    void getCurrentInfoWithView(RootView* view, const Result& info) const;
    void directionDidChange();
    void end();

    RootView* view() const { return _view; }

private:
    SafeMarginMonitor() = default;

    RootView* _view = nullptr;
    Result _result;
};

// The platform's device-orientation number of DeviceProfile's orientation.
long currentDeviceOrientation();
// DeviceProfile's system version as a number ("12.1" -> 12.1).
double systemVersionNumber();

}  // namespace pelu
