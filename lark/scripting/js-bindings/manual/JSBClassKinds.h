// What the objects of each registered script class hold, found from the
// object's class record in a few instructions: the bindings' `this` lookup
// reads it before trusting reserved slot 0. Records live for the process
// (one per short class name, shared by every registration of that name),
// and so does what is known about them. Main thread only.
#pragma once

#include <jsapi.h>

#include <cstddef>
#include <cstdint>

// Refs, natives not derived from Ref (plain classes: a Ref method must
// never read them as a Ref), or Refs derived from lark::Node (a node
// method takes them without a dynamic cast). Classes registered some other
// way are unknown here.
enum class JSBClassKind : std::uint8_t { kUnknown, kRef, kPlain, kNode };

class JSBClassKinds {
public:
    constexpr JSBClassKinds() = default;
    // A class registered again under another kind keeps the weaker claim:
    // nodes and other Refs give Ref, and a Ref/plain conflict keeps the
    // first kind but never claims nodes.
    void add(const JSClass* jsClass, JSBClassKind kind);
    JSBClassKind find(const JSClass* jsClass) const {
        for (std::size_t slot = indexOf(jsClass); _keys[slot] != nullptr;
             slot = (slot + 1) & (kCapacity - 1)) {
            if (_keys[slot] == jsClass) {
                return _kinds[slot];
            }
        }
        return JSBClassKind::kUnknown;
    }

private:
    static constexpr std::size_t kCapacity = 1024;
    static std::size_t indexOf(const JSClass* jsClass) {
        return (reinterpret_cast<std::uintptr_t>(jsClass) >> 4) & (kCapacity - 1);
    }
    const JSClass* _keys[kCapacity] = {};
    JSBClassKind _kinds[kCapacity] = {};
    std::size_t _count = 0;
};

// Classes the host made itself (bound classes) whose kind is kNode also
// say so in their own flags, kept in step by JSBClassKinds::add: the calls
// made on every node every frame test the record the object points at
// instead of probing the table. The engine leaves this bit to embedders,
// and this host sets it nowhere else, so no other class carries it.
constexpr uint32_t kJsbNodeClassFlag = JSCLASS_USERBIT1;
inline bool jsb_is_node_class(const JSClass* jsClass) {
    return (jsClass->flags & kJsbNodeClassFlag) != 0;
}

// Constant-initialised, so the lookup every bound call makes needs no
// guard and no call.
inline JSBClassKinds& jsbg_class_kinds() {
    static JSBClassKinds s_kinds;
    return s_kinds;
}

// The kind a class registration records: `parentProto` (may be null) is
// the prototype of the bound base class, whose objects share its record.
JSBClassKind jsb_class_kind_for(bool isRef, const char* typeName, JSObject* parentProto);
