// Base render command: global order, 3D flag and view depth.
#include "lark/renderer/RenderCommand.h"

#include "lark/base/math/Mat4.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/Renderer.h"

namespace lark {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalOrder, const Mat4& modelView, uint32_t flags) {
    _globalOrder = globalOrder;
    if ((flags & kFlagsRenderAs3D) != 0) {
        _is3D = true;
        // Outside a camera pass there is no view to measure against, so the
        // last depth stays.
        const Renderer* renderer = FrameDriver::installedRenderer();
        if (const RenderPassView* view = renderer != nullptr ? renderer->getPassView() : nullptr) {
            _depth = view->depthOf(modelView);
        }
    } else {
        _is3D = false;
        _depth = 0.0f;
    }
}

}  // namespace lark
