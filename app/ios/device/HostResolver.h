// Host name to addresses (the system resolver through getaddrinfo, all
// families, no hints), replaceable for tests that need a fixed answer
// order. Blocks the calling thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pelu {

class HostResolver {
public:
    struct Address {
        int family = 0;    // AF_INET, AF_INET6 or another
        std::string text;  // numeric form; empty when it could not be converted
    };
    // Fills `addresses` in resolver order; returns 0 or the resolver's error.
    using Resolve = std::function<int(const std::string& host, std::vector<Address>& addresses)>;

    static int resolve(const std::string& host, std::vector<Address>& addresses);
    // Null restores the system resolver.
    static void setResolver(Resolve resolver);
};

}  // namespace pelu
