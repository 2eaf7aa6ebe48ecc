// The text descriptions as the generated bindings convert them: a system
// font definition and a TrueType configuration travel as the plain script
// objects the label bindings read and write. Main thread only.
#pragma once

#include <jsapi.h>

namespace lark {
struct FontDefinition;
struct TTFConfig;
}  // namespace lark

bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::FontDefinition* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::TTFConfig* out);
void jsbg_to(JSContext* cx, const lark::FontDefinition& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::TTFConfig& value, JS::MutableHandleValue out);
