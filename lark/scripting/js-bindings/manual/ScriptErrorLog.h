// ScriptErrorLog: how uncaught script errors reach the engine log.
//
// Each error is printed with its file, line, column and message, then the
// script stack it was thrown from, one frame a line. A game whose update
// throws every frame would print the same error sixty times a second, so an
// error is printed at most once a second per distinct place and message; the
// repeats in between are counted and their count printed once the error has
// been quiet for a second (flushQuietRepeats, called once a frame) or when
// the run ends (flushAllRepeats). Observers hear of every uncaught error,
// printed or not: the client ends a run on the first one when asked to.
// Warnings are printed the same way and never reach the observers. What is
// printed is bounded: a message, a file name or a stack frame longer than
// its bound is cut, and the cut says how long it was. Main thread only,
// like the host that owns it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct ScriptError {
    std::string file;
    unsigned line = 0;
    unsigned column = 0;  // counted from 1; 0 when unknown
    std::string message;
    std::vector<std::string> stack;  // innermost frame first, "function@file:line:column"
    std::size_t framesLeftOut = 0;   // outer frames past those kept in `stack`
    bool warning = false;

    // "file:line:column: message", the line that names the error.
    std::string headline() const;
};

// `text` cut to at most `limit` bytes at a UTF-8 character boundary, then
// " ... (cut: N bytes in all)"; unchanged when it fits. N is the text's
// size, or `wholeBytes` when given: the size of a text cut already before
// it was encoded.
std::string jsb_bounded_report_text(std::string_view text, std::size_t limit, std::size_t wholeBytes = 0);

class ScriptErrorLog {
public:
    using Clock = std::chrono::steady_clock;
    using Observer = std::function<void(const ScriptError& error)>;

    // Errors at one place with one message print at most once per this.
    static constexpr std::chrono::milliseconds kRepeatWindow{1000};
    // Distinct errors remembered for counting repeats; the oldest quiet ones
    // are forgotten beyond this, so a script throwing ever new messages
    // cannot grow the table without bound.
    static constexpr std::size_t kMaxTracked = 256;
    // Frames printed of one stack; a deep recursion's stack ends with the
    // count of the frames left out.
    static constexpr std::size_t kMaxPrintedFrames = 24;
    // Bytes printed of a message, a file name and a stack frame: more
    // than any error's own text, while a game's message of hundreds of
    // megabytes would swamp the log (and the memory of every copy).
    static constexpr std::size_t kMaxMessageBytes = 4096;
    static constexpr std::size_t kMaxFileBytes = 1024;
    static constexpr std::size_t kMaxFrameBytes = 1024;

    void report(const ScriptError& error);

    // Prints the repeat counts of errors quiet for a full window.
    void flushQuietRepeats();
    // Prints every repeat count still pending (the run ends).
    void flushAllRepeats();

    void setObserver(Observer observer) { _observer = std::move(observer); }
    // Tests step time by hand.
    void setClock(std::function<Clock::time_point()> clock) { _clock = std::move(clock); }

    // Uncaught errors (not warnings) reported so far, and the last one.
    std::size_t errorCount() const { return _errorCount; }
    const ScriptError& lastError() const { return _lastError; }

private:
    struct Tracked {
        Clock::time_point lastPrinted;
        unsigned repeats = 0;
    };

    Clock::time_point now() const { return _clock ? _clock() : Clock::now(); }
    void print(const ScriptError& error) const;
    void printRepeats(const std::string& headline, unsigned repeats) const;
    void forgetQuiet(Clock::time_point now);

    std::unordered_map<std::string, Tracked> _tracked;
    Observer _observer;
    std::function<Clock::time_point()> _clock;
    std::size_t _errorCount = 0;
    ScriptError _lastError;
};
