/*
 * Keeps an ordered list of header and container pairs and shows the container of at most one of
 * them. A tap travels from TabHeader::notifySelectionChanged through the event set in insertTab to
 * dispatchSelectedTabChanged, which setSelectTab uses as well; it swaps the active entry and then
 * tells the listener. The selection is held as a pointer to an entry, not as an index, so it
 * survives tabs being inserted or removed around it. Header places and container geometry are
 * derived from the content size, the header width and height and the dock place, and must be
 * derived again when one of these changes.
 */
#include "lark/ui/TabControl.h"

#include <memory>
#include <utility>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/ui/Layout.h"
#include "lark/ui/WidgetValues.h"

namespace lark {
namespace ui {

TabControl* TabControl::create() {
    return createAutoreleased<TabControl>();
}

// The zero container size marks geometry that has not been derived yet; insertTab looks for it to
// decide between laying out all containers and only the new one.
TabControl::TabControl()
    : _selectedItem(nullptr),
      _headerHeight(20),
      _headerWidth(50),
      _headerDockPlace(DockPlace::DOCK_TOP),
      _containerPosition(Vec2::ZERO),
      _containerSize(Size::ZERO),
      _currentHeaderZoom(0.1f),
      _ignoreHeaderTextureSize(true) {
    setAnchorPoint(Vec2::ZERO);
    setContentSize(Size(200.0f, 200.0f));
}

// A header may be retained elsewhere and outlive the control. Its event captures this control and
// its tab view points here, so both are cleared while the entries still exist.
TabControl::~TabControl() {
    for (const auto& item : _tabItems) {
        detachHeader(item->header);
    }
    _tabItems.clear();
    _selectedItem = nullptr;
}

void TabControl::detachHeader(TabHeader* header) {
    header->_tabSelectedEvent = nullptr;
    header->_tabView = nullptr;
}

// --- tabs

void TabControl::insertTab(int index, TabHeader* header, Layout* container) {
    if (header == nullptr || container == nullptr || index < 0) {
        log("TabControl::insertTab: a tab needs a header, a container and an index of 0 or more");
        return;
    }
    // An index equal to the count appends: with 2 tabs, 2 is accepted and 3 is ignored without a
    // log line.
    if (static_cast<size_t>(index) > _tabItems.size()) {
        return;
    }
    if (header->getParent() != nullptr || container->getParent() != nullptr) {
        log("TabControl::insertTab: the header or the container has a parent already");
        return;
    }
    // Selecting the first tab below runs the listener, which may remove the tab. These references
    // keep both nodes alive until the end of the method, where they are given back.
    header->retain();
    container->retain();
    addProtectedChild(container, -3, -1);
    addProtectedChild(header, -2, -1);
    // Entries are allocated one by one, so growing or shifting the vector leaves _selectedItem
    // valid.
    _tabItems.insert(_tabItems.begin() + index, std::make_unique<TabEntry>(TabEntry{header, container}));
    TabEntry* item = _tabItems[static_cast<size_t>(index)].get();
    header->_tabView = this;
    // Replaces whatever event the header carried, for instance one copied by cloning. The captured
    // pointer is not a retain; detachHeader has to clear the event before the control goes.
    header->_tabSelectedEvent = [this](int tabIndex, TabHeader::EventType type) {
        dispatchSelectedTabChanged(tabIndex, type);
    };
    // Only a tab that is alone in the control gets selected by itself. If tabs exist but none is
    // selected, the new one stays inactive too.
    if (_tabItems.size() == 1) {
        setSelectTab(0);
    } else {
        deactivateTab(item);
    }
    // The selection report may have removed the tab again.
    const int placed = indexOfTabHeader(header);
    if (placed >= 0) {
        header->setContentSize(Size(static_cast<float>(_headerWidth), static_cast<float>(_headerHeight)));
        header->setAnchorPoint(dockAnchor());
        // The two flags are opposites once settled: a control that ignores texture sizes needs
        // headers that do not adapt to their content. Equal values therefore mean that the header
        // has to be switched.
        if (header->isIgnoreContentAdaptWithSize() == _ignoreHeaderTextureSize) {
            header->ignoreContentAdaptWithSize(!_ignoreHeaderTextureSize);
            if (_ignoreHeaderTextureSize) {
                fitHeaderToTabSize(header);
            }
        }
        // Headers before the new one keep their places; the new one and those after it move up by
        // one slot.
        initTabHeadersPos(placed);
        if (_containerSize.equals(Size::ZERO)) {
            initContainers();
        } else {
            container->setPosition(_containerPosition);
            container->setContentSize(_containerSize);
        }
    }
    container->release();
    header->release();
}

void TabControl::removeTab(int index) {
    if (index < 0 || static_cast<size_t>(index) >= _tabItems.size()) {
        return;
    }
    // The entry is moved out of the list so that it outlives the erase; its header and container
    // are still needed below.
    const std::unique_ptr<TabEntry> item = std::move(_tabItems[static_cast<size_t>(index)]);
    if (item.get() == _selectedItem) {
        // Cleared before the entry is destroyed, or the pointer would dangle. No other tab takes
        // over the selection, and getSelectedTabIndex then gives -1.
        _selectedItem = nullptr;
    }
    _tabItems.erase(_tabItems.begin() + index);
    // Has to come before the child is removed, because that removal may free the header.
    detachHeader(item->header);
    removeProtectedChild(item->header, true);
    removeProtectedChild(item->container, true);
    // The followers close the gap. When the last tab was removed, index equals the new count and
    // the call returns at once.
    initTabHeadersPos(index);
}

TabHeader* TabControl::getTabHeader(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _tabItems.size()) {
        return nullptr;
    }
    return _tabItems[static_cast<size_t>(index)]->header;
}

Layout* TabControl::getTabContainer(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _tabItems.size()) {
        return nullptr;
    }
    return _tabItems[static_cast<size_t>(index)]->container;
}

// A linear search by address; null and headers of other controls give -1.
int TabControl::indexOfTabHeader(const TabHeader* header) const {
    for (size_t i = 0; i < _tabItems.size(); ++i) {
        if (_tabItems[i]->header == header) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// --- selection

int TabControl::getSelectedTabIndex() const {
    return _selectedItem != nullptr ? indexOfTabHeader(_selectedItem->header) : -1;
}

// An index outside the tabs clears the selection and is reported as -1. Selecting the current tab
// again is reported too.
void TabControl::setSelectTab(int index) {
    dispatchSelectedTabChanged(index, TabHeader::EventType::HEADER_SELECTED);
}

// Unlike the index form, this does nothing for the header already selected. A header that is not
// in this control has index -1 and so clears the selection.
void TabControl::setSelectTab(TabHeader* header) {
    if (_selectedItem == nullptr || header != _selectedItem->header) {
        dispatchSelectedTabChanged(indexOfTabHeader(header), TabHeader::EventType::HEADER_SELECTED);
    }
}

// Raises the header above its neighbours at -2, so that its enlarged edges are not covered. With
// the default zoom of 0.1 it is drawn at 1.1. Leaves _selectedItem to the caller, as deactivateTab
// does.
void TabControl::activateTab(TabEntry* item) {
    if (item == nullptr) {
        return;
    }
    reorderProtectedChild(item->header, -1);
    item->header->setScale(1.0f + _currentHeaderZoom);
    item->header->setSelected(true);
    item->container->setVisible(true);
}

void TabControl::deactivateTab(TabEntry* item) {
    if (item == nullptr) {
        return;
    }
    reorderProtectedChild(item->header, -2);
    item->header->setScale(1.0f);
    item->header->setSelected(false);
    item->container->setVisible(false);
}

// The single path for selecting and unselecting. A selected event first switches off the old tab,
// then activates the new one if the index is in range. An unselected event only counts for the
// current tab, but the listener is called in either case.
void TabControl::dispatchSelectedTabChanged(int tabIndex, TabHeader::EventType eventType) {
    const bool inRange = tabIndex >= 0 && static_cast<size_t>(tabIndex) < _tabItems.size();
    if (eventType == TabHeader::EventType::HEADER_SELECTED) {
        deactivateTab(_selectedItem);
        _selectedItem = nullptr;
        if (inRange) {
            _selectedItem = _tabItems[static_cast<size_t>(tabIndex)].get();
            activateTab(_selectedItem);
        }
    } else if (inRange && _tabItems[static_cast<size_t>(tabIndex)].get() == _selectedItem) {
        deactivateTab(_selectedItem);
        _selectedItem = nullptr;
    }
    if (_tabChangedCallback) {
        const ScopedRetain self(this);
        // The listener may replace itself or let go of the control while it runs; the copy keeps
        // the running function alive and the retain keeps the control.
        const ccTabControlCallback callback = _tabChangedCallback;
        callback(getSelectedTabIndex(), EventType::TAB_SELECTION_CHANGED);
    }
}

// --- geometry

Vec2 TabControl::dockAnchor() const {
    switch (_headerDockPlace) {
        case DockPlace::DOCK_TOP:
            return Vec2(0.5f, 0.0f);
        case DockPlace::DOCK_LEFT:
            return Vec2(1.0f, 0.5f);
        case DockPlace::DOCK_BOTTOM:
            return Vec2(0.5f, 1.0f);
        case DockPlace::DOCK_RIGHT:
            return Vec2(0.0f, 0.5f);
    }
    // Reached only by a value outside the enumeration, which is treated like the top.
    return Vec2(0.5f, 0.0f);
}

void TabControl::fitHeaderToTabSize(TabHeader* header) {
    header->setContentSize(Size(static_cast<float>(_headerWidth), static_cast<float>(_headerHeight)));
    // The images follow the header's size at the next draw.
    header->handleSizeChanged();
}

// Places headers from start on, each at the first position plus its index times the step. In a 200
// by 200 control with 50 by 20 headers, docking at the top puts them at (25, 180), (75, 180),
// (125, 180); docking at the left gives (50, 190), (50, 170) and so on downwards.
void TabControl::initTabHeadersPos(int start) {
    if (start < 0 || static_cast<size_t>(start) >= _tabItems.size()) {
        return;
    }
    const float W = _contentSize.width;
    const float H = _contentSize.height;
    const float w = static_cast<float>(_headerWidth);
    const float h = static_cast<float>(_headerHeight);
    Vec2 first(w * 0.5f, H - h);
    Vec2 step(0.0f, 0.0f);
    switch (_headerDockPlace) {
        case DockPlace::DOCK_TOP:
            first = Vec2(w * 0.5f, H - h);
            step = Vec2(w, 0.0f);
            break;
        case DockPlace::DOCK_LEFT:
            first = Vec2(w, H - h * 0.5f);
            step = Vec2(0.0f, -h);
            break;
        case DockPlace::DOCK_BOTTOM:
            first = Vec2(w * 0.5f, h);
            step = Vec2(w, 0.0f);
            break;
        case DockPlace::DOCK_RIGHT:
            first = Vec2(W - w, H - h * 0.5f);
            step = Vec2(0.0f, -h);
            break;
    }
    for (size_t i = static_cast<size_t>(start); i < _tabItems.size(); ++i) {
        _tabItems[i]->header->setPosition(first + step * static_cast<float>(i));
    }
}

// Gives the containers what the header strip leaves over. For 200 by 200 with 50 by 20 headers,
// the top dock yields 200 by 180 at (0, 0), the left dock 150 by 200 at (50, 0). The result is
// kept for tabs inserted later.
void TabControl::initContainers() {
    const float W = _contentSize.width;
    const float H = _contentSize.height;
    const float w = static_cast<float>(_headerWidth);
    const float h = static_cast<float>(_headerHeight);
    switch (_headerDockPlace) {
        case DockPlace::DOCK_TOP:
            _containerPosition = Vec2::ZERO;
            _containerSize = Size(W, H - h);
            break;
        case DockPlace::DOCK_LEFT:
            _containerPosition = Vec2(w, 0.0f);
            _containerSize = Size(W - w, H);
            break;
        case DockPlace::DOCK_BOTTOM:
            _containerPosition = Vec2(0.0f, h);
            _containerSize = Size(W, H - h);
            break;
        case DockPlace::DOCK_RIGHT:
            _containerPosition = Vec2::ZERO;
            _containerSize = Size(W - w, H);
            break;
    }
    for (const auto& item : _tabItems) {
        item->container->setPosition(_containerPosition);
        item->container->setContentSize(_containerSize);
    }
}

void TabControl::handleSizeChanged() {
    initTabHeadersPos(0);
    initContainers();
}

// --- header settings

void TabControl::setHeaderWidth(float headerWidth) {
    if (!acceptWholeValue(headerWidth, &_headerWidth, "TabControl::setHeaderWidth")) {
        return;
    }
    if (_headerDockPlace == DockPlace::DOCK_TOP || _headerDockPlace == DockPlace::DOCK_BOTTOM) {
        initTabHeadersPos(0);
    } else {
        initContainers();
    }
}

void TabControl::setHeaderHeight(float headerHeight) {
    if (!acceptWholeValue(headerHeight, &_headerHeight, "TabControl::setHeaderHeight")) {
        return;
    }
    if (_headerDockPlace == DockPlace::DOCK_LEFT || _headerDockPlace == DockPlace::DOCK_RIGHT) {
        initTabHeadersPos(0);
    } else {
        initContainers();
    }
}

void TabControl::setHeaderDockPlace(DockPlace dockPlace) {
    if (dockPlace == _headerDockPlace) {
        return;
    }
    _headerDockPlace = dockPlace;
    initTabHeadersPos(0);
    initContainers();
    // The new positions assume the new anchors, so headers already inserted have to receive them
    // as well.
    const Vec2 anchor = dockAnchor();
    for (const auto& item : _tabItems) {
        item->header->setAnchorPoint(anchor);
    }
}

void TabControl::setHeaderSelectedZoom(float zoom) {
    if (zoom == _currentHeaderZoom ||
        !acceptFiniteValue(zoom, &_currentHeaderZoom, "TabControl::setHeaderSelectedZoom")) {
        return;
    }
    // Only the selected header is rescaled; the others stay at 1 and meet the new zoom when they
    // are activated.
    if (_selectedItem != nullptr) {
        _selectedItem->header->setScale(1.0f + _currentHeaderZoom);
    }
}

void TabControl::ignoreHeadersTextureSize(bool ignore) {
    if (ignore == _ignoreHeaderTextureSize) {
        return;
    }
    _ignoreHeaderTextureSize = ignore;
    for (const auto& item : _tabItems) {
        // The header's flag means the reverse of the control's: it is on when the header follows
        // its own content.
        item->header->ignoreContentAdaptWithSize(!ignore);
        if (ignore) {
            fitHeaderToTabSize(item->header);
        }
    }
}

// --- cloning

Widget* TabControl::createCloneInstance() {
    return TabControl::create();
}

// Takes over settings only; the tabs and the selection stay with the model. A model of another
// type changes nothing.
void TabControl::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<TabControl*>(widget);
    if (model == nullptr) {
        return;
    }
    _headerHeight = model->_headerHeight;
    _headerWidth = model->_headerWidth;
    _headerDockPlace = model->_headerDockPlace;
    _currentHeaderZoom = model->_currentHeaderZoom;
    _tabChangedCallback = model->_tabChangedCallback;
}

}  // namespace ui
}  // namespace lark
