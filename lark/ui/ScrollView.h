// A clipping layout that shows a window onto a larger inner container.
//
// The user drags the content vertically, horizontally or both; after the
// release it goes on by inertia, and with bounce on it may be dragged past
// an edge (at half speed) and springs back. Scripts scroll and jump it to
// edges and percentages, and hear scroll events. Children added to the view
// go into the inner container. A drag that begins on a child widget (a
// button in a list) is taken over once the finger has travelled 7/160 inch:
// the child is un-highlighted and reports a cancel when released.
//
// Optional scroll bars (ScrollViewBar.h) show how much of the content is
// visible and where. The list view (ListView.h) derives from this class.
//
// The object factory creates it under "ScrollView" (registerWidgetTypes).
// The order of the virtual operations below is fixed: subclasses and the
// script bindings rely on it. Implementation: ScrollView.cpp (life,
// children, sizes, bars, touches, cloning), ScrollViewScrolling.cpp (the
// scroll and jump operations), ScrollViewMotion.cpp (boundaries, dragging,
// velocity, inertia, auto-scroll, bounce). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lark/base/math/Color.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/ui/Layout.h"

namespace lark {
namespace ui {

class ScrollViewBar;

class ScrollView : public Layout {
public:
    enum class Direction : int32_t {
        NONE = 0,
        VERTICAL = 1,
        HORIZONTAL = 2,
        BOTH = 3,
    };
    enum class EventType : int32_t {
        TOP_REACHED = 0,
        BOTTOM_REACHED = 1,
        LEFT_REACHED = 2,
        RIGHT_REACHED = 3,
        SCROLLING = 4,
        TOP_BOUNCED = 5,
        BOTTOM_BOUNCED = 6,
        LEFT_BOUNCED = 7,
        RIGHT_BOUNCED = 8,
        CONTENT_MOVED = 9,
        AUTO_SCROLL_ENDED = 10,
    };
    // Edges; an edge's scroll-to event is its number, its bounce event its
    // number + 5.
    enum class MoveDirection : int32_t {
        TOP = 0,
        BOTTOM = 1,
        LEFT = 2,
        RIGHT = 3,
    };

    using ccScrollViewCallback = std::function<void(Ref* sender, EventType type)>;

    // Autoreleased; null when init fails.
    static ScrollView* create();
    // The object factory's creator of "ScrollView".
    static Ref* createInstance();

    ScrollView();

    // --- node, layout and widget overrides
    ~ScrollView() override;
    // "ScrollView".
    std::string getDescription() const override;
    // Children go into the inner container.
    void addChild(Node* child) override;
    void addChild(Node* child, int32_t localZOrder) override;
    void addChild(Node* child, int32_t localZOrder, int32_t tag) override;
    void addChild(Node* child, int32_t localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    std::size_t getChildrenCount() const override;
    Node* getChildByTag(int32_t tag) const override;
    Node* getChildByName(const std::string& name) const override;
    // Schedules the per-frame update that drives auto-scrolling.
    void onEnter() override;
    void update(float dt) override;
    bool init() override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    // Takes the drag of a touched child over once it travelled far enough.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    // The content follows the view: at least as large, its top at the
    // view's top.
    void handleSizeChanged() override;
    // Forwarded to the inner container, which lays the children out.
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    // Lays nothing out: only clears the layout's request.
    void doLayout() override;

    // --- operations added to the layout's, in slot order
    virtual void setDirection(Direction direction);
    virtual void stopAutoScroll();
    virtual void scrollToBottom(float time, bool attenuated);
    virtual void scrollToTop(float time, bool attenuated);
    virtual void scrollToLeft(float time, bool attenuated);
    virtual void scrollToRight(float time, bool attenuated);
    virtual void scrollToTopLeft(float time, bool attenuated);
    virtual void scrollToTopRight(float time, bool attenuated);
    virtual void scrollToBottomLeft(float time, bool attenuated);
    virtual void scrollToBottomRight(float time, bool attenuated);
    virtual void scrollToPercentVertical(float percent, float time, bool attenuated);
    virtual void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    virtual void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);
    virtual void jumpToBottom();
    virtual void jumpToTop();
    virtual void jumpToLeft();
    virtual void jumpToRight();
    virtual void jumpToTopLeft();
    virtual void jumpToTopRight();
    virtual void jumpToBottomLeft();
    virtual void jumpToBottomRight();
    virtual void jumpToPercentVertical(float percent);
    virtual void jumpToPercentHorizontal(float percent);
    virtual void jumpToPercentBothDirection(const Vec2& percent);
    // Replaces the scroll-event callback.
    virtual void addEventListener(const ccScrollViewCallback& callback);

protected:
    virtual void createScrollBars();
    virtual void destroyScrollBars();
    // The correction that would bring the content back inside the view
    // after it moved by `addition` (cached for a zero addition).
    virtual Vec2 outOfBoundaryAmount(const Vec2& addition);
    virtual void moveContentBy(const Vec2& delta, bool canStartBounceBack);
    virtual void startDeceleratingScroll(const Vec2& delta, const Vec2& initialVelocity);
    virtual void dragContentBy(const Vec2& delta);
    virtual void handlePress(Touch* touch);
    virtual void handleMove(Touch* touch);
    virtual void handleRelease(Touch* touch);
    // How close the eased progress must come to 1 to end an auto-scroll.
    virtual float autoScrollStopEpsilon() const;

    // --- widget overrides
    void createRenderers() override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;
    void copyClonedChildren(Widget* model) override;

public:
    Layout* getInnerContainer() const { return _innerContainer; }
    // Never smaller than the view in either dimension; the content is
    // moved to the view's top-left unless it is there already.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Non-finite positions are refused with a log line.
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;
    Direction getDirection() const { return _direction; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    void setTouchTotalTimeThreshold(float seconds) { _touchTotalTimeThreshold = seconds; }
    float getTouchTotalTimeThreshold() const { return _touchTotalTimeThreshold; }
    // Whether a drag is in progress.
    bool isPressed() const { return _pressed; }
    bool isAutoScrolling() const { return _autoScrolling; }

    // --- scroll bars. Setters reach each bar that exists; getters read the
    // vertical bar, else the horizontal one, else answer the default.
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarPositionFromCorner(const Vec2& positionFromCorner);
    void setScrollBarPositionFromCornerForVertical(const Vec2& positionFromCorner);
    Vec2 getScrollBarPositionFromCornerForVertical() const;
    void setScrollBarPositionFromCornerForHorizontal(const Vec2& positionFromCorner);
    Vec2 getScrollBarPositionFromCornerForHorizontal() const;
    void setScrollBarWidth(float width);
    float getScrollBarWidth() const;
    void setScrollBarColor(const Color3B& color);
    Color3B getScrollBarColor() const;
    void setScrollBarOpacity(uint8_t opacity);
    uint8_t getScrollBarOpacity() const;
    void setScrollBarAutoHideEnabled(bool enabled);
    bool isScrollBarAutoHideEnabled() const;
    void setScrollBarAutoHideTime(float seconds);
    float getScrollBarAutoHideTime() const;

protected:
    // --- motion (ScrollViewMotion.cpp)
    bool isOutOfBoundaryAt(MoveDirection edge);
    Vec2 flattenToDirection(const Vec2& vector) const;
    void jumpContentTo(const Vec2& destination);
    void autoScrollTo(const Vec2& destination, float time, bool attenuated);
    void beginAutoScroll(const Vec2& delta, float time, bool attenuated);
    bool needsAutoScrollBrake();
    void stepAutoScroll(float dt);
    bool startBounceBack();
    void recordTouchMove(const Vec2& delta);
    Vec2 touchMoveVelocity() const;
    // The touch's current and previous points in the view's own space;
    // false without a hit camera or when either lies outside the view.
    bool touchPointsInView(Touch* touch, Vec2* current, Vec2* previous);

    // --- events
    void notifyEvent(EventType event);
    void notifyEdgeEvent(MoveDirection edge, bool bounce);
    // Each existing bar hears the scroll.
    void notifyBarsScrolled(const Vec2& outOfBoundary);
    void forEachBar(const std::function<void(ScrollViewBar*)>& apply) const;
    ScrollViewBar* firstBar() const;

    Layout* _innerContainer;
    Direction _direction;
    float _topBoundary;
    float _bottomBoundary;
    float _leftBoundary;
    float _rightBoundary;
    bool _pressed;
    float _childFocusCancelOffsetInInch;
    std::vector<Vec2> _touchMoveDisplacements;
    std::vector<float> _touchMoveTimeDeltas;
    int64_t _touchMovePreviousTimestamp;
    float _touchTotalTimeThreshold;
    bool _autoScrolling;
    bool _autoScrollAttenuate;
    Vec2 _autoScrollStartPosition;
    Vec2 _autoScrollTargetDelta;
    float _autoScrollTotalTime;
    float _autoScrollAccumulatedTime;
    bool _autoScrollCurrentlyOutOfBoundary;
    bool _autoScrollBraking;
    Vec2 _autoScrollBrakingStartPosition;
    bool _inertiaScrollEnabled;
    bool _bounceEnabled;
    Vec2 _outOfBoundaryAmount;
    bool _outOfBoundaryAmountDirty;
    bool _scrollBarEnabled;
    ScrollViewBar* _verticalScrollBar;
    ScrollViewBar* _horizontalScrollBar;
    ccScrollViewCallback _eventCallback;

private:
    // The end of a touch on the view itself: the base's handler, then the
    // release unless the touch was a child's.
    void endOwnTouch(Touch* touch, const std::function<void()>& baseHandler);
    // The engine's monotonic clock (the director's time source), in ms.
    static int64_t nowInMilliseconds();
};

}  // namespace ui
}  // namespace lark
