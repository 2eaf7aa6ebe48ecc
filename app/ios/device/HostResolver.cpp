/*
 * Sends a lookup to the replacement resolver when one is set, otherwise to the system's, and
 * passes on its error code.
 */
#include "app/ios/device/HostResolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <mutex>
#include <utility>

#include "lark/base/Log.h"

namespace pelu {

namespace {

std::mutex s_resolverMutex;
HostResolver::Resolve s_resolver;

int systemResolve(const std::string& host, std::vector<HostResolver::Address>& addresses) {
    struct addrinfo* results = nullptr;
    // Without hints an address can come back once per socket type, so the list may hold repeats.
    const int error = getaddrinfo(host.c_str(), nullptr, nullptr, &results);
    if (error != 0) {
        return error;
    }
    for (struct addrinfo* entry = results; entry != nullptr; entry = entry->ai_next) {
        HostResolver::Address address;
        address.family = entry->ai_family;
        char text[1025];
        const int converted =
            getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
        if (converted == 0) {
            address.text = text;
        } else {
            lark::log("error in getnameifno: %s", gai_strerror(converted));
        }
        // Added even when the conversion failed, so the entry keeps its family and its place in
        // the order.
        addresses.push_back(std::move(address));
    }
    freeaddrinfo(results);
    return 0;
}

}  // namespace

int HostResolver::resolve(const std::string& host, std::vector<Address>& addresses) {
    Resolve resolver;
    {
        std::lock_guard<std::mutex> lock(s_resolverMutex);
        // Copied so that the lookup, which may block, runs without the lock; a resolver may then
        // call setResolver itself without a deadlock.
        resolver = s_resolver;
    }
    return resolver ? resolver(host, addresses) : systemResolve(host, addresses);
}

void HostResolver::setResolver(Resolve resolver) {
    std::lock_guard<std::mutex> lock(s_resolverMutex);
    s_resolver = std::move(resolver);
}

}  // namespace pelu
