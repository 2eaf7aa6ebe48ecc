#include "RunOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lark/core/Log.h"

namespace pelu {

namespace {

// A whole non-negative decimal number.
bool parseCount(const char* text, int& value) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < 0 || parsed > 1000000000L) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

bool parseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    int w = 0;
    int h = 0;
    if (!parseCount(text.substr(0, x).c_str(), w) || !parseCount(text.substr(x + 1).c_str(), h) || w <= 0 ||
        h <= 0) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

RunOptions parseRunOptions(int argc, const char* const* argv) {
    RunOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(arg, "--stats") == 0) {
            options.stats = true;
        } else if (std::strcmp(arg, "--resources") == 0 && hasValue) {
            options.resources = argv[++i];
        } else if (std::strcmp(arg, "--screenshot") == 0 && hasValue) {
            options.screenshot = argv[++i];
        } else if (std::strcmp(arg, "--frames") == 0 && hasValue) {
            const char* value = argv[++i];
            if (!parseCount(value, options.frames)) {
                lark::log("pelu: ignoring bad frame count %s", value);
            }
        } else if (std::strcmp(arg, "--size") == 0 && hasValue) {
            const char* value = argv[++i];
            if (!parseSize(value, options.width, options.height)) {
                lark::log("pelu: ignoring bad size %s", value);
            }
        } else {
            lark::log("pelu: ignoring option %s", arg);
        }
    }
    return options;
}

}  // namespace pelu
