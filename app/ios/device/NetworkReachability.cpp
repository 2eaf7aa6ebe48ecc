/*
 * Answers both questions from kernel text files, with no network traffic: a link or route that is
 * present counts as reachable, whether or not a remote host would answer. Each query copies its
 * root under the mutex, then scans without it and stops at the first match. Files or folders that
 * cannot be opened yield no entries, so the answer falls through to false.
 */
#include "app/ios/device/NetworkReachability.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace pelu {

namespace {

std::mutex s_reachabilityMutex;
std::string s_sysfsRoot = "/sys";
std::string s_procfsRoot = "/proc";

std::string reachabilityFirstLineOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

void NetworkReachability::setRoots(const std::string& sysfsRoot, const std::string& procfsRoot) {
    std::lock_guard<std::mutex> lock(s_reachabilityMutex);
    s_sysfsRoot = sysfsRoot.empty() ? "/sys" : sysfsRoot;
    s_procfsRoot = procfsRoot.empty() ? "/proc" : procfsRoot;
}

bool NetworkReachability::isLocalWifiReachable() {
    std::filesystem::path classNet;
    {
        std::lock_guard<std::mutex> lock(s_reachabilityMutex);
        classNet = std::filesystem::path(s_sysfsRoot) / "class" / "net";
    }
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(classNet, error)) {
        std::error_code ignored;
        if (std::filesystem::is_directory(entry.path() / "wireless", ignored) &&
            reachabilityFirstLineOf(entry.path() / "operstate") == "up") {
            return true;
        }
    }
    return false;
}

bool NetworkReachability::isInternetReachable() {
    std::filesystem::path procNet;
    {
        std::lock_guard<std::mutex> lock(s_reachabilityMutex);
        procNet = std::filesystem::path(s_procfsRoot) / "net";
    }
    // IPv4: "Iface Destination Gateway Flags ..." with destination 00000000
    // and the route up (flag 1).
    std::ifstream route(procNet / "route");
    std::string line;
    // Drops the line of column titles; ipv6_route has none, so its loop starts at once.
    std::getline(route, line);
    while (std::getline(route, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        // A line with fewer than four fields fails the extraction and is skipped. Flags are
        // hexadecimal: "0003" has the lowest bit set and passes, "0002" does not.
        if (fields >> iface >> destination >> gateway >> flags && destination == "00000000" &&
            (std::strtoul(flags.c_str(), nullptr, 16) & 1U) != 0) {
            return true;
        }
    }
    // IPv6: destination ::/0 through a device other than the loopback.
    std::ifstream route6(procNet / "ipv6_route");
    while (std::getline(route6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refs, use, flags, device;
        // The device is the tenth field, so the ones between are read only to get to it. The
        // destination is written as 32 hex digits without colons, and the prefix length is
        // hexadecimal too, "00" for a default route.
        if (fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refs >> use >>
                flags >> device &&
            destination == std::string(32, '0') && prefix == "00" && device != "lo") {
            return true;
        }
    }
    return false;
}

}  // namespace pelu
