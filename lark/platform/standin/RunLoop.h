// The main thread's run loop (stand-in for the platform's).
//
// One turn waits for the next display refresh (FramePacer), opens the turn
// (the openers: what must come before any work of the turn), runs the work
// performed on it, lets every event source poll its events, then reports
// the refresh to every scheduled display link. run() turns until stop() is called, a turn limit is reached
// or nothing is left to run (no display link, no event source, no pending
// perform). Work performed "after a delay of 0" runs at the start of the
// next turn; it is the only part any thread may post to (workers hand their
// results to the main thread that way). The loop's clock is a steady clock
// in seconds that tests may replace to step time by hand. Otherwise main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "lark/platform/standin/FramePacer.h"

namespace lark {
namespace standin {

class DisplayLink;

// Something polled once per turn, e.g. a window's event queue.
class RunLoopSource {
public:
    virtual ~RunLoopSource() = default;
    virtual void poll() = 0;
};

class RunLoop {
public:
    // The loop of the main thread.
    static RunLoop* getMain();

    void setPacer(const FramePacer& pacer) { _pacer = pacer; }
    const FramePacer& getPacer() const { return _pacer; }

    void addSource(RunLoopSource* source);
    void removeSource(RunLoopSource* source);

    // Polled at the very start of every turn, before the work performed on
    // it: a turn's script work begins only after its opener (the script
    // watchdog's beat) has run.
    void addTurnOpener(RunLoopSource* opener);
    void removeTurnOpener(RunLoopSource* opener);

    // Called by DisplayLink.
    void addDisplayLink(DisplayLink* link);
    void removeDisplayLink(DisplayLink* link);
    std::size_t getDisplayLinkCount() const { return _links.size(); }

    // Runs turns; maxTurns 0 means no limit. Returns the turns run.
    uint64_t run(uint64_t maxTurns = 0);
    // One turn: wait, poll, refresh.
    void runOnce();
    // Ends run() after the current turn.
    void stop() { _stopRequested = true; }

    // Runs `work` at the start of the next turn. `owner` (never
    // dereferenced) lets cancelPerforms drop it. Any thread.
    void performOnNextTurn(const void* owner, std::function<void()> work);
    // Drops every pending perform of `owner`, including one that was due
    // later in the turn now running. Any thread.
    void cancelPerforms(const void* owner);
    std::size_t getPendingPerformCount() const;

    // Seconds on the loop's clock.
    double now() const;
    // Replaces the clock (tests step time by hand); an empty function
    // restores the steady clock.
    void setClock(std::function<double()> clock) { _clock = std::move(clock); }

private:
    RunLoop() = default;

    static void pollEach(const std::vector<RunLoopSource*>& current);

    FramePacer _pacer;
    std::vector<RunLoopSource*> _openers;
    std::vector<RunLoopSource*> _sources;
    // Each scheduling gets its own serial, so a link destroyed and another
    // created at the same address within one turn is not refreshed twice.
    struct ScheduledLink {
        DisplayLink* link;
        uint64_t serial;
    };
    bool isScheduled(const ScheduledLink& entry) const;

    void runPendingPerforms();

    std::vector<ScheduledLink> _links;
    struct Perform {
        const void* owner;
        std::function<void()> work;
    };
    mutable std::mutex _performMutex;
    std::vector<Perform> _performs;
    std::vector<Perform> _performsRunning;
    std::function<double()> _clock;
    uint64_t _nextSerial = 1;
    bool _stopRequested = false;
};

}  // namespace standin
}  // namespace lark
