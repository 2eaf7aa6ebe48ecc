// The bridge's command table: each command number and the one operation it
// performs, as data, so the dispatch and its tests read the same list.
#pragma once

#include <functional>

#include "app/ios/shell/BridgeTypes.h"

class BaseSDKFuncs;

namespace pelu {

struct BridgeCommand {
    int number;
    // The operation's name as the platform spells it, for logs and tests.
    const char* operation;
    std::function<BridgeReply(BaseSDKFuncs& target, const BridgeFields& fields)> perform;
    // False for operations that take no field (the device facts): the
    // dispatch then hands them no field list and need not split the text.
    bool readsFields = true;
};

const std::vector<BridgeCommand>& bridgeCommandTable();
// The command of that number, or null.
const BridgeCommand* findBridgeCommand(int number);

}  // namespace pelu
