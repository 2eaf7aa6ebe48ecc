// Script classes for the node and action binding tests, registered on `lk`
// the way the generated engine module registers them (constructors, parent
// prototypes, type classes), with only the few generated methods the tests
// need: Node's `ctor`, `addChild`, `runAction` and `removeFromParent`, and
// `lk.MoveBy.create(duration, x, y)` for leaf actions.
#pragma once

#include <jsapi.h>

namespace lark {
namespace test {

void registerNodeActionClassStubs(JSContext* cx, JS::HandleObject global);
// jsb_install_node_bindings and jsb_install_action_bindings on `lk`.
void installNodeAndActionBindings(JSContext* cx, JS::HandleObject global);

}  // namespace test
}  // namespace lark
