/*
 * Turns callback names met while a document is bound into method calls on a script object. A
 * resolver stores the name and hands back a fixed handler; when the menu item or control fires,
 * the handler goes through callOwner, which calls the method of the stored name. Both kinds of
 * handler share that one name, so a later resolve also redirects handlers given out earlier.
 */
#include "lark/scripting/js-bindings/manual/builder/LKBScriptCallbackProxy.h"

#include <algorithm>

#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

LKBScriptCallbackProxy* LKBScriptCallbackProxy::create() {
    return lark::createAutoreleased<LKBScriptCallbackProxy>();
}

namespace {

// Null gives empty text, and each colon goes, not just a trailing one: "move:to:" becomes
// "moveto".
std::string withoutColons(const char* name) {
    std::string text = name != nullptr ? name : "";
    text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    return text;
}

}  // namespace

larkbuilder::LKBMenuHandler LKBScriptCallbackProxy::resolveMenuItemSelector(lark::Ref* /*target*/,
                                                                            const char* name) {
    _callbackName = withoutColons(name);
    return static_cast<larkbuilder::LKBMenuHandler>(&LKBScriptCallbackProxy::menuItemCallback);
}

larkbuilder::LKBControlHandler LKBScriptCallbackProxy::resolveControlSelector(lark::Ref* /*target*/,
                                                                              const char* name) {
    _callbackName = withoutColons(name);
    return static_cast<larkbuilder::LKBControlHandler>(&LKBScriptCallbackProxy::controlCallback);
}

bool LKBScriptCallbackProxy::assignMemberVariable(lark::Ref* /*target*/, const char* /*name*/,
                                                  lark::Node* /*node*/) {
    return true;
}

void LKBScriptCallbackProxy::nodeLoaded(lark::Node* /*node*/, larkbuilder::NodeLoader* /*loader*/) {}

larkbuilder::LKBSelectorResolver* LKBScriptCallbackProxy::cloneResolver() {
    // The callback name is not copied, so a clone's is empty until it resolves one itself.
    auto* clone = new LKBScriptCallbackProxy();
    clone->_owner.set(_owner.get());
    return clone;
}

void LKBScriptCallbackProxy::menuItemCallback(lark::Ref* /*sender*/) {
    callOwner();
}

void LKBScriptCallbackProxy::controlCallback(lark::Ref* /*sender*/,
                                             lark::extension::Control::EventFlag /*event*/) {
    callOwner();
}

void LKBScriptCallbackProxy::callOwner() {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSContext* cx = host != nullptr ? host->getGlobalContext() : nullptr;
    if (cx == nullptr || _owner.isNullOrUndefined()) {
        return;
    }
    // The method may release this proxy (its menu or control goes).
    retain();
    JS::RootedValue owner(cx, _owner.get());
    // A copy, because the called method could make this proxy resolve another name and change the
    // text behind c_str() during the call.
    const std::string name = _callbackName;
    host->callFunctionOfOwner(owner, name.c_str(), JS::HandleValueArray::empty());
    release();
}
