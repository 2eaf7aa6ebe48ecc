// The node of the script-side layer loader: a layer that takes part in
// binding for scripts. It takes every outlet, resolves menu-item and control
// callback names to its own handlers (the last name resolved, colons
// dropped, is the one they call) and calls the method of that name on its
// owner, a script object held through the host's moving-collector-safe
// handle. Only a proxy's clone carries an owner over; a proxy the loader
// makes has none, so its handlers call nothing. Main thread only.
#pragma once

#include <jsapi.h>

#include <string>

#include "lark/builder/LKBTypes.h"
#include "lark/extensions/Control.h"
#include "lark/scene/Layer.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"

namespace larkbuilder {
class NodeLoader;
}

class LKBScriptCallbackProxy : public lark::Layer,
                               public larkbuilder::LKBSelectorResolver,
                               public larkbuilder::LKBMemberVariableAssigner {
public:
    // Initialised as a layer and autoreleased; null when that fails.
    static LKBScriptCallbackProxy* create();

    larkbuilder::LKBMenuHandler resolveMenuItemSelector(lark::Ref* target, const char* name) override;
    larkbuilder::LKBControlHandler resolveControlSelector(lark::Ref* target, const char* name) override;
    // Every outlet counts as taken.
    bool assignMemberVariable(lark::Ref* target, const char* name, lark::Node* node) override;
    virtual void nodeLoaded(lark::Node* node, larkbuilder::NodeLoader* loader);
    // A new proxy with the same owner, not initialised and not autoreleased:
    // the caller owns its one reference.
    virtual larkbuilder::LKBSelectorResolver* cloneResolver();

    // The handlers the resolvers hand out: both call owner[callbackName]().
    void menuItemCallback(lark::Ref* sender);
    void controlCallback(lark::Ref* sender, lark::extension::Control::EventFlag event);

    const std::string& getCallbackName() const { return _callbackName; }
    JS::Value getOwner() const { return _owner.get(); }
    void setOwner(JS::HandleValue owner) { _owner.set(owner); }

private:
    void callOwner();

    std::string _callbackName;
    JSBPersistentValue _owner;
};
