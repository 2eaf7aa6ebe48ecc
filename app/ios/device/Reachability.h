// A network reachability monitor (stand-in for the platform's): one for
// the internet connection or one for the local Wi-Fi link, answering its
// current status from this machine's links and routes
// (NetworkReachability). The internet is reachable through Wi-Fi while a
// wireless link is up, else through the other link (the phone's cellular
// one; here any link with a default route). Any thread.
#pragma once

#include <memory>

namespace pelu {

class Reachability {
public:
    enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

    static std::unique_ptr<Reachability> reachabilityForInternetConnection();
    static std::unique_ptr<Reachability> reachabilityForLocalWiFi();

    NetworkStatus currentReachabilityStatus() const;
    bool isForLocalWiFi() const { return _localWiFi; }

private:
    explicit Reachability(bool localWiFi) : _localWiFi(localWiFi) {}

    bool _localWiFi;
};

}  // namespace pelu
