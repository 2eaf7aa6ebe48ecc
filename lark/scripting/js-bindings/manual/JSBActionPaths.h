// The path actions whose arguments are arrays of point records: `create`
// and `initWithDuration` of BezierBy and BezierTo (control point 1, control
// point 2, end position), of the cardinal splines (with a tension) and of
// the Catmull-Rom splines (tension 0.5). An array with fewer points than
// the curve needs (3 for a Bezier, 2 for a spline) is refused.
#pragma once

#include <jsapi.h>

void jsb_install_action_paths(JSContext* cx, JS::HandleObject lk);
