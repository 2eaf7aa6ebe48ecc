// The publisher's login and payment service (stand-in for a closed
// service). The program reaches it through numbered calls with an extra
// dictionary (1 initialise, 5 role report, 6 payment, 8 logout, 15 login,
// 25, 26, 27), its game extension dictionary and the application's
// life-cycle events; it answers through its delegate with a result kind and
// an extra dictionary. The stand-in records every call ("publisher: call
// N", "publisher: <event>") and tests deliver results with report().
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/ios/shell/BridgeTypes.h"

namespace pelu {

class PublisherDelegate {
public:
    virtual ~PublisherDelegate() = default;
    virtual void doCallbackToGame(int kind, int status, const std::string& description,
                                  const BridgeRecord& extra) = 0;
};

class PublisherService {
public:
    struct Call {
        int number;
        BridgeRecord extra;
    };
    // The game extension dictionary; its "ProductId" entry, when present,
    // maps prices to product ids.
    struct GameExtension {
        bool hasProductTable = false;
        std::map<std::string, std::string> productIds;
    };

    static PublisherService& shared();

    void setDelegate(PublisherDelegate* delegate) { _delegate = delegate; }
    void setRootViewController(const void* controller);
    void call(int number, const BridgeRecord& extra = {});
    const GameExtension& gameExtension() const { return _extension; }
    // A life-cycle, URL or notification event.
    void handleEvent(const std::string& event);

    // Tests: what the service was asked, its extension and its results.
    const std::vector<Call>& calls() const { return _calls; }
    void setGameExtension(GameExtension extension) { _extension = std::move(extension); }
    void report(int kind, const BridgeRecord& extra, int status = 0, const std::string& description = "");
    void reset();

private:
    PublisherService() = default;

    PublisherDelegate* _delegate = nullptr;
    std::vector<Call> _calls;
    GameExtension _extension;
};

}  // namespace pelu
