// The creation parameters of a Physics3DWorld.
#pragma once

#include "lark/base/math/Vec3.h"

namespace lark {

struct Physics3DWorldDescription {
    // Gives the world a Physics3DDebugDrawer (needs a current GL context).
    bool isDebugDrawEnabled = false;
    Vec3 gravity = Vec3(0.0f, -9.8f, 0.0f);
};

}  // namespace lark
