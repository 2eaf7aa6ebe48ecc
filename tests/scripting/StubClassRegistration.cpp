/*
 * Turns a table of stub descriptions into script classes under the "lk" namespace, working in
 * table order, so that later entries can build on the prototypes of earlier ones.
 */
#include "tests/scripting/StubClassRegistration.h"

#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"

namespace lark {
namespace test {

void registerStubClasses(JSContext* cx, JS::HandleObject global, const StubClass* stubs, std::size_t count) {
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    for (std::size_t i = 0; i < count; ++i) {
        const StubClass& stub = stubs[i];
        JSBClassSpec spec;
        spec.name = stub.name;
        spec.typeName = stub.typeName;
        spec.isRef = stub.isRef;
        spec.constructor = stub.constructor;
        spec.methods = stub.methods;
        spec.statics = stub.statics;
        // The parent is looked up by type name and must already be registered, so it stands before
        // its children. No parent name means a null prototype.
        JS::RootedObject parentProto(
            cx, stub.parentTypeName != nullptr ? jsb_registered_prototype(stub.parentTypeName) : nullptr);
        jsb_register_class(cx, lk, "lk", spec, parentProto);
    }
}

}  // namespace test
}  // namespace lark
