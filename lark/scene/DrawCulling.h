// Whether a node that draws its own content lies inside the view.
//
// The frustum test is repeated only when it can give a new answer: when the
// node moved (its transform is dirty) or the visiting camera is not the
// default one, or its view changed. Otherwise the last answer stands.
#pragma once

#include <cstdint>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Size.h"

namespace lark {

class Renderer;

namespace draw_culling {

// `insideBounds` holds the node's last answer and receives the new one,
// which is also returned.
bool updateInsideBounds(Renderer* renderer, const Mat4& transform, const Size& contentSize, uint32_t flags,
                        bool* insideBounds);

}  // namespace draw_culling
}  // namespace lark
