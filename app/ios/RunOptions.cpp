/*
 * Turns the command line into a ParsedOptions holding the options, an outcome and, for a usage
 * error, a message. parseRunOptions walks the arguments once and leaves the syntax of structured
 * values to small parsers. These return false on bad text and write their result only when the
 * whole value is accepted, so a failed parse leaves the caller's variable as it was. The first bad
 * argument ends the walk. The help text is separate from the parsing and has to be kept in step by
 * hand.
 */
#include "RunOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pelu {

namespace {

// A whole non-negative decimal number.
bool parseCount(const char* text, int& value) {
    // strtol reads empty text as 0 and leaves end on the terminator, so the checks below would
    // accept it. Refusing it here is what makes a size such as x640 fail.
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno only on failure and never clears it, so a value left by an earlier call
    // would look like an error here.
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    // The ceiling keeps the cast to int in range: 1000000000 passes and 1000000001 does not. The
    // number must reach the end of the text, so 60fps is refused, while leading spaces and a plus
    // sign, which strtol itself accepts, get through.
    if (errno != 0 || *end != '\0' || parsed < 0 || parsed > 1000000000L) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// Seconds: a decimal number from 0 to a day.
bool parseSeconds(const char* text, double& value) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    // The range is written as a negated test so that NaN, which strtod can return and which fails
    // both comparisons, is refused too. Both ends are included: 0 and 86400 pass.
    if (errno != 0 || *end != '\0' || !(parsed >= 0.0 && parsed <= 86400.0)) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace

bool parseSize(const std::string& text, int& width, int& height) {
    // Splits at the first x of either case, so 960x640 gives 960 and 640. A second x stays in the
    // height text, where parseCount refuses it, as in 1x2x3.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    int w = 0;
    int h = 0;
    // parseCount lets 0 through, because frame counts need it, so a zero side has to be refused
    // here.
    if (!parseCount(text.substr(0, x).c_str(), w) || !parseCount(text.substr(x + 1).c_str(), h) || w <= 0 ||
        h <= 0) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

namespace {

// "FRAME:TEXT": the frame count before the first colon, the text after it.
bool parseFrameItem(const std::string& item, int& frame, std::string& text) {
    // Splitting at the first colon lets the text hold colons of its own: 30:a:b.png gives frame 30
    // and a:b.png. Empty text is accepted here, and the callers refuse it: parseLifecycle as an
    // unknown event, parseTimedScreenshot by its own test.
    const std::string::size_type colon = item.find(':');
    if (colon == std::string::npos || !parseCount(item.substr(0, colon).c_str(), frame)) {
        return false;
    }
    text = item.substr(colon + 1);
    return true;
}

}  // namespace

bool parseLifecycle(const std::string& text, std::vector<LifecycleStep>& steps) {
    // The match is exact and case-sensitive. An event missing from this table makes the whole list
    // fail, so a new one has to be added here and in the help text.
    static const char* const kEvents[] = {"resign", "active", "background", "foreground", "terminate"};
    std::vector<LifecycleStep> parsed;
    std::string::size_type start = 0;
    // The test is <= so that an empty item at the end is still looked at and refused. In
    // "10:resign," the comma is at 9, start becomes 10, which equals the size, and the empty item
    // has no colon. An empty list fails in the same way.
    while (start <= text.size()) {
        const std::string::size_type comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        LifecycleStep step;
        if (!parseFrameItem(item, step.frame, step.event)) {
            return false;
        }
        bool known = false;
        for (const char* event : kEvents) {
            known = known || step.event == event;
        }
        if (!known) {
            return false;
        }
        // Steps stay in the order they were written; nothing here sorts them by frame.
        parsed.push_back(step);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // The caller's list is replaced, not extended, so a second --lifecycle takes the place of the
    // first, unlike the options that append to a vector.
    steps = std::move(parsed);
    return true;
}

bool parseTimedScreenshot(const std::string& text, TimedScreenshot& shot) {
    TimedScreenshot parsed;
    if (!parseFrameItem(text, parsed.frame, parsed.file) || parsed.file.empty()) {
        return false;
    }
    shot = parsed;
    return true;
}

bool parseThreadRefusal(const std::string& text, ThreadRefusal& refusal) {
    // The count comes last here, so the split is at the last colon, unlike in parseFrameItem:
    // HttpClient:2 gives the kind HttpClient and allowed 2, and a:b:3 gives the kind a:b.
    const std::string::size_type colon = text.rfind(':');
    ThreadRefusal parsed;
    if (colon == std::string::npos || colon == 0 ||
        !parseCount(text.substr(colon + 1).c_str(), parsed.allowed)) {
        return false;
    }
    // The kind is kept as written and not compared with a list of known names; only an empty one
    // is refused, by the test for a colon at position 0.
    parsed.kind = text.substr(0, colon);
    refusal = parsed;
    return true;
}

// Returns a string literal, which lives as long as the program and must not be freed. Defaults and
// limits in the text, such as 960x640 and 0.1, are typed in and not taken from constants, so they
// have to be changed along with the code.
const char* usageText() {
    return "usage: pelu [options]\n"
           "Runs the Lark game client.\n"
           "\n"
           "options:\n"
           "  --help               print this help and exit\n"
           "  --resources DIR      the game's resource folder (default: the current folder); its\n"
           "                       scripts boot in order: script/jsb_prepare.js, the registrations,\n"
           "                       script/jsb_boot.js, then main.js (a .jsc beside a script is\n"
           "                       used instead of it); the boot scripts that come with pelu\n"
           "                       serve when the folder has none of its own\n"
           "  --frames N           draw N frames and exit (0: until the window closes); the exit\n"
           "                       status is 1 when main.js or a boot script failed to evaluate\n"
           "                       or was stopped by the script time limit\n"
           "  --fail-on-script-error\n"
           "                       end the run with exit status 1 at the first uncaught script\n"
           "                       error (for a game's CI)\n"
           "  --script-time-limit SECONDS\n"
           "                       report a script that runs this long without returning, with\n"
           "                       its file, line and stack, and stop it with the rest of that\n"
           "                       turn's script work (0: never; at least 0.1; default 30\n"
           "                       headless, never in a window); under --fail-on-script-error the\n"
           "                       run ends with status 1. Every script of the game is watched,\n"
           "                       its own script/jsb_prepare.js included; pelu's own boot scripts\n"
           "                       and registrations are not counted against the limit\n"
           "  --screenshot FILE    write the last frame to FILE as PNG\n"
           "  --screenshot-at FRAME:FILE\n"
           "                       write the frame shown once FRAME frames are drawn to FILE\n"
           "                       as PNG (frames drawn, not turns: none is drawn in the\n"
           "                       background; repeatable; a frame never drawn fails the run)\n"
           "  --headless           draw without a window\n"
           "  --stats              show the frame rate, draw calls and vertices (also the\n"
           "                       setting \"lark.display_fps\")\n"
           "  --fixed-step         every frame advances the game clock by 1/60 s, however long\n"
           "                       it takes to draw (repeatable headless runs and screenshots)\n"
           "  --unpaced            headless: draw frames as fast as they come until the game\n"
           "                       ends, as --frames N does for N frames (with --fixed-step, a\n"
           "                       long scripted run takes the time its frames take to draw)\n"
           "  --heap-report        log the heap in use every 100 frames and its peak at the end:\n"
           "                       what was asked of the allocator (a sanitizer build's own\n"
           "                       memory is not counted)\n"
           "  --size WxH           window size in points (default 960x640)\n"
           "  --lifecycle LIST     life-cycle events at given frames, e.g. 10:resign,20:background,\n"
           "                       30:foreground,40:active (also terminate, which ends the run as\n"
           "                       a quit), as the system would send them\n"
           "  --refuse-threads KIND:COUNT\n"
           "                       let COUNT more threads of KIND start (HttpClient, WebSocket,\n"
           "                       SocketIO, Downloader, MessageManager, SocketManager, ...), then\n"
           "                       refuse each one as the system does at its limit (repeatable;\n"
           "                       for tests of a game's failure paths)\n"
           "  --fail-allocation PLACE:PASSES\n"
           "                       after PASSES passes through PLACE, fail an allocation there\n"
           "                       once, as under memory pressure: a thread's kind (HttpClient,\n"
           "                       WebSocket, ...) fails as its work starts; HttpClient.request,\n"
           "                       HttpClient.header, HttpClient.body, WebSocket.init,\n"
           "                       WebSocket.receive, SocketIO.header, Downloader.pass,\n"
           "                       Downloader.receive, SocketManager.receive and\n"
           "                       AssetsUpdateMgr.unpack fail inside it (repeatable; tests)\n"
           "\n"
           "Uncaught script errors are printed with file, line, column and the script stack,\n"
           "each distinct error at most once a second with the count of its repeats.\n"
           "In a window, a lost display (the X server gone, the window destroyed by another\n"
           "program) ends the run with status 1; closing the window (minimised or not),\n"
           "SIGTERM and SIGINT are an ordinary quit.\n";
}

ParsedOptions parseRunOptions(int argc, const char* const* argv) {
    ParsedOptions parsed;
    RunOptions& options = parsed.options;
    // fail changes parsed through the reference and returns a copy of it, so the caller also
    // receives the options read before the error.
    auto fail = [&parsed](const std::string& message) {
        parsed.outcome = ParsedOptions::Outcome::kUsageError;
        parsed.error = message;
        return parsed;
    };
    // The walk starts at 1 because argv[0] is the program's name. A branch that takes a value
    // moves i once more, so the value is not read again as an option.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option that reads argv[++i] below must be named here, because the check that
        // follows is what keeps that read inside the array. With --frames as the last argument the
        // result is "option --frames needs a value".
        const bool takesValue = arg == "--resources" || arg == "--screenshot" || arg == "--frames" ||
                                arg == "--size" || arg == "--lifecycle" || arg == "--script-time-limit" ||
                                arg == "--screenshot-at" || arg == "--refuse-threads" ||
                                arg == "--fail-allocation";
        if (takesValue && i + 1 >= argc) {
            return fail("option " + arg + " needs a value");
        }
        // Help ends the walk at once: a bad argument before it is reported as a usage error, and
        // one after it is not looked at.
        if (arg == "--help" || arg == "-h") {
            parsed.outcome = ParsedOptions::Outcome::kHelp;
            return parsed;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--fixed-step") {
            options.fixedStep = true;
        } else if (arg == "--unpaced") {
            options.unpaced = true;
        } else if (arg == "--heap-report") {
            options.heapReport = true;
        } else if (arg == "--fail-on-script-error") {
            options.failOnScriptError = true;
        } else if (arg == "--resources") {
            // The next argument is taken as the value whatever it looks like, so --resources
            // --stats names a folder called --stats and leaves the statistics off. When the option
            // is repeated, the last value stays.
            options.resources = argv[++i];
        } else if (arg == "--screenshot") {
            options.screenshot = argv[++i];
        } else if (arg == "--screenshot-at") {
            const char* value = argv[++i];
            TimedScreenshot shot;
            if (!parseTimedScreenshot(value, shot)) {
                return fail(std::string("bad timed screenshot ") + value + " (expected FRAME:FILE)");
            }
            // Each use adds another entry, in command-line order, whereas a repeated --screenshot
            // replaces the earlier file.
            options.screenshotsAt.push_back(shot);
        } else if (arg == "--frames") {
            const char* value = argv[++i];
            if (!parseCount(value, options.frames)) {
                return fail(std::string("bad frame count ") + value);
            }
        } else if (arg == "--size") {
            const char* value = argv[++i];
            if (!parseSize(value, options.width, options.height)) {
                return fail(std::string("bad size ") + value + " (expected WxH)");
            }
        } else if (arg == "--script-time-limit") {
            const char* value = argv[++i];
            if (!parseSeconds(value, options.scriptTimeLimit)) {
                return fail(std::string("bad script time limit ") + value + " (expected seconds)");
            }
            // 0 means no limit and so skips the minimum, while a value such as 0.05 has passed
            // parseSeconds and is refused here. The message spells the minimum out as 0.1, so it
            // must change together with kShortestScriptTimeLimit.
            if (options.scriptTimeLimit > 0.0 && options.scriptTimeLimit < kShortestScriptTimeLimit) {
                return fail(std::string("script time limit ") + value +
                            " is too short (0 for never, or at least 0.1 seconds)");
            }
        } else if (arg == "--lifecycle") {
            const char* value = argv[++i];
            if (!parseLifecycle(value, options.lifecycle)) {
                return fail(std::string("bad life-cycle list ") + value + " (expected FRAME:EVENT,...)");
            }
        } else if (arg == "--refuse-threads") {
            const char* value = argv[++i];
            ThreadRefusal refusal;
            if (!parseThreadRefusal(value, refusal)) {
                return fail(std::string("bad thread refusal ") + value + " (expected KIND:COUNT)");
            }
            options.threadRefusals.push_back(refusal);
        } else if (arg == "--fail-allocation") {
            const char* value = argv[++i];
            // PLACE:PASSES has the same shape as KIND:COUNT, so the type and its parser are
            // reused: HttpClient.body:3 puts HttpClient.body in kind and 3 in allowed.
            ThreadRefusal failure;
            if (!parseThreadRefusal(value, failure)) {
                return fail(std::string("bad allocation failure ") + value + " (expected PLACE:PASSES)");
            }
            options.allocationFailures.push_back(failure);
        } else {
            // Whatever matched no branch ends here, including a stray word or an option joined to
            // its value, such as --frames=60.
            return fail("unknown option " + arg);
        }
    }
    // Nothing on this path sets the outcome, so it keeps the value ParsedOptions starts with; a
    // run without arguments returns the default options this way.
    return parsed;
}

}  // namespace pelu
