// A Grid3D effect that shakes every vertex by random offsets of up to
// `range` each frame (x, y and, with shake Z, z), drawn from the standard
// generator. A range of 0 or below shakes nothing.
#pragma once

#include "lark/actions/GridAction.h"
#include "lark/actions/GridEffectSupport.h"

namespace lark {

class Shaky3D : public ShakeGridAction<Shaky3D, Grid3DAction> {
public:
    void update(float t) override;
};

}  // namespace lark
