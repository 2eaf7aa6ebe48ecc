// lark::extension::ScrollView: drawing clipped to the view through the GL
// view's scissor box, cut to an enclosing box when one is on already.
#include <GLES2/gl2.h>

#include <algorithm>

#include "lark/base/GLViewProtocol.h"
#include "lark/extensions/ScrollView.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"

namespace lark {
namespace extension {

// Clips the drawing of the view and its children to the view's rectangle in world space, which
// onTouchBegan also uses for hit testing. visit queues one command before the children and one
// after them; the renderer runs these later, so the scissor box is set and undone around the
// children's drawing and not during the visit. beginClipping saves an enclosing box and
// endClipping restores it, passing the state through _scissorRestored and _parentScissorRect.
Rect ScrollView::viewRectInWorld() const {
    Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (const Node* parent = getParent(); parent != nullptr; parent = parent->getParent()) {
        scaleX *= parent->getScaleX();
        scaleY *= parent->getScaleY();
    }
    // A mirrored view extends to the other side of its origin.
    if (scaleX < 0.0f) {
        // Width 200 at scale -1 with the origin at 300 gives origin 100 and scale 1, so the
        // rectangle covers 100..300 with a positive width.
        origin.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        origin.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(origin.x, origin.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Leaves before either command is queued, so the two stay paired.
    if (!_visible) {
        return;
    }
    const uint32_t flags = beginVisit(parentTransform, parentFlags);

    _beforeDrawCommand.init(_globalZOrder);
    // Runs when the renderer reaches the command, so the rectangle is worked out then.
    _beforeDrawCommand.func = [this]() { beginClipping(); };
    renderer->addCommand(&_beforeDrawCommand);

    sortAllChildren();
    visitInDrawingOrder(renderer, flags, nullptr);

    _afterDrawCommand.init(_globalZOrder);
    _afterDrawCommand.func = [this]() { endClipping(); };
    renderer->addCommand(&_afterDrawCommand);

    endVisit();
}

void ScrollView::beginClipping() {
    if (!_clippingToBounds) {
        return;
    }
    // Cleared on each pass, so that endClipping does not restore a box saved in an earlier one.
    _scissorRestored = false;
    GLViewProtocol* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr) {
        return;
    }
    const Rect frame = viewRectInWorld();
    if (!view->isScissorEnabled()) {
        glEnable(GL_SCISSOR_TEST);
        view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
        return;
    }
    _scissorRestored = true;
    // Must be read before the box is overwritten below.
    _parentScissorRect = view->getScissorRect();
    if (frame.intersectsRect(_parentScissorRect)) {
        // The overlap of both boxes: a frame spanning 0..200 inside a box spanning 100..400 gives
        // left 100, right 200 and a width of 100.
        const float left = std::max(frame.getMinX(), _parentScissorRect.getMinX());
        const float bottom = std::max(frame.getMinY(), _parentScissorRect.getMinY());
        const float right = std::min(frame.getMaxX(), _parentScissorRect.getMaxX());
        const float top = std::min(frame.getMaxY(), _parentScissorRect.getMaxY());
        view->setScissorInPoints(left, bottom, right - left, top - bottom);
    } else {
        // Outside the enclosing box nothing of the view shows; keeping the
        // enclosing box would draw the content beyond the view.
        view->setScissorInPoints(frame.origin.x, frame.origin.y, 0.0f, 0.0f);
    }
}

void ScrollView::endClipping() {
    if (!_clippingToBounds) {
        return;
    }
    GLViewProtocol* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr) {
        return;
    }
    if (_scissorRestored) {
        view->setScissorInPoints(_parentScissorRect.origin.x, _parentScissorRect.origin.y,
                                 _parentScissorRect.size.width, _parentScissorRect.size.height);
    } else {
        // No box was on before this view, so the test goes off for whatever is drawn next.
        glDisable(GL_SCISSOR_TEST);
    }
}

}  // namespace extension
}  // namespace lark
