// A list view whose items are pages as large as the view, always coming to
// rest with one page centred.
//
// A slow release (under 500 points per second) snaps to the nearest page;
// a faster swipe turns to the neighbouring page in its direction, never
// past the first or the last. When a turn comes to rest on another page
// than the one shown when the touch began, the page-turn listener hears
// TURNING once. An optional indicator (PageViewIndicator.h) draws a dot
// per page and highlights the current one.
//
// A layout component on a page view lays the view out, then its pages,
// then what the pages hold. The object factory creates it under
// "PageView" (registerWidgetTypes). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "lark/base/math/Color.h"
#include "lark/ui/ListView.h"
#include "lark/ui/PagedLayoutProtocol.h"

namespace lark {
namespace ui {

class PageViewIndicator;

class PageView : public ListView, public PagedLayoutProtocol {
public:
    enum class EventType : int32_t {
        TURNING = 0,
    };

    using ccPageViewCallback = std::function<void(Ref* sender, EventType type)>;

    // Autoreleased; null when init fails.
    static PageView* create();
    // The object factory's creator of "PageView".
    static Ref* createInstance();

    PageView();
    ~PageView() override;

    // "PageView".
    std::string getDescription() const override;
    bool init() override;
    // The list's, then the indicator is placed again.
    void handleSizeChanged() override;
    void doLayout() override;
    // Horizontal puts the indicator at (0.5, 0.1) of the view, vertical at
    // (0.1, 0.5).
    void setDirection(Direction direction) override;
    void forceDoLayout() override;
    const Vector<Widget*>& getLayoutPages() const override { return getItems(); }

    // --- pages
    void addPage(Widget* page);
    void insertPage(Widget* page, int index);
    void removePage(Widget* page);
    void removePageAtIndex(std::ptrdiff_t index);
    void removeAllPages();
    void setCurrentPageIndex(std::ptrdiff_t index);
    std::ptrdiff_t getCurrentPageIndex() const { return _currentPageIndex; }
    void scrollToPage(std::ptrdiff_t index);
    // A time that is not at least 0 is the list's scroll duration.
    void scrollToPage(std::ptrdiff_t index, float time);
    void scrollToItem(std::ptrdiff_t index);
    void scrollToItem(std::ptrdiff_t index, float time);
    using ListView::scrollToItem;
    void setAutoScrollStopEpsilon(float epsilon) { _autoScrollStopEpsilon = epsilon; }

    // Replaces the page-turn callback (and the scroll-event listener that
    // reports the turns).
    void addEventListener(const ccPageViewCallback& callback);
    using ListView::addEventListener;

    // --- indicator. Setters do nothing without it; getters answer what a
    // new indicator would.
    void setIndicatorEnabled(bool enabled);
    bool getIndicatorEnabled() const { return _indicator != nullptr; }
    void setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint);
    const Vec2& getIndicatorPositionAsAnchorPoint() const { return _indicatorPositionAsAnchorPoint; }
    // The anchor point follows, on each axis the view has a size in.
    void setIndicatorPosition(const Vec2& position);
    Vec2 getIndicatorPosition() const;
    void setIndicatorSpaceBetweenIndexNodes(float space);
    float getIndicatorSpaceBetweenIndexNodes() const;
    void setIndicatorSelectedIndexColor(const Color3B& color);
    Color3B getIndicatorSelectedIndexColor() const;
    void setIndicatorIndexNodesColor(const Color3B& color);
    Color3B getIndicatorIndexNodesColor() const;
    void setIndicatorIndexNodesScale(float scale);
    float getIndicatorIndexNodesScale() const;
    void setIndicatorIndexNodesTexture(const std::string& texName,
                                       TextureSource texType = TextureSource::FILE);
    PageViewIndicator* getIndicator() const { return _indicator; }

protected:
    // The scroll view's move, then the current page follows the centre.
    void moveContentBy(const Vec2& delta, bool canStartBounceBack) override;
    void handlePress(Touch* touch) override;
    // The scroll view's release (not the list's), then a snap or a turn.
    void handleRelease(Touch* touch) override;
    float autoScrollStopEpsilon() const override { return _autoScrollStopEpsilon; }
    void markItemsChanged() override;
    // A page is as large as the view.
    void applyItemLayoutParameter(Widget* item) override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

private:
    void placeIndicator();
    void pageTurningEvent();
    void listenForPageTurns();
    std::ptrdiff_t centrePageIndex();

    PageViewIndicator* _indicator;
    Vec2 _indicatorPositionAsAnchorPoint;
    std::ptrdiff_t _currentPageIndex;
    ccPageViewCallback _pageViewEventListener;
    bool _listeningForPageTurns;
    float _autoScrollStopEpsilon;
    std::ptrdiff_t _previousPageIndex;
    bool _isTouchBegin;
};

}  // namespace ui
}  // namespace lark
