/*
 * Turns a failed assertion into one log line and returns to the caller, with null texts printed as
 * empty.
 */
#include "lark/platform/standin/AssertionHandler.h"

#include <cstring>

#include "lark/base/Log.h"

namespace lark {
namespace standin {

void AssertionHandler::handleFailure(const char* method, const char* file, int line,
                                     const char* description) {
    // Cuts the path after its last slash: "a/b/View.cpp" becomes "View.cpp".
    const char* slash = file != nullptr ? std::strrchr(file, '/') : nullptr;
    const char* fileName = slash != nullptr ? slash + 1 : (file != nullptr ? file : "");
    log("*** Assertion failure in %s, %s:%d: %s", method != nullptr ? method : "", fileName, line,
        description != nullptr ? description : "");
}

}  // namespace standin
}  // namespace lark
