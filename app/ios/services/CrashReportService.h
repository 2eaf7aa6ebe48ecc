// The crash-report service (stand-in for a closed service): started once at
// launch with the application id of the configuration; the start is
// journaled.
#pragma once

#include <string>

namespace pelu {

class CrashReportService {
public:
    static void start(const std::string& appId);
    static bool isStarted();
    static void reset();
};

}  // namespace pelu
