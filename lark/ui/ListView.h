// A scroll view whose content is an ordered list of item widgets.
//
// The inner container acts as a vertical or horizontal layout that places
// the items one after another along the scroll direction. The list adds:
// alignment of the items across it (gravity) and a gap between them; a
// template item cloned into new items; a current selection fed by touches
// on the items (reported as SELECTION_STARTED and SELECTION_ENDED); item
// queries by position and item-oriented jumps and scrolls; and magnetic
// snapping, which ends a fling or a release with an item resting on a
// chosen point of the view.
//
// Every widget child is an item. Insertion indexes beyond the count or
// negative, null items and items that already have a parent are refused
// with a log line.
//
// The object factory creates it under "ListView" (registerWidgetTypes).
// The order of the virtual operations below is fixed: the page view and
// the script bindings rely on it. Implementation: ListView.cpp (items,
// layout, selection, cloning), ListViewMagnetic.cpp (item geometry, jumps
// and scrolls to items, magnetic snapping). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "lark/base/Vector.h"
#include "lark/ui/ScrollView.h"

namespace lark {
namespace ui {

class ListView : public ScrollView {
public:
    enum class Gravity : int32_t {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
    };
    enum class EventType : int32_t {
        SELECTION_STARTED = 0,
        SELECTION_ENDED = 1,
    };
    enum class MagneticType : int32_t {
        NONE = 0,
        CENTER = 1,
        BOTH_ENDS = 2,
        LEFT = 3,
        RIGHT = 4,
        TOP = 5,
        BOTTOM = 6,
    };

    using ccListViewCallback = std::function<void(Ref* sender, EventType type)>;

    // Autoreleased; null when init fails.
    static ListView* create();
    // The object factory's creator of "ListView".
    static Ref* createInstance();

    ListView();

    // --- overrides
    ~ListView() override;
    // "ListView".
    std::string getDescription() const override;
    void addChild(Node* child) override;
    void addChild(Node* child, int32_t localZOrder) override;
    void addChild(Node* child, int32_t localZOrder, int32_t tag) override;
    void addChild(Node* child, int32_t localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    bool init() override;
    // The scroll view's, then the selection from the touched item.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void handleSizeChanged() override;
    // The list handles its own request.
    void requestDoLayout() override;
    // Places the items when a layout was asked for.
    void doLayout() override;
    void setDirection(Direction direction) override;
    // Each lays the list out first.
    void jumpToBottom() override;
    void jumpToTop() override;
    void jumpToLeft() override;
    void jumpToRight() override;
    void jumpToTopLeft() override;
    void jumpToTopRight() override;
    void jumpToBottomLeft() override;
    void jumpToBottomRight() override;
    void jumpToPercentVertical(float percent) override;
    void jumpToPercentHorizontal(float percent) override;
    void jumpToPercentBothDirection(const Vec2& percent) override;

protected:
    // Widened by the magnetic point, so the first and last items may rest
    // on it.
    Vec2 outOfBoundaryAmount(const Vec2& addition) override;
    // A fling that ends inside ends with the nearest item on the magnetic
    // point.
    void startDeceleratingScroll(const Vec2& delta, const Vec2& initialVelocity) override;
    void handleRelease(Touch* touch) override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;
    void copyClonedChildren(Widget* model) override;

    // --- operations added to the scroll view's, in slot order
    // After items were added or removed.
    virtual void markItemsChanged();
    // Gives the item a linear layout parameter with the list's gravity and
    // margin.
    virtual void applyItemLayoutParameter(Widget* item);

public:
    // --- items
    // The template of the default items (retained); null is ignored.
    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    void insertDefaultItem(std::ptrdiff_t index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, std::ptrdiff_t index);
    void removeLastItem();
    void removeItem(std::ptrdiff_t index);
    void removeAllItems();
    // Null for an index outside the list.
    Widget* getItem(std::ptrdiff_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    const Vector<Widget*>& getItems() const { return _items; }
    // -1 for null or an item not in the list.
    std::ptrdiff_t getIndex(Widget* item) const;

    // --- settings
    void setGravity(Gravity gravity);
    // Non-finite margins are refused with a log line.
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setMagneticType(MagneticType type);
    MagneticType getMagneticType() const { return _magneticType; }
    void setMagneticAllowedOutOfBoundary(bool allowed) { _magneticAllowedOutOfBoundary = allowed; }
    bool getMagneticAllowedOutOfBoundary() const { return _magneticAllowedOutOfBoundary; }
    // Negative times are ignored.
    void setScrollDuration(float time);
    float getScrollDuration() const { return _scrollTime; }
    // Replaces the list-event callback; the scroll events keep the scroll
    // view's form.
    void addEventListener(const ccListViewCallback& callback);
    using ScrollView::addEventListener;

    // --- selection
    std::ptrdiff_t getCurSelectedIndex() const { return _curSelectedIndex; }
    void setCurSelectedIndex(int index);

    // --- queries
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint);
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                  const Vec2& itemAnchorPoint);
    Widget* getCenterItemInCurrentView();
    Widget* getLeftmostItemInCurrentView();
    Widget* getRightmostItemInCurrentView();
    Widget* getTopmostItemInCurrentView();
    Widget* getBottommostItemInCurrentView();

    // --- scrolling to items
    void jumpToItem(std::ptrdiff_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(std::ptrdiff_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(std::ptrdiff_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                      float timeInSec);

protected:
    bool isInnerContainerLayoutDirty() const { return _innerContainerDoLayoutDirty; }
    void clearInnerContainerLayoutDirty() { _innerContainerDoLayoutDirty = false; }
    void startMagneticSnap();
    // The item's point at the anchor, in the inner container's space.
    static Vec2 itemAnchorPosition(Widget* item, const Vec2& anchor);
    // The inner container position that puts the item's anchor point on
    // the point of the view.
    Vec2 itemDestination(const Vec2& positionRatioInView, Widget* item, const Vec2& itemAnchorPoint) const;

private:
    void applyVerticalItemParameter(LinearLayoutParameter* parameter, std::ptrdiff_t index);
    void applyHorizontalItemParameter(LinearLayoutParameter* parameter, std::ptrdiff_t index);
    void fitInnerContainerToItems();
    void notifySelectedItem(TouchEventType type);
    // The child an addChild gave the inner container becomes the last item.
    void noteAddedItem(Node* child);
    // Adjusts the selection for the removal of the item at `index`.
    void adjustSelectionForRemoval(std::ptrdiff_t index);
    // Why an item cannot join the list, or null when it can.
    const char* refusalOf(Widget* item) const;
    Widget* findClosestItem(const Vec2& target, const Vec2& anchor, std::ptrdiff_t first, float firstDistance,
                            std::ptrdiff_t last, float lastDistance);
    static Vec2 magneticAnchor(MagneticType type);

    Widget* _model;
    Vector<Widget*> _items;
    Gravity _gravity;
    MagneticType _magneticType;
    bool _magneticAllowedOutOfBoundary;
    float _itemsMargin;
    float _scrollTime;
    std::ptrdiff_t _curSelectedIndex;
    bool _innerContainerDoLayoutDirty;
    ccListViewCallback _eventCallback;
};

}  // namespace ui
}  // namespace lark
