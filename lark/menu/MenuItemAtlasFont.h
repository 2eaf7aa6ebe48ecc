// A label menu item showing a character-map label (lark::LabelAtlas).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/menu/MenuItemLabel.h"

namespace lark {

class MenuItemAtlasFont : public MenuItemLabel {
public:
    // Autoreleased.
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile,
                                     int32_t itemWidth, int32_t itemHeight, int32_t startCharMap);
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile,
                                     int32_t itemWidth, int32_t itemHeight, int32_t startCharMap,
                                     const Callback& callback);

    MenuItemAtlasFont() = default;

    // Always true: a character map that cannot be loaded leaves an empty
    // label (the label logs why), so the item stays usable.
    bool initWithString(const std::string& value, const std::string& charMapFile, int32_t itemWidth,
                        int32_t itemHeight, int32_t startCharMap, const Callback& callback);

    MenuItemAtlasFont(const MenuItemAtlasFont&) = delete;
    MenuItemAtlasFont& operator=(const MenuItemAtlasFont&) = delete;
};

}  // namespace lark
