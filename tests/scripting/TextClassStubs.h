// Stand-ins for the generated module's label, render-texture and component
// classes, registered under `lk` with their native type names and parents
// (after the core class stubs, before the core registration).
#pragma once

#include <jsapi.h>

namespace lark {
namespace test {

void registerTextClassStubs(JSContext* cx, JS::HandleObject global);

}  // namespace test
}  // namespace lark
