// A label menu item showing a system-font lark::Label.
//
// New items take the process-wide default font name and size ("Marker
// Felt", 32), which setFontName and setFontSize replace for the items
// initialised afterwards. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/menu/MenuItemLabel.h"

namespace lark {

class MenuItemFont : public MenuItemLabel {
public:
    // Autoreleased.
    static MenuItemFont* create(const std::string& value = "");
    static MenuItemFont* create(const std::string& value, const Callback& callback);

    // The defaults of items initialised from now on.
    static void setFontSize(int32_t size);
    static int32_t getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    MenuItemFont();

    // Always true.
    bool initWithString(const std::string& value, const Callback& callback);

    // This item's font; the item takes the label's new size.
    void setFontSizeObj(int32_t size);
    int32_t getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

    MenuItemFont(const MenuItemFont&) = delete;
    MenuItemFont& operator=(const MenuItemFont&) = delete;

protected:
    int32_t _fontSize;
    std::string _fontName;
};

}  // namespace lark
