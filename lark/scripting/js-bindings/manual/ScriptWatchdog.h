// ScriptWatchdog: a script that runs away is told of instead of freezing the
// client without a word.
//
// The client beats the watchdog between pieces of script work (once per turn
// of its run loop, before each boot script). A helper thread watches the time
// since the last beat; past the limit it asks SpiderMonkey to interrupt the
// running script. The interrupt comes on the main thread, inside the script:
// it reports the script as an uncaught error through the host's error log
// (file, line, script stack: the observers hear of it like any other) and
// ends it with an uncatchable stop, so control returns to the native caller.
// One report per runaway; the next beat starts the clock again.
//
// A stop ends the whole script turn, not just the innermost call: the host
// refuses every further call into script until the next turn begins
// (ScriptingCore::stopScriptTurn), and the interrupt is asked for again, so
// the script that called the native that called the runaway (a loop around
// dispatchCustomEvent, a require) is stopped at its next interrupt check,
// and so on outwards, however the natives in between answer. The engine
// also interrupts for its own reasons: those calls find no runaway and let
// the script go on. An interrupt that finds none of the game's frames
// running (the engine between two promise jobs, about to resume an `async`
// function) waits for the next check, a moment later in the game's own
// frame, so that the report names the runaway's own line; a runaway that
// never gets there is stopped after a bounded number of checks all the
// same.
//
// Process-wide like the script host it watches; attached to one script
// context at a time, and detached when that context is torn down (a restart
// attaches again).
#pragma once

#include <jsapi.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ScriptingCore;

class ScriptWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    static ScriptWatchdog& getInstance();

    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;
    ~ScriptWatchdog();

    // How long a script may run between beats; zero (the default) watches
    // nothing. Read when a context is attached.
    void setLimit(std::chrono::milliseconds limit) { _limit = limit; }

    // Starts watching the host's live context (nothing without a limit or a
    // context); its teardown stops the watch. Main thread.
    void attach(ScriptingCore* host);
    bool isWatching() const;

    // Script work that started after this is timed from here. Any thread.
    void beat();
    // The same for work of the client's own that a short limit would not
    // leave room for (its boot scripts on a slow machine): until the next
    // beat it is timed against `atLeast` when that is the longer.
    void beat(std::chrono::milliseconds atLeast);

    // Tests: runs on the watch thread each time it has found the script
    // overdue, before it asks for the interrupt (a beat placed here lands
    // in that window). Null: nothing.
    void setRequestSeam(std::function<void()> seam);

private:
    ScriptWatchdog() = default;

    static bool onInterrupt(JSContext* cx);
    void watchLoop();
    Clock::duration sinceBeat() const;
    // The limit of the work since the last beat.
    std::chrono::milliseconds currentLimit() const;
    void detach();
    // The host of the context when the watch thread's request still
    // holds; null otherwise. A request the script outlived (a beat landed
    // between the watch thread's look at the clock and its request) is
    // dropped, so that the next runaway is asked about again.
    ScriptingCore* takeOverdueRequest(JSContext* cx);
    ScriptingCore* hostOf(JSContext* cx) const;
    void reportRunaway(JSContext* cx, ScriptingCore* host);

    std::chrono::milliseconds _limit{0};
    std::atomic<Clock::rep> _lastBeat{0};
    std::atomic<std::chrono::milliseconds::rep> _beatAllowance{0};  // beat(atLeast)
    std::atomic<bool> _requested{false};

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    JSContext* _cx = nullptr;  // under _mutex: the watch thread interrupts it
    ScriptingCore* _host = nullptr;
    std::chrono::milliseconds _watchedLimit{0};
    bool _stopping = false;
    bool _reporting = false;             // main thread: the report itself is not interrupted
    int _checksWithoutGameFrame = 0;     // main thread: checks passed by waiting for one
    std::function<void()> _requestSeam;  // under _mutex
    std::thread _thread;
};
