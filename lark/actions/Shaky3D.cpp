/*
 * Adds a separate random offset to each coordinate of every grid vertex on each update, whatever
 * the progress; _shakeZ adds z.
 */
#include "lark/actions/Shaky3D.h"

#include "lark/actions/GridEffectSupport.h"
#include "lark/scene/Grid3D.h"

namespace lark {

void Shaky3D::update(float /*t*/) {
    changeEveryVertex([&](int32_t /*i*/, int32_t /*j*/, Vec3& v) {
        v.x += gridRandomOffset(_randrange);
        v.y += gridRandomOffset(_randrange);
        if (_shakeZ) {
            v.z += gridRandomOffset(_randrange);
        }
    });
}

}  // namespace lark
