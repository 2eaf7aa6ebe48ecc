// lark::ui::Layout: drawing, and clipping what it draws to its rectangle
// through a stencil layer or the GL view's scissor box.
#include <GLES2/gl2.h>

#include <algorithm>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/GLViewProtocol.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/math/AffineTransform.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/DrawNode.h"
#include "lark/ui/Layout.h"
#include "lark/ui/Scale9Insets.h"

namespace lark {
namespace ui {

namespace {

// The stencil draws no colour; any opaque colour would do.
const Color4F kStencilColour(0.0f, 1.0f, 0.0f, 1.0f);
constexpr float kStencilLineWidth = 2.0f;

// The part of `rect` inside `bounds`; an empty size (never a negative one)
// where they do not overlap.
Rect clippedTo(const Rect& rect, const Rect& bounds) {
    const float left = std::max(rect.getMinX(), bounds.getMinX());
    const float bottom = std::max(rect.getMinY(), bounds.getMinY());
    const float right = std::min(rect.getMaxX(), bounds.getMaxX());
    const float top = std::min(rect.getMaxY(), bounds.getMaxY());
    return Rect(left, bottom, std::max(right - left, 0.0f), std::max(top - bottom, 0.0f));
}

GLViewProtocol* scissorView() {
    return Director::getInstance()->getOpenGLView();
}

}  // namespace

// --- switching

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) {
        return;
    }
    _clippingEnabled = enabled;
    if (_clippingType != ClippingType::STENCIL) {
        return;
    }
    if (enabled) {
        _clippingStencil = DrawNode::create(kStencilLineWidth);
        if (_clippingStencil == nullptr) {
            AllocationAllowance::logFailure(
                "Layout::setClippingEnabled: the stencil could not be made; the layout draws unclipped");
            return;
        }
        // Seen by the cameras that see the layout, or it would clip
        // everything away.
        _clippingStencil->setCameraMask(getCameraMask(), true);
        if (_running) {
            _clippingStencil->onEnter();
        }
        _clippingStencil->retain();
        updateStencilShape();
    } else if (_clippingStencil != nullptr) {
        if (_clippingStencil->isRunning()) {
            _clippingStencil->onExit();
        }
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClippingType type) {
    switch (type) {
        case ClippingType::STENCIL:
        case ClippingType::SCISSOR:
            break;
        default:
            log("Layout::setClippingType: %d is not a clipping type; the type stays %d",
                static_cast<int>(type), static_cast<int>(_clippingType));
            return;
    }
    if (type == _clippingType) {
        return;
    }
    // Off and on again around the change: the stencil exists exactly while
    // clipping is on with the stencil type.
    const bool enabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::updateStencilShape() {
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || _clippingStencil == nullptr) {
        return;
    }
    _clippingStencil->clear();
    const Vec2 corners[4] = {Vec2(0.0f, 0.0f), Vec2(_contentSize.width, 0.0f),
                             Vec2(_contentSize.width, _contentSize.height), Vec2(0.0f, _contentSize.height)};
    _clippingStencil->drawPolygon(corners, 4, kStencilColour, 0.0f, kStencilColour);
}

// --- drawing

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    {
        const FirstDrawAllowance::Scope maker(firstDrawAllowance());
        adaptRenderers();
        doLayout();
    }
    drawnOnce();
    if (_clippingEnabled) {
        if (_clippingType == ClippingType::SCISSOR) {
            scissorClippingVisit(renderer, parentTransform, parentFlags);
            return;
        }
        if (_clippingStencil != nullptr) {
            stencilClippingVisit(renderer, parentTransform, parentFlags);
            return;
        }
    }
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

void Layout::queueCommand(CustomCommand& command, Renderer* renderer) {
    command.init(_globalZOrder);
    renderer->addCommand(&command);
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const uint32_t flags = beginVisit(parentTransform, parentFlags);

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    const bool grouped = renderer->pushGroupIfHeld(_groupCommand.getRenderQueueID());

    queueCommand(_beforeVisitCmdStencil, renderer);
    _clippingStencil->visit(renderer, _modelViewTransform, flags);
    queueCommand(_afterDrawStencilCmd, renderer);

    sortAllChildren();
    sortAllProtectedChildren();
    visitInDrawingOrder(renderer, flags, &_protectedChildren);

    queueCommand(_afterVisitCmdStencil, renderer);
    if (grouped) {
        renderer->popGroup();
    }
    endVisit();
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const uint32_t flags = beginVisit(parentTransform, parentFlags);
    // The box follows the layout wherever it or an ancestor moved or
    // resized.
    if ((flags & FLAGS_DIRTY_MASK) != 0) {
        _clippingRectDirty = true;
    }
    queueCommand(_beforeVisitCmdScissor, renderer);
    sortAllChildren();
    sortAllProtectedChildren();
    visitInDrawingOrder(renderer, flags, &_protectedChildren);
    queueCommand(_afterVisitCmdScissor, renderer);
    endVisit();
}

// --- the scissor box, at render time

void Layout::beginScissor() {
    GLViewProtocol* view = scissorView();
    if (view == nullptr) {
        return;
    }
    _scissorOldState = view->isScissorEnabled();
    if (!_scissorOldState) {
        glEnable(GL_SCISSOR_TEST);
    }
    const Rect& clip = computeClippingRect();
    _clippingOldRect = view->getScissorRect();
    if (!_clippingOldRect.equals(clip)) {
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    }
}

void Layout::endScissor() {
    GLViewProtocol* view = scissorView();
    if (view == nullptr) {
        return;
    }
    if (!_scissorOldState) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    if (!_clippingOldRect.equals(_clippingRect)) {
        view->setScissorInPoints(_clippingOldRect.origin.x, _clippingOldRect.origin.y,
                                 _clippingOldRect.size.width, _clippingOldRect.size.height);
    }
}

const Rect& Layout::computeClippingRect() {
    // The layout's own box is cached until it or an ancestor moves or
    // resizes. Whatever the anchor and the signs of the scales, the world
    // bounding box is where the layout draws; the world point of the local
    // origin is one of its corners.
    if (_clippingRectDirty) {
        const Rect local(0.0f, 0.0f, _contentSize.width, _contentSize.height);
        _clippingRect = applyAffineTransformToRect(local, getNodeToWorldAffineTransform());
        if (!scale9_insets::isFiniteRect(_clippingRect)) {
            log("Layout: the scissor box of '%s' is not finite; it clips everything",
                printableName(_name).c_str());
            _clippingRect = Rect::ZERO;
        }
        _clippingRectDirty = false;
        _ownClippingBox = _clippingRect;
    }
    // The clipping layout above (through an unbroken chain of layouts) is
    // looked up each time: it may have turned clipping on or off since.
    _clippingParent = nullptr;
    for (Node* parent = _parent; parent != nullptr; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout == nullptr) {
            break;
        }
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }
    _clippingRect = _clippingParent != nullptr
                        ? clippedTo(_ownClippingBox, _clippingParent->computeClippingRect())
                        : _ownClippingBox;
    return _clippingRect;
}

}  // namespace ui
}  // namespace lark
