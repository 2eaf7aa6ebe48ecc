// Where the network peers' scripts are: $LARK_NETWORK_PEERS, else the
// tests/network/peers folder found above the running program (build folders
// sit inside the source tree). Shared by the tests and the benchmarks.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace lark {
namespace test {

inline std::string networkPeerDir() {
    const char* configured = std::getenv("LARK_NETWORK_PEERS");
    if (configured != nullptr && *configured != '\0') return configured;
    char exe[4096] = {0};
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = length > 0 ? std::string(exe, static_cast<size_t>(length)) : std::string(".");
    for (int up = 0; up < 6; ++up) {
        dir = dir.substr(0, dir.rfind('/'));
        const std::string candidate = dir + "/tests/network/peers";
        if (::access((candidate + "/http_peer.py").c_str(), R_OK) == 0) return candidate;
    }
    return "tests/network/peers";
}

}  // namespace test
}  // namespace lark
