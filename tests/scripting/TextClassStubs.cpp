#include "tests/scripting/TextClassStubs.h"

#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace lark {
namespace test {

void registerTextClassStubs(JSContext* cx, JS::HandleObject global) {
    struct Stub {
        const char* name;
        const char* typeName;
        const char* parentTypeName;
    };
    // Base classes first.
    static const Stub kStubs[] = {
        {"Label", "lark::Label", "lark::Node"},
        {"RenderTexture", "lark::RenderTexture", "lark::Node"},
        {"Component", "lark::Component", nullptr},
        {"ComponentJS", "lark::ComponentJS", "lark::Component"},
    };
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    for (const Stub& stub : kStubs) {
        JSBClassSpec spec;
        spec.name = stub.name;
        spec.typeName = stub.typeName;
        JSTypeClass* parent = stub.parentTypeName != nullptr
                                  ? ScriptingCore::getInstance()->findTypeClass(stub.parentTypeName)
                                  : nullptr;
        JS::RootedObject parentProto(cx, parent != nullptr ? parent->proto.get() : nullptr);
        jsb_register_class(cx, lk, "lk", spec, parentProto);
    }
}

}  // namespace test
}  // namespace lark
