// Stand-ins for the generated engine module in core-binding tests: the
// engine classes the core registration installs on, registered under `lk`
// with their native type names and parents but no methods of their own
// (Node can be made with `new`). Tests hand natives to scripts with
// exposeRef / exposePlain.
#pragma once

#include <jsapi.h>

#include <string>

namespace lark {
class PlainNative;
class Ref;
namespace test {

// A registration: the stub classes (run it before register_lark_js_core).
void registerCoreClassStubs(JSContext* cx, JS::HandleObject global);

// global[name] = the native's script object (its dynamic type's class, else
// `typeName`'s). False when no object could be made.
bool exposeRef(const std::string& name, Ref* native, const char* typeName);
// The same for a native that is not a Ref (the file utilities).
bool exposePlain(const std::string& name, PlainNative* native, const char* typeName);

}  // namespace test
}  // namespace lark
