// A binding of lark::Node written the way every binding is: the script class
// `TestNode` on the global object with a constructor, a `ctor` for script
// subclasses, `getTag`/`setTag`, `addChild`, `retain`/`release`, and
// `TestNode.create()` as a static creator. Tests use it to exercise object
// binding without the generated bindings.
#pragma once

#include <jsapi.h>

struct JSTypeClass;

namespace lark {
namespace test {

void registerTestNodeBinding(JSContext* cx, JS::HandleObject global);
JSTypeClass* testNodeTypeClass();

}  // namespace test
}  // namespace lark
