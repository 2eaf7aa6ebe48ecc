// A timer that fires on display refreshes (stand-in for the platform's).
//
// Once added to a run loop, the link counts the refreshes the loop reports
// and calls its target every frame-interval refreshes (1: every refresh).
// invalidate() takes it off its run loop; the destructor does the same.
#pragma once

#include <cstdint>
#include <functional>

namespace lark {
namespace standin {

class RunLoop;

class DisplayLink {
public:
    using Target = std::function<void()>;

    explicit DisplayLink(Target target);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Refreshes per call of the target; values below 1 are taken as 1.
    void setFrameInterval(int32_t interval);
    int32_t getFrameInterval() const { return _frameInterval; }

    void addToRunLoop(RunLoop* runLoop);
    void invalidate();
    bool isScheduled() const { return _runLoop != nullptr; }

    // Called by the run loop on each display refresh. The target may destroy
    // this link; nothing of it is touched after the call.
    void refresh();

private:
    Target _target;
    int32_t _frameInterval = 1;
    int32_t _refreshesSinceFire = 0;
    RunLoop* _runLoop = nullptr;
};

}  // namespace standin
}  // namespace lark
