#include "lark/scripting/js-bindings/manual/ScriptWatchdog.h"

#include <js/Exception.h>
#include <js/Interrupt.h>
#include <js/Stack.h>

#include <algorithm>
#include <string>
#include <utility>

#include "lark/base/Log.h"
#include "lark/base/StringUtils.h"
#include "lark/base/ThreadStart.h"
#include "lark/scripting/js-bindings/manual/ScriptStackFrames.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// Often enough that a runaway is caught soon after the limit, rarely enough
// that the thread costs nothing.
constexpr std::chrono::milliseconds kLongestWatchPause{100};

// Interrupt checks an overdue script is given to reach a frame of the
// game's own before it is stopped where it is: the engine checks at every
// loop turn and call, so the first of the game's comes within a few.
constexpr int kMostChecksWithoutGameFrame = 10000;

// Whether a frame of the game's scripts (not the engine's own) runs now.
bool gameFrameRuns(JSContext* cx) {
    JS::AutoFilename file;
    return JS::DescribeScriptedCaller(cx, &file) && file.get() != nullptr;
}

std::string describeLimit(std::chrono::milliseconds limit) {
    return lark::StringUtils::format("%g s", static_cast<double>(limit.count()) / 1000.0);
}

}  // namespace

ScriptWatchdog& ScriptWatchdog::getInstance() {
    static ScriptWatchdog s_watchdog;
    return s_watchdog;
}

ScriptWatchdog::~ScriptWatchdog() {
    detach();
}

void ScriptWatchdog::attach(ScriptingCore* host) {
    detach();
    JSContext* cx = host != nullptr ? host->getGlobalContext() : nullptr;
    if (cx == nullptr || _limit.count() <= 0) {
        return;
    }
    // A context takes the callback once; it stays with the context.
    if (!JS_AddInterruptCallback(cx, &ScriptWatchdog::onInterrupt)) {
        return;
    }
    beat();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _cx = cx;
        _host = host;
        _watchedLimit = _limit;
        _stopping = false;
    }
    std::string cause;
    if (!lark::ThreadStart::start(
            _thread, "ScriptWatchdog", [this] { watchLoop(); }, &cause)) {
        lark::log("ScriptWatchdog: cannot start its thread (%s); scripts run without the %s limit",
                  cause.c_str(), describeLimit(_limit).c_str());
        std::lock_guard<std::mutex> lock(_mutex);
        _cx = nullptr;
        _host = nullptr;
        return;
    }
    host->addContextTeardown([this] { detach(); });
}

bool ScriptWatchdog::isWatching() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _cx != nullptr;
}

void ScriptWatchdog::detach() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _cx = nullptr;
        _host = nullptr;
    }
    _wake.notify_all();
    if (_thread.joinable()) {
        _thread.join();
    }
    _requested = false;
}

void ScriptWatchdog::beat() {
    beat(std::chrono::milliseconds(0));
}

void ScriptWatchdog::beat(std::chrono::milliseconds atLeast) {
    _beatAllowance = atLeast.count();
    _lastBeat = Clock::now().time_since_epoch().count();
    _requested = false;
}

std::chrono::milliseconds ScriptWatchdog::currentLimit() const {
    return std::max(_watchedLimit, std::chrono::milliseconds(_beatAllowance.load()));
}

ScriptWatchdog::Clock::duration ScriptWatchdog::sinceBeat() const {
    return Clock::now().time_since_epoch() - Clock::duration(_lastBeat.load());
}

void ScriptWatchdog::setRequestSeam(std::function<void()> seam) {
    std::lock_guard<std::mutex> lock(_mutex);
    _requestSeam = std::move(seam);
}

void ScriptWatchdog::watchLoop() {
    std::unique_lock<std::mutex> lock(_mutex);
    const auto pause =
        std::min(kLongestWatchPause, std::max(_watchedLimit / 4, std::chrono::milliseconds(1)));
    while (!_stopping) {
        _wake.wait_for(lock, pause);
        if (_stopping || _cx == nullptr) {
            break;
        }
        if (sinceBeat() >= currentLimit() && !_requested.load()) {
            if (_requestSeam) {
                _requestSeam();
            }
            _requested = true;
            // Under the lock: the context cannot be destroyed meanwhile.
            JS_RequestInterruptCallback(_cx);
        }
    }
}

ScriptingCore* ScriptWatchdog::hostOf(JSContext* cx) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return cx == _cx ? _host : nullptr;
}

ScriptingCore* ScriptWatchdog::takeOverdueRequest(JSContext* cx) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (cx != _cx || !_requested.load()) {
        return nullptr;
    }
    if (sinceBeat() < currentLimit()) {
        _requested = false;
        return nullptr;
    }
    return _host;
}

bool ScriptWatchdog::onInterrupt(JSContext* cx) {
    ScriptWatchdog& watchdog = getInstance();
    if (watchdog._reporting) {
        return true;
    }
    ScriptingCore* host = watchdog.hostOf(cx);
    if (host != nullptr && host->isScriptTurnStopped()) {
        // A script that called into the stopped one: it ends too, and so
        // does the next one out.
        JS_RequestInterruptCallback(cx);
        return false;
    }
    host = watchdog.takeOverdueRequest(cx);
    if (host == nullptr) {
        watchdog._checksWithoutGameFrame = 0;
        return true;
    }
    if (!gameFrameRuns(cx) && watchdog._checksWithoutGameFrame < kMostChecksWithoutGameFrame) {
        ++watchdog._checksWithoutGameFrame;
        JS_RequestInterruptCallback(cx);
        return true;
    }
    watchdog._checksWithoutGameFrame = 0;
    watchdog._reporting = true;
    watchdog.reportRunaway(cx, host);
    watchdog._reporting = false;
    host->stopScriptTurn();
    JS_RequestInterruptCallback(cx);
    // Whatever runs in the next turn is timed afresh.
    watchdog.beat();
    return false;
}

void ScriptWatchdog::reportRunaway(JSContext* cx, ScriptingCore* host) {
    ScriptError error;
    JS::AutoFilename file;
    unsigned line = 0;
    if (JS::DescribeScriptedCaller(cx, &file, &line) && file.get() != nullptr) {
        error.file = file.get();
        error.line = line;
    }
    error.message = "the script ran longer than " + describeLimit(currentLimit()) + " and was stopped";
    JS::RootedObject stack(cx);
    if (JS::CaptureCurrentStack(cx, &stack)) {
        error.stack = jsb_script_stack_frames(cx, stack);
    } else {
        JS_ClearPendingException(cx);
    }
    // Stopped between two of its frames (a promise job stopped as the
    // engine resumes an `async` function): the innermost frame the stack
    // holds is the place.
    if (error.file.empty()) {
        const ScriptPlace place = jsb_stack_top_place(cx, stack);
        error.file = place.file;
        error.line = place.line;
    }
    host->errorLog().report(error);
}
