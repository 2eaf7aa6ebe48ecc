// Work on an engine thread that may throw.
//
// An exception that leaves a thread's body ends the process (terminate),
// and one thrown through a C library's callback (libcurl, libwebsockets)
// leaves that library in a state nobody can use. Whatever an engine thread
// runs can throw: an allocation fails (std::bad_alloc) under an
// address-space limit, or when a peer sends more than fits. So every
// thread body and every callback a C library makes on one runs through
// runCaught: the exception stops there, one line names the work and the
// cause, and the owner hears of it as the failure of that request,
// connection or task, in its own terms.
//
// ThreadStart runs each thread's whole body this way. A thread that serves
// many requests runs each one this way too, so that one request's failure
// is not the end of the others.
#pragma once

#include <utility>

namespace lark {

namespace caught {

// The exception being handled, in words ("out of memory" for a failed
// allocation). Only inside a catch block; valid until the handler ends.
const char* currentCause() noexcept;
// The one line: "<work> failed: <cause>", e.g. "HttpClient: the request
// to http://... failed: out of memory".
void logFailure(const char* work, const char* cause) noexcept;

}  // namespace caught

// Runs `work()`. True when it returned; false when it threw, after the
// line is logged and `failed(cause)` has run (the cause valid during the
// call). An exception from `failed` is caught too and logged. Never throws.
// A null `workName` logs nothing: the owner's `failed` keeps the cause for
// the line it writes itself (a request's "failed: out of memory").
template <class Work, class Failed>
bool runCaught(const char* workName, Work&& work, Failed&& failed) noexcept {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        const char* cause = caught::currentCause();
        if (workName != nullptr) caught::logFailure(workName, cause);
        try {
            std::forward<Failed>(failed)(cause);
        } catch (...) {
            caught::logFailure(workName != nullptr ? workName : "reporting a failure",
                               caught::currentCause());
        }
    }
    return false;
}

// A callback that a C library (libcurl, libwebsockets) makes on an engine
// thread: what `work()` returns, or `whenThrown` (the value that makes the
// library stop that transfer or connection) after `failed(cause)`.
template <class Result, class Work, class Failed>
Result callbackCaught(Result whenThrown, Work&& work, Failed&& failed) noexcept {
    Result result = whenThrown;
    if (!runCaught(
            nullptr, [&result, &work] { result = std::forward<Work>(work)(); },
            std::forward<Failed>(failed))) {
        result = whenThrown;
    }
    return result;
}

// The same, when the log line is all there is to report.
template <class Work>
bool runCaught(const char* workName, Work&& work) noexcept {
    return runCaught(workName, std::forward<Work>(work), [](const char*) {});
}

}  // namespace lark
