#include "lark/platform/standin/DisplayLoss.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <utility>

#include "lark/base/Log.h"

namespace lark {
namespace standin {

namespace {

DisplayLoss::Farewell& installedFarewell() {
    static DisplayLoss::Farewell farewell;
    return farewell;
}

}  // namespace

void DisplayLoss::setFarewell(Farewell farewell) {
    installedFarewell() = std::move(farewell);
}

void DisplayLoss::end(const std::string& reason) {
    // The farewell may meet the dead display again (a second error from
    // the same call): the first loss is the one that ends the run.
    static std::atomic<bool> ending{false};
    if (!ending.exchange(true)) {
        const Farewell& farewell = installedFarewell();
        if (farewell) {
            farewell(reason);
        } else {
            log("Platform: the display was lost: %s", reason.c_str());
        }
    }
    std::fflush(nullptr);
    // Not exit(): the static destructors would tear the engine down under
    // threads that still hold its locks.
    _exit(kExitStatus);
}

}  // namespace standin
}  // namespace lark
