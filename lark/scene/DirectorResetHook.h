// DirectorResetHook: calls a function at the director's next reset
// ("director_reset": a restart of the game's scripts, or the end), if the
// hook still lives then. Once: the reset removes every listener, the hook's
// too, as the game it belongs to is over.
//
// An object whose work outlives a frame (a transfer, a task on another
// thread) and that belongs to the game stops that work here, so that none of
// it reaches the next game: the reset removes the game's listeners and
// destroys the caches (the file utilities among them) that such work would
// use. The hook goes with its owner, and its listener with it.
// Main thread only.
#pragma once

#include <functional>

namespace lark {

class EventDispatcher;
class EventListenerCustom;

class DirectorResetHook {
public:
    // Listens on the director's event dispatcher.
    explicit DirectorResetHook(std::function<void()> onReset);
    ~DirectorResetHook();
    DirectorResetHook(const DirectorResetHook&) = delete;
    DirectorResetHook& operator=(const DirectorResetHook&) = delete;

private:
    EventDispatcher* _dispatcher;
    EventListenerCustom* _listener = nullptr;
};

}  // namespace lark
