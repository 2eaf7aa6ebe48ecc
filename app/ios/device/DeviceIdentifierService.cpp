/*
 * Hands out one identifier held in this process, derived on the first request and kept until
 * setSharedValue replaces or clears it.
 */
#include "app/ios/device/DeviceIdentifierService.h"

#include <mutex>

#include "app/ios/device/DeviceIdentifiers.h"
#include "app/ios/shell/ShellJournal.h"

namespace pelu {

namespace {

std::mutex s_sharedSlotMutex;
std::string s_sharedSlot;

}  // namespace

std::string DeviceIdentifierService::value() {
    // Held through the derivation as well, so two first callers cannot both find the slot empty
    // and both record "made".
    std::lock_guard<std::mutex> lock(s_sharedSlotMutex);
    if (!s_sharedSlot.empty()) {
        ShellJournal::shared().record("deviceIdentifier: found");
        return s_sharedSlot;
    }
    s_sharedSlot = DeviceIdentifiers::derived("device");
    ShellJournal::shared().record("deviceIdentifier: made");
    return s_sharedSlot;
}

void DeviceIdentifierService::setSharedValue(const std::string& identifier) {
    std::lock_guard<std::mutex> lock(s_sharedSlotMutex);
    s_sharedSlot = identifier;
}

}  // namespace pelu
