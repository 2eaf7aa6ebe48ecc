#include "lark/scene/DrawCulling.h"

#include "lark/renderer/Renderer.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Node.h"

namespace lark {
namespace draw_culling {

bool updateInsideBounds(Renderer* renderer, const Mat4& transform, const Size& contentSize, uint32_t flags,
                        bool* insideBounds) {
    // A moved node is culled again without looking up the cameras.
    const Camera* visiting = Camera::getVisitingCamera();
    const bool sameView = (flags & Node::FLAGS_TRANSFORM_DIRTY) == 0 && visiting != nullptr &&
                          visiting == Camera::getDefaultCamera() && !visiting->isViewProjectionUpdated();
    if (!sameView) {
        *insideBounds = renderer->checkVisibility(transform, contentSize);
    }
    return *insideBounds;
}

}  // namespace draw_culling
}  // namespace lark
