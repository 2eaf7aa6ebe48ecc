// A widget's resource description as a plain script record {type, file,
// plist}, for the generated `lkui` getters that answer one (a button's
// getNormalFile, a slider's getBackFile, ...). The overload lives in the
// record's namespace so that the generated templates find it. Main thread
// only.
#pragma once

#include <jsapi.h>

#include "lark/ui/ResourceInfo.h"

namespace lark {
namespace ui {

// A new object with the enumerable, permanent properties "type" (the
// texture source as an integer), "file" and "plist", in that order; null
// when the object cannot be made or a property cannot be defined.
JS::Value resource_data_to_jsval(JSContext* cx, const ResourceInfo& info);

void jsbg_to(JSContext* cx, const ResourceInfo& info, JS::MutableHandleValue out);

}  // namespace ui
}  // namespace lark
