// The thin rounded bar a scroll view shows along its right edge (vertical)
// or bottom edge (horizontal).
//
// Its length shows how much of the content is visible, its place where the
// visible part lies; dragged past an edge, the content shortens it quickly
// (each point beyond counts as 20 points of content). It is drawn from three
// sprites anchored at their bottom centre: a half disc at each end and a
// one-pixel-high body stretched between them; the horizontal bar is the
// vertical one turned by 90 degrees. With auto-hide on (the default) it
// shows at the bar opacity whenever the content scrolls, stays while a
// finger holds the content, and fades out over the auto-hide time after.
//
// setOpacity and getOpacity address the bar opacity it shows at; the
// node's own opacity is what the showing and fading change. The scroll
// view creates, places and removes the bars. Main thread only.
#pragma once

#include <cstdint>

#include "lark/base/math/Vec2.h"
#include "lark/scene/ProtectedNode.h"
#include "lark/ui/ScrollView.h"

namespace lark {

class Sprite;

namespace ui {

class ScrollViewBar : public ProtectedNode {
public:
    // Autoreleased; null when init fails. `parent` is not retained: the
    // view owns its bars.
    static ScrollViewBar* create(ScrollView* parent, ScrollView::Direction direction);

    ScrollViewBar(ScrollView* parent, ScrollView::Direction direction);
    ~ScrollViewBar() override;

    bool init() override;
    void onEnter() override;
    void update(float dt) override;
    // The bar opacity, not the node's current one.
    uint8_t getOpacity() const override { return _opacity; }
    void setOpacity(uint8_t opacity) override { _opacity = opacity; }

    // Shows the bar and refits its length and place to the parent's
    // content, moved `outOfBoundary` beyond its edges.
    virtual void onScrolled(const Vec2& outOfBoundary);

    // (distance from the view's edge, gap at each end of the track) of a
    // vertical bar; the two swapped for a horizontal one.
    void setPositionFromCorner(const Vec2& positionFromCorner);
    Vec2 getPositionFromCorner() const;
    void setWidth(float width);
    float getWidth() const;
    // Off shows the bar for good and ends any hold.
    void setAutoHideEnabled(bool enabled);
    bool isAutoHideEnabled() const { return _autoHideEnabled; }
    void setAutoHideTime(float seconds) { _autoHideTime = seconds; }
    float getAutoHideTime() const { return _autoHideTime; }

    // The scroll view's press and release.
    void beginTouchHold();
    void endTouchHold();

    ScrollView::Direction getDirection() const { return _direction; }

private:
    float barLength(float view, float content, float out) const;
    Vec2 barPosition(float view, float content, float out, float offset, float length) const;
    void applyBarLength(float length);
    void stepAutoHide(float dt);
    // The node's own opacity (what is drawn), apart from the bar opacity.
    void showAt(uint8_t opacity);

    ScrollView* _parentScroll;
    ScrollView::Direction _direction;
    Sprite* _upperHalfCircle;
    Sprite* _lowerHalfCircle;
    Sprite* _body;
    uint8_t _opacity;
    float _marginFromBoundary;
    float _marginForLength;
    bool _touching;
    bool _autoHideEnabled;
    float _autoHideTime;
    float _autoHideRemainingTime;
};

}  // namespace ui
}  // namespace lark
