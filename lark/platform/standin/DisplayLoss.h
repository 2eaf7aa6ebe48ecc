// The end of a run whose display went away under it.
//
// A window lives on a display the program does not own: the display server
// may go away (killed, or the session ended) and another program may destroy
// the window. Nothing can be shown after that, and the window system's own
// reaction (Xlib calls exit() from inside the failing call) would run the
// static destructors while engine threads still hold their locks. The
// window backends call `end` instead. The program installs a farewell that
// saves what must not be lost and says why the run ends on one line; `end`
// then leaves the process at once with `kExitStatus`, running no static
// destructor and no exit handler.
//
// `end` is called from inside the window system's failing call on the main
// thread, with the window system unusable: a farewell must not touch the
// window or the display, nor wait for another thread, and whatever it does
// is the last thing the process does (nothing that was on the stack runs
// again).
#pragma once

#include <functional>
#include <string>

namespace lark {
namespace standin {

class DisplayLoss {
public:
    // `reason`: what happened, e.g. "the connection to the X server ended".
    using Farewell = std::function<void(const std::string& reason)>;

    // A lost display ends the process with this status (a failed run, not a
    // signal).
    static constexpr int kExitStatus = 1;

    // Replaces the farewell; an empty one leaves a plain log line. Main
    // thread only.
    static void setFarewell(Farewell farewell);

    // Runs the farewell once, flushes the standard streams and ends the
    // process. A loss noticed while the farewell runs ends it at once.
    [[noreturn]] static void end(const std::string& reason);
};

}  // namespace standin
}  // namespace lark
