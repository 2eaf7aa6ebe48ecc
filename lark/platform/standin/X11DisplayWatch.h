// Watches the X display of the program's SDL windows and ends the run
// through DisplayLoss when the display is lost:
//
// - the connection to the X server ends (the server was killed, the session
//   ended, or another client killed the connection as xkill does): Xlib's
//   fatal I/O error handler;
// - another client destroys a watched window: the window's DestroyNotify
//   (reported by SDL as a window-system message), or, when a request of
//   ours naming the window comes first, its BadWindow or BadDrawable error.
//
// Every other protocol error is logged and the run goes on: the request that
// caused it is lost, nothing more. Such errors come from what other clients
// send (a clipboard request whose requestor window is gone, a drag-and-drop
// message naming a source window that does not exist) and SDL cannot stop
// them; the handler the watch replaced (SDL's, then Xlib's default) would
// exit() under the engine's threads. Past kListedErrors, one line says that
// further errors are not listed.
// Xlib's handlers are process-wide. Nothing is watched on other video
// drivers (Wayland). Main thread only: SDL makes its X calls there, so the
// handlers run there.
#pragma once

struct SDL_Window;
struct SDL_SysWMmsg;

namespace lark {
namespace standin {

class X11DisplayWatch {
public:
    // Installs the handlers once SDL's video runs on X (on other drivers
    // nothing is watched).
    static void start();
    // Watches a window of the display from now on, through SDL's
    // window-system messages too.
    static void watch(SDL_Window* window);
    // Stops watching a window its owner is about to destroy.
    static void forget(SDL_Window* window);
    // Ends the run when the message says another client destroyed a
    // watched window.
    static void noticeMessage(const SDL_SysWMmsg& message);
    // Gives Xlib back the handlers it had, once the window system has shut
    // down (a loss while it shuts down still ends the run cleanly).
    static void stop();

    // The reasons `DisplayLoss::end` is given.
    static constexpr const char* kConnectionEnded = "the connection to the X server ended";
    static constexpr const char* kWindowDestroyed = "another program destroyed the window";

    // Protocol errors logged one line each before the rest go unlisted.
    static constexpr int kListedErrors = 100;
};

}  // namespace standin
}  // namespace lark
