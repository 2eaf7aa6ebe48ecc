// A Grid3D effect that shakes every vertex by random offsets of up to
// `range` each frame (x, y and, with shake Z, z), drawn from the standard
// generator. A range of 0 or below shakes nothing.
#pragma once

#include <cstdint>

#include "lark/actions/GridAction.h"

namespace lark {

class Shaky3D : public Grid3DAction {
public:
    static Shaky3D* create(float duration, const Size& gridSize, int32_t range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int32_t range, bool shakeZ);

    Shaky3D* clone() const override;
    void update(float t) override;

private:
    int32_t _randrange = 0;
    bool _shakeZ = false;
};

}  // namespace lark
