// The calls a script makes on every moving node every frame (setPosition
// with two numbers, setRotation with one), kept to a few instructions: the
// common case (a live node of a bound node class, numbers for arguments)
// goes straight to the engine's setter; anything else takes the binding's
// general path, so errors, conversions and overrides stay exactly as there.
// Main thread only.
#pragma once

#include <js/Object.h>
#include <jsapi.h>

#include <cstddef>

#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/JSBClassKinds.h"
#include "lark/scripting/js-bindings/manual/JSBNumberArguments.h"

// The node of a `this` object of a bound node class while its native
// lives; null for anything else (other classes, dead natives, records),
// which the general path then checks and reports.
inline lark::Node* jsb_fast_this_node(const JS::Value& thisv) {
    if (!thisv.isObject()) {
        return nullptr;
    }
    JSObject* self = &thisv.toObject();
    if (!jsb_is_node_class(JS::GetClass(self))) {
        return nullptr;
    }
    const JS::Value& slot = JS::GetReservedSlot(self, 0);
    return slot.isDouble() ? static_cast<lark::Node*>(slot.toPrivate()) : nullptr;
}

// The fast paths read the call's values in place: vp[0] the callee (the
// result on return), vp[1] `this`, vp[2...] the arguments, the layout that
// JS::CallArgsFromVp wraps, less its test for a constructing call, which
// these methods (never constructors) cannot get.
inline const JS::Value& jsb_fast_this(const JS::Value* vp) {
    return vp[1];
}
inline const JS::Value& jsb_fast_argument(const JS::Value* vp, unsigned index) {
    return vp[2 + index];
}
inline void jsb_fast_return_undefined(JS::Value* vp) {
    vp[0].setUndefined();
}

// Where a node's class keeps its point setter, setPosition(const Vec2&):
// the byte offset of its entry in the class's table of virtual functions,
// and Node's own entry there, which only forwards to setPosition(x, y).
// `offset` stays negative until the fast calls are installed, and where
// the compiler's layout of that table is not the one read here: every node
// then takes its point setter. Constant-initialised, so the per-call read
// needs no guard; written once, at installation.
struct JSBPointSetterEntry {
    std::ptrdiff_t offset = -1;
    const void* nodeOwn = nullptr;
};
inline JSBPointSetterEntry& jsb_point_setter_entry() {
    static JSBPointSetterEntry s_entry;
    return s_entry;
}

// Whether the node's class keeps Node's own point setter (overrides only
// the two-number one, or neither): then setPosition(x, y) does exactly
// what setPosition(Vec2(x, y)) would.
inline bool jsb_keeps_node_point_setter(const lark::Node* node) {
    const JSBPointSetterEntry& entry = jsb_point_setter_entry();
    if (entry.offset < 0) {
        return false;
    }
    const char* table = *reinterpret_cast<const char* const*>(node);
    return *reinterpret_cast<const void* const*>(table + entry.offset) == entry.nodeOwn;
}

// setPosition(Vec2(x, y)) as the node's class defines it, one virtual call
// shorter where the class keeps Node's point setter.
inline void jsb_set_node_position(lark::Node* node, float x, float y) {
    if (jsb_keeps_node_point_setter(node)) {
        node->setPosition(x, y);
    } else {
        node->setPosition(lark::Vec2(x, y));
    }
}

// Finds Node's point-setter entry, and puts the fast setRotation on the
// `lark::Node` prototype in place of the generated one, which it keeps for
// every call it does not take itself. Nothing changes on the prototype when
// the class or the method is not registered.
void jsb_install_node_fast_calls(JSContext* cx);
