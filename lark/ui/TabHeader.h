// The header of a tab: a two-state image button (the check-button base)
// with a title label; tapping an unselected header selects its tab in the
// tab control it was inserted in. Not created by name. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lark/base/math/Color.h"
#include "lark/ui/AbstractCheckButton.h"
#include "lark/ui/TitleFont.h"

namespace lark {

class Label;

namespace ui {

class TabControl;

class TabHeader : public AbstractCheckButton {
public:
    enum class EventType : int32_t {
        HEADER_SELECTED = 0,
        HEADER_UNSELECTED = 1,
    };
    using ccTabHeaderSelectEvent = std::function<void(int tabIndex, EventType type)>;

    // Autoreleased; null when initialisation fails.
    static TabHeader* create();
    static TabHeader* create(const std::string& titleStr, const std::string& backGround,
                             const std::string& cross, TextureSource source = TextureSource::FILE);
    static TabHeader* create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureSource source = TextureSource::FILE);

    TabHeader();
    ~TabHeader() override;

    void handleSizeChanged() override;

    // Setting the current text does nothing.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color4B& color);
    // White without a label.
    const Color4B& getTitleColor() const;
    // A size that is not finite is refused with a log line.
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return _tabLabelFontSize; }
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    Label* getTitleRenderer() const { return _tabLabelRender; }
    // The header's index in its control, -1 without one.
    int getIndexInTabControl() const;

protected:
    void createRenderers() override;
    // The widget's release, then, when not selected, selected and reported.
    void releaseUpEvent() override;
    void notifySelectionChanged(bool selected) override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

private:
    friend class TabControl;

    // The content size set again, so the images and the title follow.
    void refreshSize();

    Label* _tabLabelRender;
    float _tabLabelFontSize;
    TabControl* _tabView;
    ccTabHeaderSelectEvent _tabSelectedEvent;
    TitleFontKind _fontType;
};

}  // namespace ui
}  // namespace lark
