#include "lark/base/CaughtWork.h"

#include <exception>
#include <new>

#include "lark/base/Log.h"

namespace lark {
namespace caught {

const char* currentCause() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown exception";
    }
}

void logFailure(const char* work, const char* cause) noexcept {
    // The log formats on the heap; when even that fails, the failure is
    // still reported to the owner, only without its line.
    try {
        log("%s failed: %s", work != nullptr ? work : "a thread's work", cause);
    } catch (...) {
    }
}

}  // namespace caught
}  // namespace lark
