// Command-line options of the pelu client.
#pragma once

#include <string>
#include <vector>

namespace pelu {

// A life-cycle event ("resign", "active", "background", "foreground",
// "terminate") sent before the given frame (turn of the run loop);
// terminate ends the run.
struct LifecycleStep {
    int frame = 0;
    std::string event;
};

// Threads of one kind refused after `allowed` more have started
// (--refuse-threads): the system's refusal at its limit, on purpose.
struct ThreadRefusal {
    std::string kind;
    int allowed = 0;
};

// A frame written as PNG once the given number of frames has been drawn
// (frames the director drew, not turns of the run loop).
struct TimedScreenshot {
    int frame = 0;
    std::string file;
};

struct RunOptions {
    std::string resources = ".";     // the game's resource folder
    int frames = 0;                  // frames to run; 0 runs until the window closes
    std::string screenshot;          // PNG written from the last frame; empty for none
    bool headless = false;           // force the headless surface
    bool stats = false;              // show the director's statistics (also "lark.display_fps")
    bool fixedStep = false;          // every frame advances the game clock by one frame interval
    bool unpaced = false;            // headless: frames as fast as they come, however many
    bool failOnScriptError = false;  // the first uncaught script error ends the run with status 1
    bool heapReport = false;         // log the heap in use and its peak (HeapReport.h)
    // How long one piece of script work may run before it is reported and
    // stopped, in seconds; 0 never; negative: not given, the default applies
    // (kHeadlessScriptTimeLimit headless, never in a window).
    double scriptTimeLimit = -1.0;
    int width = 960;  // window size in points
    int height = 640;
    std::vector<LifecycleStep> lifecycle;        // scripted life-cycle events
    std::vector<TimedScreenshot> screenshotsAt;  // frames written on the way (--screenshot-at)
    std::vector<ThreadRefusal> threadRefusals;   // --refuse-threads (tests)
    // --fail-allocation (tests): each a place in an engine thread's work
    // ("kind" the place, "allowed" the passes through it that go first).
    std::vector<ThreadRefusal> allocationFailures;
};

// What the command line asks for: run, print the help, or stop with a usage
// error (its message in `error`).
struct ParsedOptions {
    enum class Outcome { kRun, kHelp, kUsageError };
    Outcome outcome = Outcome::kRun;
    RunOptions options;
    std::string error;
};

// The script time limit of a headless run that names none, in seconds: a
// script busy this long without returning is stuck, and a run without a
// window has nobody to notice.
constexpr double kHeadlessScriptTimeLimit = 30.0;

// The shortest script time limit, in seconds. pelu's own boot work is not
// timed against the limit at all (ScriptBoot.cpp); what is, even a game of
// one line, also takes the pauses of the machine (scheduling on a loaded
// one, a collection slice): on a slow, loaded machine (2 cores, a sanitizer
// build) a one-line main.js took up to about 10 ms, 1 ms failed a third of
// the runs. This leaves ten times that.
constexpr double kShortestScriptTimeLimit = 0.1;

// Exit status of a usage error (unknown option, missing or malformed value).
constexpr int kUsageErrorStatus = 2;

ParsedOptions parseRunOptions(int argc, const char* const* argv);

// The usage and options text printed by --help and after a usage error.
const char* usageText();

// "WxH" with both sides positive; false (and nothing written) otherwise.
bool parseSize(const std::string& text, int& width, int& height);

// "10:resign,20:active"; false (and nothing written) when malformed.
bool parseLifecycle(const std::string& text, std::vector<LifecycleStep>& steps);

// "FRAME:FILE" with a frame count and a file name; false (and nothing
// written) when malformed.
bool parseTimedScreenshot(const std::string& text, TimedScreenshot& shot);

// "KIND:COUNT" with a thread kind and a count; false (and nothing written)
// when malformed.
bool parseThreadRefusal(const std::string& text, ThreadRefusal& refusal);

}  // namespace pelu
