// The frame pacer: calls the director's frame loop from a display link.
//
// One shared instance owns the display link on the main run loop. While the
// application is active, every frame-interval refreshes it makes the GL
// view's context current and runs Director::mainLoop once; while inactive
// the ticks draw nothing, except for the one that ends the director (see
// endDirector), and only drain what script let go meanwhile. The frame
// interval counts 60 Hz refreshes.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace lark {

namespace standin {
class DisplayLink;
}

class DirectorCaller {
public:
    static DirectorCaller* getInstance();
    // Stops the link and deletes the shared instance; the next
    // getInstance() builds a fresh one.
    static void destroy();

    // (Re)creates the display link with the current interval.
    void startMainLoop();
    void stopMainLoop();
    bool isRunning() const { return _displayLink != nullptr; }

    // interval = seconds x 60 truncated, at least 1; restarts the link.
    void setAnimationInterval(double seconds);
    int32_t getInterval() const { return _interval; }
    void setInterval(int32_t interval) { _interval = interval; }

    bool isAppActive() const { return _isAppActive; }
    void appDidBecomeActive() { _isAppActive = true; }
    void appDidBecomeInactive() { _isAppActive = false; }

    // Ends the director at the next tick, active or not: a close or a
    // termination ends the run from the background too.
    void endDirector();

    // One display-link tick.
    void doCaller();

    static int32_t frameIntervalFor(double seconds);

    DirectorCaller(const DirectorCaller&) = delete;
    DirectorCaller& operator=(const DirectorCaller&) = delete;

private:
    DirectorCaller();
    ~DirectorCaller();

    std::unique_ptr<standin::DisplayLink> _displayLink;
    int32_t _interval;
    bool _isAppActive;
    bool _endRequested = false;
    int _stateObserver;
};

}  // namespace lark
