// pelu's last words when its display is lost (lark/platform/standin/
// DisplayLoss.h): the repeat counts of script errors still pending are
// printed, local storage is closed, so that its last writes are in the
// database file, and the last line says why the run ends:
// "pelu: the display was lost: <reason>". The process then ends with status
// 1. Installed for the life of the object; main thread only.
#pragma once

#include <string>

class ScriptErrorLog;

namespace pelu {

class DisplayLossFarewell {
public:
    DisplayLossFarewell();
    ~DisplayLossFarewell();
    DisplayLossFarewell(const DisplayLossFarewell&) = delete;
    DisplayLossFarewell& operator=(const DisplayLossFarewell&) = delete;

    // The script host's error log (null once the host is gone).
    void setScriptErrors(ScriptErrorLog* errors) { _scriptErrors = errors; }

private:
    void sayFarewell(const std::string& reason);

    ScriptErrorLog* _scriptErrors = nullptr;
};

}  // namespace pelu
