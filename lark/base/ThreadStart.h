// Starting a thread that the system may refuse.
//
// Past the system's limits (threads of the user, address space for one more
// stack) the system refuses a new thread, and std::thread throws
// std::system_error: nothing on the way catches it, so the program ends. The
// engine starts its threads through ThreadStart instead. A refusal comes
// back as false with its cause, which the owner reports in its own terms (a
// failed request, an error callback, a log line); the body never runs.
//
// A body never ends the process: an exception it throws (an allocation
// failure, most often) is caught at its end (CaughtWork.h), logged as
// "<kind>: a thread failed: <cause>", and handed to the owner's `failed`,
// which reports it as the failure of that thread's request, connection or
// task through the callback the owner documents. `failed` runs on the
// thread that failed, and must not count on allocating.
//
// Tests make starts fail on purpose, as the system does at its limit:
// refuseAfter(kind, allowed) lets `allowed` more starts of that kind through
// and refuses every later one.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace lark {

class ThreadStart {
public:
    // Starts `body` on `thread`, which must hold no thread. `kind` names the
    // thread's owner ("HttpClient", "WebSocket"). False when the thread
    // could not be started: `thread` stays empty and `*cause` (when given)
    // says why, e.g. "Resource temporarily unavailable". Any thread.
    static bool start(std::thread& thread, const char* kind, std::function<void()> body,
                      std::string* cause = nullptr);
    // The same, with what the owner reports when the body throws: `failed`
    // gets the cause ("out of memory").
    using Failed = std::function<void(const char* cause)>;
    static bool start(std::thread& thread, const char* kind, std::function<void()> body, Failed failed,
                      std::string* cause = nullptr);
    // The same for a thread that nobody joins.
    static bool startDetached(const char* kind, std::function<void()> body, std::string* cause = nullptr);
    static bool startDetached(const char* kind, std::function<void()> body, Failed failed,
                              std::string* cause = nullptr);

    // Any thread. From now on `allowed` more starts of `kind` succeed (as far
    // as the system lets them) and every later one is refused; a negative
    // `allowed` ends the refusals of `kind`.
    static void refuseAfter(const std::string& kind, int allowed);
    // Ends every refusal asked for.
    static void refuseNone();

    // The cause given for a start refused on purpose.
    static constexpr const char* kRefusedOnRequest = "Resource temporarily unavailable (refused on request)";

    ThreadStart() = delete;
};

}  // namespace lark
