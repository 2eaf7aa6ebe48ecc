// The device's battery (stand-in for the platform's battery monitoring),
// read from the kernel's power-supply class: the first supply whose "type"
// is "Battery", its "capacity" (percent) and "status". Tests point the
// folder elsewhere. While monitoring is off, or without a battery, the
// level is unknown (-1) and the state unknown.
#pragma once

#include <string>

namespace pelu {

class BatteryMonitor {
public:
    enum class State { kUnknown = 0, kUnplugged = 1, kCharging = 2, kFull = 3 };

    static void setMonitoringEnabled(bool enabled);
    static bool isMonitoringEnabled();

    // 0.0 to 1.0, or -1.0 when unknown.
    static float level();
    static State state();

    // Empty restores "/sys/class/power_supply".
    static void setPowerSupplyFolder(const std::string& folder);
};

}  // namespace pelu
