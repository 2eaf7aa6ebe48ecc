// The one way the test stand-ins for generated engine classes are
// registered: a table of classes under `lk`, base classes first, each
// parented on the prototype registered for its parent's type name.
#pragma once

#include <jsapi.h>

#include <cstddef>

namespace lark {
namespace test {

struct StubClass {
    const char* name;
    const char* typeName;
    // The registered type whose prototype is the parent; null for none.
    const char* parentTypeName;
    JSNative constructor = nullptr;
    const JSFunctionSpec* methods = nullptr;
    const JSFunctionSpec* statics = nullptr;
    bool isRef = true;
};

void registerStubClasses(JSContext* cx, JS::HandleObject global, const StubClass* stubs, std::size_t count);

template <std::size_t N>
void registerStubClasses(JSContext* cx, JS::HandleObject global, const StubClass (&stubs)[N]) {
    registerStubClasses(cx, global, stubs, N);
}

}  // namespace test
}  // namespace lark
