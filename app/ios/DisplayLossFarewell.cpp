#include "DisplayLossFarewell.h"

#include "lark/base/Log.h"
#include "lark/network/storage/LocalStorage.h"
#include "lark/platform/standin/DisplayLoss.h"
#include "lark/scripting/js-bindings/manual/ScriptErrorLog.h"

namespace pelu {

DisplayLossFarewell::DisplayLossFarewell() {
    lark::standin::DisplayLoss::setFarewell([this](const std::string& reason) { sayFarewell(reason); });
}

DisplayLossFarewell::~DisplayLossFarewell() {
    lark::standin::DisplayLoss::setFarewell(nullptr);
}

void DisplayLossFarewell::sayFarewell(const std::string& reason) {
    // Called from inside the window system's failing call, whatever the
    // main thread was doing: neither touches the window system, and no
    // script runs (the script that may be on the stack never resumes).
    if (_scriptErrors != nullptr) {
        _scriptErrors->flushAllRepeats();
    }
    // A store the host has already closed is left alone.
    localStorageFree();
    lark::log("pelu: the display was lost: %s", reason.c_str());
}

}  // namespace pelu
