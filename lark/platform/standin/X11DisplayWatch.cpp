/*
 * Ends the run when the X connection or a watched window is lost, and logs other protocol errors
 * instead of letting them stop the program. start() swaps in the two Xlib handlers, watch() and
 * forget() maintain the list of windows, and stop() undoes the swap. A destroyed window can show
 * up as a protocol error or as an SDL message; both are checked against the same process-wide
 * state. watch() does nothing until start() has installed the handlers.
 */
#include "lark/platform/standin/X11DisplayWatch.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/standin/DisplayLoss.h"

namespace lark {
namespace standin {

namespace {

// What the handlers need to know: Xlib calls them with no user data.
struct WatchedDisplay {
    Display* display = nullptr;
    std::vector<Window> windows;
    bool installed = false;
    XErrorHandler previousErrorHandler = nullptr;
    XIOErrorHandler previousIOErrorHandler = nullptr;
    // Protocol errors logged so far.
    int listedErrors = 0;
};

WatchedDisplay& watched() {
    static WatchedDisplay state;
    return state;
}

// Window ids belong to a display, so both have to match.
bool isWatchedWindow(Display* display, Window window) {
    const WatchedDisplay& state = watched();
    return display == state.display &&
           std::find(state.windows.begin(), state.windows.end(), window) != state.windows.end();
}

// Xlib exits when this returns: it never does.
int onConnectionEnded(Display* /*display*/) {
    DisplayLoss::end(X11DisplayWatch::kConnectionEnded);
}

// One line naming the error as Xlib's default handler would, without
// exiting.
void listIgnoredError(Display* display, const XErrorEvent& error) {
    int& listed = watched().listedErrors;
    if (listed > X11DisplayWatch::kListedErrors) {
        return;
    }
    // Errors 1 to 100 are listed, the 101st writes the closing notice and raises the counter to
    // 101, and later ones return above without counting further.
    if (listed++ == X11DisplayWatch::kListedErrors) {
        log("Platform: further X protocol errors are not listed");
        return;
    }
    // Local tables, no request to the server: safe inside the handler.
    char text[128] = "";
    XGetErrorText(display, error.error_code, text, sizeof text);
    char request[128] = "";
    const std::string major = std::to_string(error.request_code);
    XGetErrorDatabaseText(display, "XRequest", major.c_str(), "", request, sizeof request);
    log("Platform: an X protocol error is ignored: %s (%d) in request %d%s%s%s, resource 0x%lx",
        printableName(text).c_str(), error.error_code, error.request_code, request[0] != '\0' ? " (" : "",
        printableName(request).c_str(), request[0] != '\0' ? ")" : "", error.resourceid);
}

int onProtocolError(Display* display, XErrorEvent* error) {
    const bool windowGone = error->error_code == BadWindow || error->error_code == BadDrawable;
    // For these two error codes the resource id is the window or drawable the failed request
    // named.
    if (windowGone && isWatchedWindow(display, static_cast<Window>(error->resourceid))) {
        DisplayLoss::end(X11DisplayWatch::kWindowDestroyed);
    }
    listIgnoredError(display, *error);
    return 0;
}

// The window's X display and id; false on another video driver.
bool x11Window(SDL_Window* window, Display** display, Window* id) {
    SDL_SysWMinfo info;
    // SDL reads the version to learn which layout of the structure the caller was built with, so
    // it must be filled in before the query.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    *display = info.info.x11.display;
    *id = info.info.x11.window;
    return true;
}

}  // namespace

void X11DisplayWatch::start() {
    WatchedDisplay& state = watched();
    // Null until SDL's video is initialized, so an earlier call installs nothing and can be
    // repeated later. A repeat after installing must return too, or our own handlers would be
    // saved as the previous ones.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (state.installed || driver == nullptr || std::strcmp(driver, "x11") != 0) {
        return;
    }
    state.previousErrorHandler = XSetErrorHandler(onProtocolError);
    state.previousIOErrorHandler = XSetIOErrorHandler(onConnectionEnded);
    state.installed = true;
}

void X11DisplayWatch::watch(SDL_Window* window) {
    Display* display = nullptr;
    Window id = 0;
    if (!watched().installed || !x11Window(window, &display, &id)) {
        return;
    }
    WatchedDisplay& state = watched();
    // One display is kept for all windows; the latest call sets it.
    state.display = display;
    if (std::find(state.windows.begin(), state.windows.end(), id) == state.windows.end()) {
        state.windows.push_back(id);
    }
    // SDL leaves these messages off by default; without them DestroyNotify would not reach
    // noticeMessage().
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// Call it while the SDL window still exists, as its id is looked up through SDL. A window left in
// the list would make its own DestroyNotify count as a loss.
void X11DisplayWatch::forget(SDL_Window* window) {
    Display* display = nullptr;
    Window id = 0;
    if (!x11Window(window, &display, &id)) {
        return;
    }
    std::vector<Window>& windows = watched().windows;
    windows.erase(std::remove(windows.begin(), windows.end(), id), windows.end());
}

void X11DisplayWatch::noticeMessage(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& event = message.msg.x11.event;
    if (event.type == DestroyNotify &&
        isWatchedWindow(event.xdestroywindow.display, event.xdestroywindow.window)) {
        DisplayLoss::end(kWindowDestroyed);
    }
}

// Setting a handler is also the only way to learn the current one, so each is swapped out first
// and put back if it was not ours. The reset then forgets windows and the error count, and start()
// may install again.
void X11DisplayWatch::stop() {
    WatchedDisplay& state = watched();
    if (state.installed) {
        // Only where ours are still in place: SDL puts back the error
        // handler it found when it closes the display.
        const XErrorHandler current = XSetErrorHandler(state.previousErrorHandler);
        if (current != onProtocolError) {
            XSetErrorHandler(current);
        }
        const XIOErrorHandler currentIO = XSetIOErrorHandler(state.previousIOErrorHandler);
        if (currentIO != onConnectionEnded) {
            XSetIOErrorHandler(currentIO);
        }
    }
    state = WatchedDisplay();
}

}  // namespace standin
}  // namespace lark
