// The platform's assertion handler (stand-in).
//
// The platform reports a failed internal assertion with the method, the
// source file and line, and a description. Here the report is one log line
// ("*** Assertion failure in METHOD, FILE:LINE: DESCRIPTION") and execution
// goes on: the caller decides what a failure means for its result.
#pragma once

namespace lark {
namespace standin {

class AssertionHandler {
public:
    static void handleFailure(const char* method, const char* file, int line, const char* description);
};

}  // namespace standin
}  // namespace lark

// Reports `description` when `condition` is false.
#define LARK_PLATFORM_ASSERT(condition, description)                                                     \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            ::lark::standin::AssertionHandler::handleFailure(__func__, __FILE__, __LINE__, description); \
        }                                                                                                \
    } while (0)
