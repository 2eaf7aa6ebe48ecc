// A hot-update manager's callback as scripts hold it: a reference-counted
// handle sharing the manager's callback object. `getCallback` hands out a
// new handle each time; `setCallback` with a handle shares its callback
// with another manager (or gives it back), with null it removes it. The
// callback itself lives as long as a manager or a handle shares it.
#pragma once

#include <memory>

#include "lark/base/Ref.h"

class AssetsUpdateMgrCallbackProtocol;

class AssetsUpdateMgrCallback : public lark::Ref {
public:
    // A new autoreleased handle, or null for no callback.
    static AssetsUpdateMgrCallback* create(std::shared_ptr<AssetsUpdateMgrCallbackProtocol> callback);

    const std::shared_ptr<AssetsUpdateMgrCallbackProtocol>& callback() const { return _callback; }

private:
    explicit AssetsUpdateMgrCallback(std::shared_ptr<AssetsUpdateMgrCallbackProtocol> callback);

    std::shared_ptr<AssetsUpdateMgrCallbackProtocol> _callback;
};
