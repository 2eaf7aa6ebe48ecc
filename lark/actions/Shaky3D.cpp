#include "lark/actions/Shaky3D.h"

#include "lark/actions/GridEffectSupport.h"
#include "lark/scene/Grid3D.h"

namespace lark {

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
