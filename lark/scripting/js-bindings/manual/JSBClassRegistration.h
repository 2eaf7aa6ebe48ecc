// How one native class becomes a script class, the same way for every
// binding (generated or hand-written): the class record, the prototype with
// its marker properties, the type class (the first registration of a type
// name wins) and, for classes script code may subclass, `extend`.
//
// Construction: `new` makes the native, binds it with a rooted record,
// autoreleases it and hands the arguments to a script `_ctor` when the
// object has one; `ctor` does the same for an object script code made.
// A class scripts cannot construct (abstract, or made only by the engine or
// its static functions) refuses `new` with a TypeError naming the class.
// Main thread only.
#pragma once

#include <jsapi.h>

namespace lark {
class Ref;
}

struct JSBClassSpec {
    // The short class name ("Node"), as scripts see it.
    const char* name = nullptr;
    // The native class's run-time type name ("lark::Node"): the type-class
    // key and the debug name of the objects' roots.
    const char* typeName = nullptr;
    // Whether the native class derives from lark::Ref.
    bool isRef = true;
    // Null for classes scripts cannot construct: `new` then raises a
    // TypeError naming the class by `name`.
    JSNative constructor = nullptr;
    const JSPropertySpec* properties = nullptr;
    const JSFunctionSpec* methods = nullptr;
    const JSPropertySpec* staticProperties = nullptr;
    const JSFunctionSpec* statics = nullptr;
    // Classes with a `ctor` binding get `extend`.
    bool extendable = false;
};

// The namespace object (`lk`, `lkui`, `lks`, `sk`, `jsb`) on the global
// object: an existing value is used unchanged, an undefined one replaced by
// a new object.
JSObject* jsb_get_or_create_namespace(JSContext* cx, JS::HandleObject global, const char* name);

// Registers the class on `ns` (named `nsName` in the extend snippet) with
// `parentProto` (may be null) as its prototype's parent. Returns the
// prototype, or null when the engine refused the class (the failure is
// logged; nothing is registered then).
JSObject* jsb_register_class(JSContext* cx, JS::HandleObject ns, const char* nsName, const JSBClassSpec& spec,
                             JS::HandleObject parentProto);

// The constructor of a class scripts cannot construct, named by the
// constructor function's own name: refuses as below.
bool jsb_abstract_constructor(JSContext* cx, unsigned argc, JS::Value* vp);

// `new` (or a call) of a class scripts cannot construct: the binding log
// line (file, line, binding) and the TypeError "<binding> : <scriptName>
// cannot be made with new", raised at the caller's file and line so that
// `try` catches it and the script goes on. Always false.
bool jsb_refuse_construction(JSContext* cx, const char* scriptName, const char* file, int line,
                             const char* bindingName);

// The end of every constructor: takes a freshly allocated native (null when
// allocation failed), makes its script object as the result of `new` and
// runs `_ctor` with the constructor's arguments. Returns false, with a
// script error, when the native or its object could not be made, or when
// `_ctor` threw: then the object no longer stands for the native.
bool jsb_construct_new_ref(JSContext* cx, const JS::CallArgs& args, lark::Ref* native, const char* typeName,
                           const char* bindingName);
// The same without `_ctor`, for factories that initialised the native
// themselves: its script object (the native autoreleased, the object
// rooted) becomes the result.
bool jsb_return_new_ref(JSContext* cx, const JS::CallArgs& args, lark::Ref* native, const char* typeName,
                        const char* bindingName);

// The end of every `ctor`: binds the freshly allocated native to `this`,
// adopts it (autoreleased, rooted) and runs `_ctor`. Result undefined.
// Refused ("Invalid Native Object", the native released) when `this` is
// not an object or already stands for a native. A `_ctor` that throws
// leaves `this` standing for no native, and the error goes on.
bool jsb_ctor_new_ref(JSContext* cx, const JS::CallArgs& args, lark::Ref* native, const char* typeName,
                      const char* bindingName);

// Calls object._ctor(args...) when the object has one (own or inherited);
// its result is discarded. True when there was nothing to call or the call
// succeeded; false with its error pending (or the turn's stop) otherwise.
bool jsb_run_script_ctor(JSContext* cx, JS::HandleObject object, const JS::CallArgs& args);
