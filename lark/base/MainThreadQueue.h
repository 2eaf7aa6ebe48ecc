// MainThreadQueue: how work finished on another thread reaches the main
// thread from code below the director.
//
// Results go through the director's scheduler, whose queue the main thread
// drains in its next update. The base layer cannot reach the director, so
// the director installs its scheduler here at init and whenever it replaces
// it, and removes it before letting it go. Any thread may post: a lock holds
// the installed scheduler for the length of each post, so installing a new
// one (or none) waits for posts in flight and the old one can be released
// safely afterwards.
#pragma once

#include <functional>

namespace lark {

class Scheduler;

class MainThreadQueue {
public:
    // Main thread. Not retained: the installer keeps it alive until it
    // installs another or null.
    static void setScheduler(Scheduler* scheduler);
    static Scheduler* getScheduler();

    // Any thread. Queues the function for the scheduler's next update; false,
    // with a log line naming `poster`, when no scheduler is installed: the
    // function is dropped and never runs.
    static bool post(std::function<void()> function, const char* poster);

    MainThreadQueue() = delete;
};

}  // namespace lark
