// Waits for the next display refresh.
//
// The run loop calls waitForRefresh once per refresh. A period of 0 does not
// wait at all: used in a window whose buffer swap already waits for vsync,
// and by tests that drive frames as fast as they like. Otherwise a steady
// clock spaces the refreshes; a late refresh restarts the schedule from now
// instead of firing a burst to catch up.
#pragma once

#include <chrono>

namespace lark {
namespace standin {

class FramePacer {
public:
    // 60 refreshes per second, the rate the frame interval is counted in.
    static constexpr double kDisplayRefreshPeriod = 1.0 / 60.0;

    explicit FramePacer(double periodSeconds = kDisplayRefreshPeriod);

    void waitForRefresh();
    double getPeriod() const { return _period; }

private:
    double _period;
    bool _started = false;
    std::chrono::steady_clock::time_point _next;
};

}  // namespace standin
}  // namespace lark
