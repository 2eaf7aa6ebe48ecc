// Allocation failures made on purpose, for tests of the engine's threads.
//
// A failed allocation on an engine thread must end as the failure of that
// request, connection or task (CaughtWork.h), never the process. Real
// failures come only under memory pressure and at places nobody chooses, so
// tests make them at named places instead: the thread bodies that
// ThreadStart runs (named by their kind, "HttpClient") and the places a
// peer's bytes are taken in ("WebSocket.receive", ...). failAt(site, passes)
// lets `passes` more passes through that place go and throws
// std::bad_alloc in the next one, once.
//
// When nothing is armed a pass costs one relaxed atomic read.
#pragma once

#include <atomic>
#include <string>

namespace lark {

class InjectedFailure {
public:
    // Any thread. Throws std::bad_alloc when this pass is the one armed.
    static void at(const char* site) {
        if (_armed.load(std::memory_order_relaxed)) failIfArmed(site);
    }

    // Any thread. The pass after `passes` more through `site` fails.
    static void failAt(const std::string& site, int passes);
    // Ends every failure still armed.
    static void disarmAll();
    // How many armed failures have been made so far.
    static int madeCount();

    InjectedFailure() = delete;

private:
    static void failIfArmed(const char* site);
    static std::atomic<bool> _armed;
};

}  // namespace lark
