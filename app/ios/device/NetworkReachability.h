// Whether the local Wi-Fi link and the internet are reachable (stand-in for
// the platform's reachability monitor), read from this machine's interface
// list and routing table.
//
// Wi-Fi: a wireless interface (one with a "wireless" folder under
// <sysfs>/class/net/<name>) whose operational state is "up". Internet: a
// default route in <procfs>/net/route or <procfs>/net/ipv6_route. Tests
// point both roots at folders they write. Any thread (each query reads the
// files afresh).
#pragma once

#include <string>

namespace pelu {

class NetworkReachability {
public:
    static bool isLocalWifiReachable();
    static bool isInternetReachable();

    // Empty restores "/sys" and "/proc".
    static void setRoots(const std::string& sysfsRoot, const std::string& procfsRoot);
};

}  // namespace pelu
