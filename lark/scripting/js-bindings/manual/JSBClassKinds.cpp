#include "lark/scripting/js-bindings/manual/JSBClassKinds.h"

#include <js/Object.h>

#include <cstring>

#include "lark/scripting/js-bindings/manual/NativeProxy.h"

namespace {

JSBClassKind merged(JSBClassKind first, JSBClassKind second) {
    if (first == second) {
        return first;
    }
    const bool firstRef = first == JSBClassKind::kRef || first == JSBClassKind::kNode;
    const bool secondRef = second == JSBClassKind::kRef || second == JSBClassKind::kNode;
    if (firstRef && secondRef) {
        return JSBClassKind::kRef;
    }
    return firstRef ? JSBClassKind::kRef : first;
}

// The host's own class records are not constant (it made them), so their
// flags may carry the node claim.
void markNodeClass(const JSClass* jsClass, bool isNode) {
    if (!jsb_is_bound_class(jsClass)) {
        return;
    }
    auto* record = const_cast<JSClass*>(jsClass);
    record->flags = isNode ? (record->flags | kJsbNodeClassFlag) : (record->flags & ~kJsbNodeClassFlag);
}

}  // namespace

void JSBClassKinds::add(const JSClass* jsClass, JSBClassKind kind) {
    if (jsClass == nullptr || kind == JSBClassKind::kUnknown) {
        return;
    }
    std::size_t slot = indexOf(jsClass);
    while (_keys[slot] != nullptr) {
        if (_keys[slot] == jsClass) {
            _kinds[slot] = merged(_kinds[slot], kind);
            markNodeClass(jsClass, _kinds[slot] == JSBClassKind::kNode);
            return;
        }
        slot = (slot + 1) & (kCapacity - 1);
    }
    // Past half full the probes grow long; later classes stay unknown and
    // take the host's general lookup.
    if (_count + 1 >= kCapacity / 2) {
        return;
    }
    _keys[slot] = jsClass;
    _kinds[slot] = kind;
    ++_count;
    markNodeClass(jsClass, kind == JSBClassKind::kNode);
}

JSBClassKind jsb_class_kind_for(bool isRef, const char* typeName, JSObject* parentProto) {
    if (!isRef) {
        return JSBClassKind::kPlain;
    }
    if (typeName != nullptr && std::strcmp(typeName, "lark::Node") == 0) {
        return JSBClassKind::kNode;
    }
    // A bound base class's prototype is an object of that class's record.
    if (parentProto != nullptr && jsbg_class_kinds().find(JS::GetClass(parentProto)) == JSBClassKind::kNode) {
        return JSBClassKind::kNode;
    }
    return JSBClassKind::kRef;
}
