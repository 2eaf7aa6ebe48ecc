// Hears the events of one updater: its listener id is the updater's event
// name, which no other updater of the process ever has (it carries the
// updater's object id, not its address, so a new updater made where a freed
// one lived does not reach the old one's listeners). The updater is not
// retained: remove the listener before the updater goes.
#pragma once

#include <functional>

#include "lark/base/EventListenerCustom.h"

namespace lark {
namespace extension {

class AssetsManagerEx;
class EventAssetsManagerEx;

class EventListenerAssetsManagerEx : public EventListenerCustom {
public:
    // Receives each event of the updater (null for a custom event of the
    // name that is not the updater's).
    using Callback = std::function<void(EventAssetsManagerEx*)>;

    static EventListenerAssetsManagerEx* create(const AssetsManagerEx* manager, const Callback& callback);

    EventListenerAssetsManagerEx();
    ~EventListenerAssetsManagerEx() override;
    bool init(const AssetsManagerEx* manager, const Callback& callback);

    // Needs an updater and a callback.
    bool checkAvailable() override;
    EventListenerAssetsManagerEx* clone() override;

private:
    Callback _onAssetsManagerExEvent;
    void setManager(const AssetsManagerEx* manager);

    // Retained.
    AssetsManagerEx* _assetsManagerEx = nullptr;
};

}  // namespace extension
}  // namespace lark
