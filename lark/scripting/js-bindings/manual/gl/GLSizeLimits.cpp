/*
 * Checks the size arguments of a `gl` call against the driver's limits before GL sees them.
 * sizesFit walks the listed arguments in order, asks limitOf for each one's maximum, and stops
 * with a log line and an argument error at the first that is out of range.
 */
#include "lark/scripting/js-bindings/manual/gl/GLSizeLimits.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "lark/base/Log.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGLSupport.h"

namespace gldata {

namespace {

// The driver's own figure, asked at each call: a context made again may
// report another.
double limitOf(SizeLimit limit, const char** what) {
    // Two slots, because GL_MAX_VIEWPORT_DIMS writes a width and a height; the other queries fill
    // only the first. A failed query leaves 0, so sizes of 1 and more are refused.
    GLint values[2] = {0, 0};
    switch (limit) {
        case SizeLimit::kNotNegative:
            *what = "the largest size";
            return 2147483647.0;
        case SizeLimit::kTexture:
            *what = "the driver's maximum texture size";
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, values);
            return values[0];
        case SizeLimit::kRenderbuffer:
            *what = "the driver's maximum renderbuffer size";
            glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, values);
            return values[0];
        case SizeLimit::kViewportWidth:
        case SizeLimit::kViewportHeight:
            *what = "the driver's maximum viewport size";
            glGetIntegerv(GL_MAX_VIEWPORT_DIMS, values);
            return values[limit == SizeLimit::kViewportWidth ? 0 : 1];
    }
    return 0.0;
}

}  // namespace

bool sizesFit(JSContext* cx, const JS::CallArgs& args, const char* function,
              std::initializer_list<SizeArgument> sizes) {
    for (const SizeArgument& size : sizes) {
        double number = 0;
        if (size.index >= args.length() || !jsb_gl_number(cx, args[size.index], &number)) {
            continue;  // the call's conversion refuses it
        }
        const char* what = "";
        const double most = limitOf(size.limit, &what);
        // The fraction is cut off before judging: -0.5 counts as 0 and passes, and 4096.9 passes a
        // limit of 4096.
        const double value = std::trunc(number);
        if (value < 0.0) {
            lark::log("%s: argument %u (%g) is a negative size", function, size.index + 1, number);
            return jsb_gl_fail(cx, function, "Error processing arguments");
        }
        if (value > most) {
            // The log counts arguments from 1, while `index` counts from 0.
            lark::log("%s: argument %u (%g) is past %s (%g)", function, size.index + 1, number, what, most);
            return jsb_gl_fail(cx, function, "Error processing arguments");
        }
    }
    return true;
}

}  // namespace gldata
