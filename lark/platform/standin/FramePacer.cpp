/*
 * Sleeps until a scheduled time, then moves the schedule on by one period, so varying frame times
 * do not add up to drift.
 */
#include "lark/platform/standin/FramePacer.h"

#include <thread>

namespace lark {
namespace standin {

FramePacer::FramePacer(double periodSeconds) : _period(periodSeconds > 0.0 ? periodSeconds : 0.0) {}

void FramePacer::waitForRefresh() {
    if (_period <= 0.0) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(_period));
    const Clock::time_point now = Clock::now();
    // A caller late by less than a period returns at once and keeps the schedule.
    if (!_started || _next + period < now) {
        _started = true;
        _next = now + period;
    }
    std::this_thread::sleep_until(_next);
    _next += period;
}

}  // namespace standin
}  // namespace lark
