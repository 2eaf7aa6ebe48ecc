/*
 * Keeps a process-wide started flag and journals each start with its application id; resetting
 * clears the flag and journals nothing.
 */
#include "app/ios/services/CrashReportService.h"

#include "app/ios/shell/ShellJournal.h"

namespace pelu {

namespace {
bool s_crashReportStarted = false;
}

void CrashReportService::start(const std::string& appId) {
    s_crashReportStarted = true;
    ShellJournal::shared().record("crashReport: start " + appId);
}

bool CrashReportService::isStarted() {
    return s_crashReportStarted;
}

void CrashReportService::reset() {
    s_crashReportStarted = false;
}

}  // namespace pelu
