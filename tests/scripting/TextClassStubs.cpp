/*
 * Registers stub script classes from a table of script name, native type name and parent;
 * lark::Node is not in the table, so it has to be registered beforehand.
 */
#include "tests/scripting/TextClassStubs.h"

#include "tests/scripting/StubClassRegistration.h"

namespace lark {
namespace test {

void registerTextClassStubs(JSContext* cx, JS::HandleObject global) {
    // Base classes first.
    static const StubClass kStubs[] = {
        {"Label", "lark::Label", "lark::Node"},
        {"RenderTexture", "lark::RenderTexture", "lark::Node"},
        {"Component", "lark::Component", nullptr},
        {"ComponentJS", "lark::ComponentJS", "lark::Component"},
    };
    registerStubClasses(cx, global, kStubs);
}

}  // namespace test
}  // namespace lark
