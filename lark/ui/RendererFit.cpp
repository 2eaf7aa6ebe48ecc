/*
 * Scales a widget's renderer to cover a content size, or resets it to scale 1, and reports the
 * scale it set back to the caller.
 */
#include "lark/ui/RendererFit.h"

#include "lark/scene/Node.h"

namespace lark {
namespace ui {
namespace renderer_fit {

Vec2 stretchOver(Node* renderer, const Size& contentSize, bool ignoreSize) {
    if (ignoreSize) {
        renderer->setScale(1.0f);
        renderer->setPosition(centreOf(contentSize));
        return Vec2(1.0f, 1.0f);
    }
    const Size natural = renderer->getContentSize();
    if (natural.width <= 0.0f || natural.height <= 0.0f) {
        renderer->setScale(1.0f);
        return Vec2(1.0f, 1.0f);
    }
    // Each axis gets its own ratio, so the aspect can change: a 50 by 20 renderer over 100 by 60
    // gets (2, 3).
    const Vec2 scale(contentSize.width / natural.width, contentSize.height / natural.height);
    renderer->setScaleX(scale.x);
    renderer->setScaleY(scale.y);
    renderer->setPosition(centreOf(contentSize));
    return scale;
}

}  // namespace renderer_fit
}  // namespace ui
}  // namespace lark
