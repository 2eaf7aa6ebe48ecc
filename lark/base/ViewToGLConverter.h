// ViewToGLConverter: turns view coordinates into GL coordinates for touches
// and mouse events.
//
// Touches and mouse events keep the points the GL view handed over (origin
// top left, y down) and convert them on every read. The conversion depends
// on the director's view and projection, a layer above these events, so the
// director installs it (its convertToGL). Without one a point stays as it
// is, which is also what the director does while it has no GL view.
// Main thread only.
#pragma once

#include <functional>

#include "lark/base/math/Vec2.h"

namespace lark {

class ViewToGLConverter {
public:
    using Conversion = std::function<Vec2(const Vec2& pointInView)>;

    // Null removes it.
    static void install(Conversion conversion);
    // Empty when none is installed.
    static Conversion getInstalled();

    static Vec2 convertToGL(const Vec2& pointInView);

    ViewToGLConverter() = delete;
};

}  // namespace lark
