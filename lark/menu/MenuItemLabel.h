// A menu item that shows a text node (any node; its text is reached through
// lark::LabelProtocol) and zooms while pressed.
//
// Pressing runs a ScaleTo to 1.2 x the base scale over 0.1 s, leaving runs
// one back to the base scale; both carry kZoomActionTag, so a press during
// the zoom-out starts from the current scale without taking it as the new
// base. Disabling tints the item with the disabled colour and keeps the
// colour it had for when it is enabled again. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/Color.h"
#include "lark/menu/MenuItem.h"

namespace lark {

class MenuItemLabel : public MenuItem {
public:
    // The tag of the zoom actions (0xC0C05002 as a signed action tag).
    static constexpr int32_t kZoomActionTag = static_cast<int32_t>(0xC0C05002u);

    // Autoreleased.
    static MenuItemLabel* create(Node* label, const Callback& callback);
    static MenuItemLabel* create(Node* label);

    MenuItemLabel();
    ~MenuItemLabel() override;

    // Only while enabled: the zoom stops and the base scale comes back
    // before the callback runs.
    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // Always true.
    bool initWithLabel(Node* label, const Callback& callback);

    // The label becomes a child anchored at (0, 0) and gives the item its
    // size; the old one is removed with cleanup. A label that already has a
    // parent is refused with a log line (the item keeps its label).
    void setLabel(Node* label);
    Node* getLabel() const { return _label; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }
    const Color3B& getDisabledColor() const { return _disabledColor; }

    // Through the label's LabelProtocol; the item then takes the label's
    // size. A label without one is logged and left alone ("" is read).
    void setString(const std::string& text);
    std::string getString() const;

    MenuItemLabel(const MenuItemLabel&) = delete;
    MenuItemLabel& operator=(const MenuItemLabel&) = delete;

protected:
    // A ScaleTo towards `scale` over the zoom time, tagged as a zoom.
    void runZoom(float scale);

    // Retained besides being a child, so a label removed behind the item's
    // back is never a dangling pointer.
    Node* _label;
    float _originalScale;
    Color3B _colorBackup;
    Color3B _disabledColor;
};

}  // namespace lark
