/*
 * Makes label items whose text is a system-font Label. The process-wide defaults are copied into
 * each item by initWithString, so a later change to them leaves existing items alone. The per-item
 * setters update that copy and the live label, then the item's size.
 */
#include "lark/menu/MenuItemFont.h"

#include "lark/text/Label.h"

namespace lark {

namespace {

// The process-wide defaults of new font items.
struct FontDefaults {
    int32_t size = 32;
    std::string name = "Marker Felt";
};

FontDefaults& fontDefaults() {
    // Constructed at the first call, so the defaults can be used from static initialisers of other
    // files.
    static FontDefaults defaults;
    return defaults;
}

}  // namespace

MenuItemFont* MenuItemFont::create(const std::string& value) {
    return create(value, Callback());
}

MenuItemFont* MenuItemFont::create(const std::string& value, const Callback& callback) {
    return createAutoreleased<MenuItemFont>(&MenuItemFont::initWithString, value, callback);
}

void MenuItemFont::setFontSize(int32_t size) {
    fontDefaults().size = size;
}

int32_t MenuItemFont::getFontSize() {
    return fontDefaults().size;
}

void MenuItemFont::setFontName(const std::string& name) {
    fontDefaults().name = name;
}

const std::string& MenuItemFont::getFontName() {
    return fontDefaults().name;
}

MenuItemFont::MenuItemFont() : _fontSize(0) {}

bool MenuItemFont::initWithString(const std::string& value, const Callback& callback) {
    _fontName = fontDefaults().name;
    _fontSize = fontDefaults().size;
    Label* label = Label::createWithSystemFont(value, _fontName, static_cast<float>(_fontSize));
    return initWithLabel(label, callback);
}

void MenuItemFont::setFontSizeObj(int32_t size) {
    _fontSize = size;
    // setLabel accepts any node, so the label may be null or of another type; then only the stored
    // size changes.
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontSize(static_cast<float>(size));
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name) {
    _fontName = name;
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontName(name);
        // The item holds its own copy of the label's size, so it has to be taken again after the
        // font changes.
        setContentSize(label->getContentSize());
    }
}

}  // namespace lark
