/*
 * Starts threads so that a refusal by the system or a lack of memory comes back as false with a
 * cause text, not as an exception. The variants all meet in the start overload that takes a Failed
 * handler: it asks the refusal table first, then creates a thread that runs the body inside
 * runCaught. The table is shared between threads under its mutex and makes starts of a chosen kind
 * fail on request.
 */
#include "lark/base/ThreadStart.h"

#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "lark/base/CaughtWork.h"
#include "lark/base/InjectedFailure.h"

namespace lark {

namespace {

// The refusals asked for: kind -> starts still let through.
struct Refusals {
    std::mutex mutex;
    std::map<std::string, int> allowed;
};

Refusals& refusals() {
    static Refusals instance;
    return instance;
}

// True when a refusal asked for takes this start; counts it otherwise.
bool refusedOnRequest(const char* kind) {
    Refusals& table = refusals();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The lookup builds a std::string from kind, which must not be null, so a start without a kind
    // is never refused here.
    if (table.allowed.empty() || kind == nullptr) {
        return false;
    }
    auto found = table.allowed.find(kind);
    if (found == table.allowed.end()) {
        return false;
    }
    // With 2 allowed, two starts pass while the count falls to 0. From the third on the kind is
    // refused, since the 0 stays until refuseAfter or refuseNone changes it.
    if (found->second > 0) {
        --found->second;
        return false;
    }
    return true;
}

void setCause(std::string* cause, const std::string& text) {
    if (cause != nullptr) {
        *cause = text;
    }
}

}  // namespace

bool ThreadStart::start(std::thread& thread, const char* kind, std::function<void()> body,
                        std::string* cause) {
    return start(thread, kind, std::move(body), Failed(), cause);
}

bool ThreadStart::start(std::thread& thread, const char* kind, std::function<void()> body, Failed failed,
                        std::string* cause) {
    if (refusedOnRequest(kind)) {
        setCause(cause, kRefusedOnRequest);
        return false;
    }
    try {
        // Named before the thread starts: the line must not need memory
        // when memory is what ran out.
        std::string work = std::string(kind != nullptr ? kind : "a thread") + ": a thread";
        // The thread passed in must not be joinable, as assigning over it would call
        // std::terminate. kind is captured as a bare pointer, so its text must outlive the new
        // thread, as a string literal does.
        thread =
            std::thread([kind, work = std::move(work), body = std::move(body), failed = std::move(failed)] {
                runCaught(
                    work.c_str(),
                    [kind, &body] {
                        // Placed inside the caught work so that an exception from here takes the
                        // same path as one from body.
                        if (kind != nullptr) InjectedFailure::at(kind);
                        body();
                    },
                    [&failed](const char* cause) {
                        // The overloads without a handler pass an empty Failed, which must not be
                        // called.
                        if (failed) failed(cause);
                    });
            });
    } catch (const std::system_error& error) {
        // No thread was created, so neither body nor failed runs; the false answer and the cause
        // are the only report.
        setCause(cause, error.code().message());
        return false;
    } catch (const std::bad_alloc&) {
        setCause(cause, "out of memory");
        return false;
    }
    return true;
}

bool ThreadStart::startDetached(const char* kind, std::function<void()> body, std::string* cause) {
    return startDetached(kind, std::move(body), Failed(), cause);
}

bool ThreadStart::startDetached(const char* kind, std::function<void()> body, Failed failed,
                                std::string* cause) {
    std::thread thread;
    if (!start(thread, kind, std::move(body), std::move(failed), cause)) {
        return false;
    }
    // Destroying a joinable std::thread calls std::terminate, so the local handle must let go
    // before it leaves scope.
    thread.detach();
    return true;
}

void ThreadStart::refuseAfter(const std::string& kind, int allowed) {
    Refusals& table = refusals();
    std::lock_guard<std::mutex> lock(table.mutex);
    // A negative count lifts the refusal for this kind; 0 refuses its very next start.
    if (allowed < 0) {
        table.allowed.erase(kind);
    } else {
        table.allowed[kind] = allowed;
    }
}

void ThreadStart::refuseNone() {
    Refusals& table = refusals();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.allowed.clear();
}

}  // namespace lark
