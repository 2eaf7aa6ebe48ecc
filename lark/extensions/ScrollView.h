// The older scroll view: a layer showing a window (the view) onto a larger
// container node. The user drags the container, flings it with inertia,
// pulls it past its limits against resistance so that it bounces back, and
// pinches it to zoom. Every child added goes into the container; drawing
// is clipped to the view with the GL scissor box. A delegate hears of every
// scroll and zoom. The table view is built on it.
//
// The container is a child of the scroll view; removing all children drops
// the view's reference to it (scrolling, sizing and zooming then do
// nothing) until setContainer gives a new one.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lark/actions/ActionTween.h"
#include "lark/base/Touch.h"
#include "lark/base/Vector.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/scene/Layer.h"

namespace lark {

class Action;
class Touch;

namespace extension {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

class ScrollView : public Layer, public ActionTweenDelegate {
public:
    enum class Direction : int32_t { NONE = -1, HORIZONTAL = 0, VERTICAL = 1, BOTH = 2 };

    // A 200 x 200 view onto a new container; null on failure.
    static ScrollView* create();
    // A view of `size` onto `container` (a new layer when null).
    static ScrollView* create(const Size& size, Node* container = nullptr);

    ScrollView();
    ~ScrollView() override;

    bool init() override;
    virtual bool initWithViewSize(const Size& size, Node* container = nullptr);

    std::string getDescription() const override;

    // --- offset
    // The container's position.
    Vec2 getContentOffset() const;
    // Clamped into the offset limits unless the view bounces; animated
    // moves take 0.15 s.
    void setContentOffset(const Vec2& offset, bool animated = false);
    void setContentOffsetInDuration(const Vec2& offset, float duration);
    void stopAnimatedContentOffset();
    // Where the container's lower-left corner may lie.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    // The bounce limits: the offset limits widened by a fifth of the view.
    void updateInset();

    // --- zoom
    float getZoomScale() const;
    // Clamped into the minimum and maximum scale; keeps the view's centre
    // (or the pinch's) fixed on screen.
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    void setZoomScaleInDuration(float scale, float duration);
    void setMinScale(float scale) { _minScale = scale; }
    void setMaxScale(float scale) { _maxScale = scale; }
    float getMinScale() const { return _minScale; }
    float getMaxScale() const { return _maxScale; }

    // --- the view and its container
    const Size& getViewSize() const { return _viewSize; }
    void setViewSize(const Size& size);
    Node* getContainer() const { return _container; }
    // Null is ignored; otherwise the old container and everything in it go.
    void setContainer(Node* container);
    // The container's size (with its limits); nothing without a container.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;

    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    bool isClippingToBounds() const { return _clippingToBounds; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    ScrollViewDelegate* getDelegate() const { return _delegate; }
    // Not retained.
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }

    // Whether any part of `node` (a child of the container) shows.
    bool isNodeVisible(Node* node) const;
    // False when any ancestor is hidden.
    bool hasVisibleParents() const;

    void pause() override;
    void resume() override;

    // A one-by-one listener that swallows what it claims; off also ends
    // the current drag and forgets the touches.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return getTouchListener() != nullptr; }

    // The container takes every child but itself.
    void addChild(Node* child) override;
    void addChild(Node* child, int32_t localZOrder) override;
    void addChild(Node* child, int32_t localZOrder, int32_t tag) override;
    void addChild(Node* child, int32_t localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The zoom tween's updates; the key is not examined.
    void updateTweenAction(float value, const std::string& key) override;

    // The view's rectangle in world space.
    Rect viewRectInWorld() const;

    ScrollView(const ScrollView&) = delete;
    ScrollView& operator=(const ScrollView&) = delete;

protected:
    // Inertia after a fling, once per frame until it stops.
    void decelerateStep(float dt);
    // Back within the offset limits.
    void settleContainer(bool animated);
    void animatedScrollStep(float dt);
    void animatedScrollFinished(Node* node);
    void notifyDidScroll();
    // Forgets the container (stopping what moves it) once it has gone.
    void dropContainer();
    // Forgets the touch (if held); drops the drag when none is left.
    void releaseTouch(Touch* touch);
    void beginClipping();
    void endClipping();

    ScrollViewDelegate* _delegate = nullptr;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    Node* _container = nullptr;
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0.0f;
    // Retained: a handler called by a script may be handed a touch the
    // script then lets go.
    Vector<Touch*> _touches;
    Size _viewSize;
    float _minScale = 0.0f;
    float _maxScale = 0.0f;
    Rect _parentScissorRect;
    bool _scissorRestored = false;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
    Action* _animatedScrollAction = nullptr;
};

}  // namespace extension
}  // namespace lark
