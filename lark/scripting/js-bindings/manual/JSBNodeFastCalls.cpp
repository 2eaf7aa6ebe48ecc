#include "lark/scripting/js-bindings/manual/JSBNodeFastCalls.h"

#include <js/CallAndConstruct.h>
#include <jsfriendapi.h>

#include <cstdint>
#include <cstring>

#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"

namespace {

// The replaced method sits in reserved slot 0 of the fast one.
constexpr size_t kReplacedSlot = 0;

// Everything the fast path does not take: the replaced method, called with
// the same `this` and arguments, gives its own result or error.
bool callReplaced(JSContext* cx, const JS::CallArgs& args) {
    JS::RootedValue replaced(cx, js::GetFunctionNativeReserved(&args.callee(), kReplacedSlot));
    JS::RootedValue self(cx, args.thisv());
    return JS::Call(cx, self, replaced, JS::HandleValueArray(args), args.rval());
}

bool js_lark_Node_setRotation_fast(JSContext* cx, unsigned argc, JS::Value* vp) {
    float degrees = 0;
    if (argc == 1 && jsb_fast_number(jsb_fast_argument(vp, 0), &degrees)) {
        if (lark::Node* node = jsb_fast_this_node(jsb_fast_this(vp))) {
            node->setRotation(degrees);
            jsb_fast_return_undefined(vp);
            return true;
        }
    }
    return callReplaced(cx, JS::CallArgsFromVp(argc, vp));
}

// Defines `fast` as proto[name] with the current method kept for its
// fallback; a prototype without a function there is left alone.
void replaceMethod(JSContext* cx, JS::HandleObject proto, const char* name, JSNative fast, unsigned nargs) {
    JS::RootedValue replaced(cx);
    if (!JS_GetProperty(cx, proto, name, &replaced) || !replaced.isObject() ||
        !JS_ObjectIsFunction(&replaced.toObject())) {
        JS_ClearPendingException(cx);
        return;
    }
    JSFunction* function = js::NewFunctionWithReserved(cx, fast, nargs, 0, name);
    if (function == nullptr) {
        JS_ClearPendingException(cx);
        return;
    }
    JS::RootedObject method(cx, JS_GetFunctionObject(function));
    js::SetFunctionNativeReserved(method, kReplacedSlot, replaced);
    if (!JS_DefineProperty(cx, proto, name, method, kJsbEnumerable)) {
        JS_ClearPendingException(cx);
    }
}

JSBPointSetterEntry findPointSetterEntry() {
    JSBPointSetterEntry entry;
#if defined(__x86_64__) && defined(__GXX_ABI_VERSION)
    // The x86-64 C++ ABI of GCC and Clang: a pointer to a virtual member
    // function holds 1 + the entry's byte offset in the table, and an
    // adjustment of 0 when the function belongs to the class's primary
    // table; every object's first word points at its class's table.
    using PointSetter = void (lark::Node::*)(const lark::Vec2&);
    struct MemberFunctionPointer {
        std::uintptr_t function;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(PointSetter) == sizeof(MemberFunctionPointer), "member function pointer layout");
    const PointSetter setter = &lark::Node::setPosition;
    MemberFunctionPointer raw{};
    std::memcpy(&raw, &setter, sizeof raw);
    if ((raw.function & 1U) == 0 || raw.adjustment != 0) {
        return entry;
    }
    const auto offset = static_cast<std::ptrdiff_t>(raw.function - 1);
    // A plain node shows Node's own entry.
    const lark::Node probe;
    const char* table = *reinterpret_cast<const char* const*>(&probe);
    entry.nodeOwn = *reinterpret_cast<const void* const*>(table + offset);
    entry.offset = offset;
#endif
    return entry;
}

}  // namespace

void jsb_install_node_fast_calls(JSContext* cx) {
    JSBPointSetterEntry& entry = jsb_point_setter_entry();
    if (entry.offset < 0) {
        entry = findPointSetterEntry();
    }
    JS::RootedObject proto(cx, jsb_registered_prototype("lark::Node"));
    if (cx == nullptr || proto == nullptr) {
        return;
    }
    replaceMethod(cx, proto, "setRotation", js_lark_Node_setRotation_fast, 1);
}
