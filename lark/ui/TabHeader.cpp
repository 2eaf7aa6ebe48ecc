/*
 * Draws a title over the images of a check button and passes selection changes on to the tab
 * control. A tap enters through releaseUpEvent; the change comes back in notifySelectionChanged,
 * which looks up the header's index and calls the event that the control installed. Only
 * TabControl sets the tab view, and without one the header reports nothing. Title setters that can
 * change the label's extent end in refreshSize, so images and title are fitted again.
 */
#include "lark/ui/TabHeader.h"

#include "lark/base/ScopedRetain.h"
#include "lark/scene/Sprite.h"
#include "lark/text/Label.h"
#include "lark/ui/RendererFit.h"
#include "lark/ui/TabControl.h"
#include "lark/ui/WidgetValues.h"

namespace lark {
namespace ui {

TabHeader* TabHeader::create() {
    return createAutoreleased<TabHeader>();
}

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround,
                             const std::string& cross, TextureSource source) {
    return create(titleStr, backGround, "", cross, "", "", source);
}

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureSource source) {
    // The cross and the label are touched only after init has succeeded. The anchor at the bottom
    // centre suits a top dock; insertTab sets the one for the control's actual dock place.
    return createAutoreleasedBy<TabHeader>([&](TabHeader* header) {
        if (!header->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled,
                          source)) {
            return false;
        }
        header->getRendererFrontCross()->setVisible(false);
        header->_tabLabelRender->setString(titleStr);
        header->setAnchorPoint(Vec2(0.5f, 0.0f));
        return true;
    });
}

TabHeader::TabHeader()
    : _tabLabelRender(nullptr),
      _tabLabelFontSize(12.0f),
      _tabView(nullptr),
      _fontType(TitleFontKind::SYSTEM) {}

TabHeader::~TabHeader() = default;

// The base creates the images first; they are then moved to -2 so that the title at -1 is drawn
// over them. The label is null until this has run, which is why some getters check for it.
void TabHeader::createRenderers() {
    AbstractCheckButton::createRenderers();
    for (Image& image : _images) {
        reorderProtectedChild(image.renderer, -2);
    }
    _tabLabelRender = Label::create();
    addProtectedChild(_tabLabelRender, -1, -1);
}

// --- title

void TabHeader::refreshSize() {
    handleSizeChanged();
}

// The title is centred in the content size, after the base has handled the change.
void TabHeader::handleSizeChanged() {
    AbstractCheckButton::handleSizeChanged();
    _tabLabelRender->setPosition(renderer_fit::centreOf(_contentSize));
}

void TabHeader::setTitleText(const std::string& text) {
    if (text == getTitleText()) {
        return;
    }
    _tabLabelRender->setString(text);
    refreshSize();
}

std::string TabHeader::getTitleText() const {
    return _tabLabelRender != nullptr ? _tabLabelRender->getString() : std::string();
}

void TabHeader::setTitleColor(const Color4B& color) {
    _tabLabelRender->setTextColor(color);
}

const Color4B& TabHeader::getTitleColor() const {
    return _tabLabelRender != nullptr ? _tabLabelRender->getTextColor() : Color4B::WHITE;
}

// The size is stored even when the label needs no refit; setTitleFontName uses the stored value
// later.
void TabHeader::setTitleFontSize(float size) {
    if (!acceptFiniteValue(size, &_tabLabelFontSize, "TabHeader::setTitleFontSize")) {
        return;
    }
    if (title_font::applySize(_tabLabelRender, _fontType, size)) {
        refreshSize();
    }
}

void TabHeader::setTitleFontName(const std::string& fontName) {
    // The kind returned is kept, because applySize and nameOf need it to address the label's font
    // in the right way.
    _fontType = title_font::applyName(_tabLabelRender, fontName, _tabLabelFontSize, _fontType);
    refreshSize();
}

std::string TabHeader::getTitleFontName() const {
    return title_font::nameOf(_tabLabelRender, _fontType);
}

// --- selection

int TabHeader::getIndexInTabControl() const {
    return _tabView != nullptr ? _tabView->indexOfTabHeader(this) : -1;
}

void TabHeader::releaseUpEvent() {
    releaseToSelect();
}

void TabHeader::notifySelectionChanged(bool selected) {
    if (_tabView == nullptr) {
        return;
    }
    // The control's listener may remove this tab, and with it the last reference to the header,
    // before the second callback is reached.
    const ScopedRetain self(this);
    const EventType type = selected ? EventType::HEADER_SELECTED : EventType::HEADER_UNSELECTED;
    // Read before any callback runs, since a callback can shift or remove the tab.
    const int index = getIndexInTabControl();
    if (_tabSelectedEvent && index != -1) {
        // A copy: the control may clear the event while it runs.
        const ccTabHeaderSelectEvent event = _tabSelectedEvent;
        event(index, type);
    }
    // Runs after the control has dealt with the change, so it sees the new selection. It receives
    // 0 for selected and 1 for unselected.
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(type));
    }
}

// --- cloning

Widget* TabHeader::createCloneInstance() {
    return TabHeader::create();
}

void TabHeader::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<TabHeader*>(widget);
    if (model == nullptr) {
        return;
    }
    AbstractCheckButton::copyWidgetProperties(model);
    _fontType = model->_fontType;
    _tabLabelFontSize = model->_tabLabelFontSize;
    // The copy stays silent in a fresh clone, which has no tab view; insertTab puts its own event
    // in place.
    _tabSelectedEvent = model->_tabSelectedEvent;
}

}  // namespace ui
}  // namespace lark
