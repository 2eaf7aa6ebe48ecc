/*
 * Combines two yes-or-no answers from NetworkReachability into one status, asked afresh on each
 * call; the flag set by the factory decides which answers count.
 */
#include "app/ios/device/Reachability.h"

#include "app/ios/device/NetworkReachability.h"

namespace pelu {

std::unique_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return std::unique_ptr<Reachability>(new Reachability(false));
}

std::unique_ptr<Reachability> Reachability::reachabilityForLocalWiFi() {
    return std::unique_ptr<Reachability>(new Reachability(true));
}

Reachability::NetworkStatus Reachability::currentReachabilityStatus() const {
    const bool wifi = NetworkReachability::isLocalWifiReachable();
    if (_localWiFi) {
        return wifi ? NetworkStatus::ReachableViaWiFi : NetworkStatus::NotReachable;
    }
    // Checked before Wi-Fi counts: a wireless link without internet gives NotReachable here, yet
    // ReachableViaWiFi from the local monitor.
    if (!NetworkReachability::isInternetReachable()) {
        return NetworkStatus::NotReachable;
    }
    return wifi ? NetworkStatus::ReachableViaWiFi : NetworkStatus::ReachableViaWWAN;
}

}  // namespace pelu
