#include "lark/actions/Shaky3D.h"

#include "lark/actions/GridEffectSupport.h"
#include "lark/scene/Grid3D.h"

namespace lark {

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int32_t range, bool shakeZ) {
    return createAutoreleased<Shaky3D>(&Shaky3D::initWithDuration, duration, gridSize, range, shakeZ);
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int32_t range, bool shakeZ) {
    if (!GridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

Shaky3D* Shaky3D::clone() const {
    return create(_duration, _gridSize, _randrange, _shakeZ);
}

void Shaky3D::update(float /*t*/) {
    Grid3D* grid = currentGrid();
    if (grid == nullptr) {
        return;
    }
    for (int32_t i = 0; i <= gridColumns(); ++i) {
        for (int32_t j = 0; j <= gridRows(); ++j) {
            Vec3 v = grid->restVertexAt(i, j);
            v.x += gridRandomOffset(_randrange);
            v.y += gridRandomOffset(_randrange);
            if (_shakeZ) {
                v.z += gridRandomOffset(_randrange);
            }
            grid->setVertexAt(i, j, v);
        }
    }
}

}  // namespace lark
