/*
 * Builds a LabelAtlas from a text and a character map and hands it to MenuItemLabel, which
 * supplies the sizing, zoom and colour behaviour. Both create overloads end in initWithString, the
 * shorter one with an empty callback.
 */
#include "lark/menu/MenuItemAtlasFont.h"

#include "lark/text/LabelAtlas.h"

namespace lark {

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int32_t itemWidth, int32_t itemHeight, int32_t startCharMap) {
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, Callback());
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int32_t itemWidth, int32_t itemHeight, int32_t startCharMap,
                                             const Callback& callback) {
    return createAutoreleased<MenuItemAtlasFont>(&MenuItemAtlasFont::initWithString, value, charMapFile,
                                                 itemWidth, itemHeight, startCharMap, callback);
}

bool MenuItemAtlasFont::initWithString(const std::string& value, const std::string& charMapFile,
                                       int32_t itemWidth, int32_t itemHeight, int32_t startCharMap,
                                       const Callback& callback) {
    LabelAtlas* label = LabelAtlas::create();
    if (label != nullptr) {
        // The label must have its text before initWithLabel runs, because setLabel copies the
        // label's content size at that moment.
        label->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap);
    }
    // A null label is passed on as well; setLabel then returns early and the new item simply has
    // no label.
    return initWithLabel(label, callback);
}

}  // namespace lark
