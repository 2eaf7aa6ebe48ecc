/*
 * Answers battery queries by reading the power-supply files afresh; only the on/off switch and the
 * folder path are kept between calls. level() and state() take the same path: give up while
 * monitoring is off, find the battery's folder, read one file in it and map its text to a result.
 * A file that cannot be opened reads as empty text, which ends in the unknown answer.
 */
#include "app/ios/device/BatteryMonitor.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace pelu {

namespace {

std::atomic<bool> s_batteryMonitoring{false};
std::mutex s_batteryFolderMutex;
std::string s_powerSupplyFolder = "/sys/class/power_supply";

std::string batteryFirstLineOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The folder of the first battery, or empty.
std::filesystem::path batteryFolder() {
    std::filesystem::path folder;
    {
        // The path is copied and the lock released before the disk is read, so
        // setPowerSupplyFolder does not wait for a scan.
        std::lock_guard<std::mutex> lock(s_batteryFolderMutex);
        folder = s_powerSupplyFolder;
    }
    std::error_code error;
    std::filesystem::path found;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // Directory order is unspecified, so the lowest file name wins: BAT0 is chosen even when
        // BAT1 is listed first.
        if (batteryFirstLineOf(entry.path() / "type") == "Battery" &&
            (found.empty() || entry.path().filename() < found.filename())) {
            found = entry.path();
        }
    }
    return found;
}

}  // namespace

void BatteryMonitor::setMonitoringEnabled(bool enabled) {
    s_batteryMonitoring = enabled;
}

bool BatteryMonitor::isMonitoringEnabled() {
    return s_batteryMonitoring;
}

void BatteryMonitor::setPowerSupplyFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(s_batteryFolderMutex);
    s_powerSupplyFolder = folder.empty() ? "/sys/class/power_supply" : folder;
}

float BatteryMonitor::level() {
    if (!s_batteryMonitoring) {
        return -1.0f;
    }
    const std::filesystem::path battery = batteryFolder();
    if (battery.empty()) {
        return -1.0f;
    }
    const std::string capacity = batteryFirstLineOf(battery / "capacity");
    char* end = nullptr;
    const long percent = std::strtol(capacity.c_str(), &end, 10);
    // "57" passes and gives 0.57; "abc" leaves end at the start of the text and "150" is out of
    // range, so both are unknown.
    if (capacity.empty() || end == capacity.c_str() || percent < 0 || percent > 100) {
        return -1.0f;
    }
    return static_cast<float>(percent) / 100.0f;
}

BatteryMonitor::State BatteryMonitor::state() {
    if (!s_batteryMonitoring) {
        return State::kUnknown;
    }
    const std::filesystem::path battery = batteryFolder();
    if (battery.empty()) {
        return State::kUnknown;
    }
    const std::string status = batteryFirstLineOf(battery / "status");
    if (status == "Charging") {
        return State::kCharging;
    }
    if (status == "Full") {
        return State::kFull;
    }
    if (status == "Discharging" || status == "Not charging") {
        return State::kUnplugged;
    }
    return State::kUnknown;
}

}  // namespace pelu
