// The tab control: a row (or column) of tab headers docked to one edge
// and, beside them, one content container per tab; only the selected tab's
// container is visible and its header is drawn larger.
//
// Headers and containers are protected children (containers at local z
// -3, headers at -2, the selected header at -1); the control owns one entry
// per tab. A selection change is reported as (index or -1,
// TAB_SELECTION_CHANGED). Null headers or containers and negative indices
// are refused; a control that goes first leaves its headers without a tab
// view. Not created by name. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/ui/TabHeader.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

class Layout;

class TabControl : public Widget {
public:
    enum class EventType : int32_t {
        TAB_SELECTION_CHANGED = 0,
    };
    enum class DockPlace : int32_t {
        DOCK_TOP = 0,
        DOCK_LEFT = 1,
        DOCK_BOTTOM = 2,
        DOCK_RIGHT = 3,
    };
    using ccTabControlCallback = std::function<void(int tabIndex, EventType type)>;

    // Autoreleased; null when initialisation fails.
    static TabControl* create();

    TabControl();
    ~TabControl() override;

    // Places the headers and derives the containers' geometry again.
    void handleSizeChanged() override;

    // Nothing for an index above the count, a negative one, or a null
    // header or container (with a log line). The first tab is selected.
    void insertTab(int index, TabHeader* header, Layout* container);
    // The selection goes without a report when the tab was selected.
    void removeTab(int index);
    void setSelectTab(int index);
    void setSelectTab(TabHeader* header);
    int getSelectedTabIndex() const;
    // Null for an index outside the tabs.
    TabHeader* getTabHeader(int index) const;
    Layout* getTabContainer(int index) const;
    size_t getTabCount() const { return _tabItems.size(); }
    int indexOfTabHeader(const TabHeader* header) const;

    // Stored as whole points; headers already inserted keep their size.
    void setHeaderWidth(float headerWidth);
    float getHeaderWidth() const { return static_cast<float>(_headerWidth); }
    void setHeaderHeight(float headerHeight);
    float getHeaderHeight() const { return static_cast<float>(_headerHeight); }
    void setHeaderDockPlace(DockPlace dockPlace);
    DockPlace getHeaderDockPlace() const { return _headerDockPlace; }
    // The selected header is drawn at 1 + zoom.
    void setHeaderSelectedZoom(float zoom);
    float getHeaderSelectedZoom() const { return _currentHeaderZoom; }
    // Headers take the header width and height instead of their images'.
    void ignoreHeadersTextureSize(bool ignore);
    bool isIgnoreHeadersTextureSize() const { return _ignoreHeaderTextureSize; }

    void setTabChangedEventListener(const ccTabControlCallback& callback) { _tabChangedCallback = callback; }

protected:
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

private:
    struct TabEntry {
        TabHeader* header;
        Layout* container;
    };

    // The header's tab selected event.
    void dispatchSelectedTabChanged(int tabIndex, TabHeader::EventType eventType);
    void activateTab(TabEntry* item);
    void deactivateTab(TabEntry* item);
    // Headers from `start` on placed along the dock edge.
    void initTabHeadersPos(int start);
    // The containers' position and size from the dock place, applied.
    void initContainers();
    void initAfterInsert(int index);
    Vec2 dockAnchor() const;
    // The header sized to the header width and height, its images refitted.
    void fitHeaderToTabSize(TabHeader* header);
    // A header leaving the control: no tab view, no event.
    static void detachHeader(TabHeader* header);

    ccTabControlCallback _tabChangedCallback;
    TabEntry* _selectedItem;
    int32_t _headerHeight;
    int32_t _headerWidth;
    DockPlace _headerDockPlace;
    Vec2 _containerPosition;
    Size _containerSize;
    float _currentHeaderZoom;
    bool _ignoreHeaderTextureSize;
    std::vector<std::unique_ptr<TabEntry>> _tabItems;
};

}  // namespace ui
}  // namespace lark
