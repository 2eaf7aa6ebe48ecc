// A timeline's animation information as a plain script record {name,
// startIndex, endIndex}, for the generated `lks` bindings of
// ActionTimeline's getAnimationInfo and addAnimationInfo. The overloads
// live in the record's namespace so that the generated templates find
// them. Main thread only.
#pragma once

#include <jsapi.h>

#include "lark/studio/timeline/ActionTimeline.h"

namespace larkstudio {
namespace timeline {

// A new object with the enumerable, permanent properties "name",
// "startIndex" and "endIndex", in that order; null when the object cannot
// be made or a property cannot be defined.
JS::Value animation_info_to_jsval(JSContext* cx, const AnimationInfo& info);
// Reads "name", "startIndex" and "endIndex" of an object, in that order;
// the indices must be numbers (after the script's number conversion) other
// than NaN and are truncated toward zero, held within 32 bits. False, with
// `info` unchanged, for anything else.
bool jsval_to_animation_info(JSContext* cx, JS::HandleValue v, AnimationInfo* info);

void jsbg_to(JSContext* cx, const AnimationInfo& info, JS::MutableHandleValue out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, AnimationInfo* info);

}  // namespace timeline
}  // namespace larkstudio
