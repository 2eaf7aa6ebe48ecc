// The pieces of the hand-written `lks` bindings. Each installs its own
// functions and accessors on the prototypes the generated module made; the
// registration in JSBStudioArmature.cpp runs them in turn. Main thread only.
#pragma once

#include <jsapi.h>

#include <vector>

#include "lark/base/math/Vec2.h"

// A new array of {x, y} in order; stops at the first point it cannot
// store. Null when the array cannot be made.
JSObject* jsb_studio_points_to_array(JSContext* cx, const std::vector<lark::Vec2>& points);

// Accessor properties on the armature data records' prototypes.
void jsb_install_studio_record_accessors(JSContext* cx);

// The older action store's JSON initialisation and the timeline frames'
// easing parameters.
void jsb_install_studio_timeline_functions(JSContext* cx);
