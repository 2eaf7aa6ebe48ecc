/*
 * Draws text from an image of fixed-size character cells through a single label, and keeps the
 * widget's size and the label's scale in step. A new text or map goes to the label first;
 * refitToLabel then takes over the label's size and marks the stretch as due, and adaptRenderers
 * carries it out later. The label pointer is used without a null check, so createRenderers must
 * have run before the setters and the getters that read the label. The map settings are also
 * stored here, so that a clone can replay them.
 */
#include "lark/ui/TextAtlas.h"

#include "lark/text/Label.h"
#include "lark/ui/RendererFit.h"
#include "lark/ui/WidgetImage.h"

namespace lark {
namespace ui {

TextAtlas* TextAtlas::create() {
    return createAutoreleased<TextAtlas>();
}

TextAtlas* TextAtlas::create(const std::string& text, const std::string& charMapFile, int32_t itemWidth,
                             int32_t itemHeight, const std::string& startCharMap) {
    TextAtlas* widget = create();
    if (widget != nullptr) {
        widget->setProperty(text, charMapFile, itemWidth, itemHeight, startCharMap);
    }
    return widget;
}

Ref* TextAtlas::createInstance() {
    return TextAtlas::create();
}

TextAtlas::TextAtlas()
    : _labelAtlasRenderer(nullptr), _itemWidth(0), _itemHeight(0), _labelAtlasRendererAdaptDirty(true) {}

TextAtlas::~TextAtlas() = default;

std::string TextAtlas::getDescription() const {
    return "TextAtlas";
}

void TextAtlas::createRenderers() {
    _labelAtlasRenderer = Label::create();
    _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_labelAtlasRenderer, -1, -1);
}

void TextAtlas::refitToLabel() {
    fitContentSizeToRenderer(*_labelAtlasRenderer);
    _labelAtlasRendererAdaptDirty = true;
}

// Has no equality check, unlike setString: a new image or cell size changes the label's
// measurements even when the text stays the same, so the refit must always follow.
void TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int32_t itemWidth,
                            int32_t itemHeight, const std::string& startCharMap) {
    _stringValue = text;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    // The whole string is kept for clones, but the label gets just the code of its first byte: "0"
    // gives start code 48, and so does "012".
    _startCharMap = startCharMap;
    // Unsigned: a start character above 127 read as a signed byte would
    // start the map at a negative code.
    const int startCode = startCharMap.empty() ? 0 : static_cast<unsigned char>(startCharMap[0]);
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, startCode);
    _labelAtlasRenderer->setString(text);
    refitToLabel();
}

void TextAtlas::setString(const std::string& text) {
    // Equal text also skips the refit, so the content size stays as it is.
    if (text == _labelAtlasRenderer->getString()) {
        return;
    }
    _stringValue = text;
    _labelAtlasRenderer->setString(text);
    refitToLabel();
}

const std::string& TextAtlas::getString() const {
    return _labelAtlasRenderer->getString();
}

int32_t TextAtlas::getStringLength() {
    return _labelAtlasRenderer->getStringLength();
}

ResourceInfo TextAtlas::getRenderFile() const {
    return widget_image::fileRef(TextureSource::FILE, _charMapFileName);
}

Node* TextAtlas::getVirtualRenderer() {
    return _labelAtlasRenderer;
}

Size TextAtlas::getVirtualRendererSize() const {
    return _labelAtlasRenderer->getContentSize();
}

void TextAtlas::handleSizeChanged() {
    Widget::handleSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers() {
    // The flag merges several changes into one stretch, for example a setString and a resize that
    // both come before this call.
    if (_labelAtlasRendererAdaptDirty) {
        renderer_fit::stretchOver(_labelAtlasRenderer, _contentSize, _ignoreSize);
        _labelAtlasRendererAdaptDirty = false;
    }
}

Widget* TextAtlas::createCloneInstance() {
    return TextAtlas::create();
}

void TextAtlas::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<TextAtlas*>(widget);
    // Null or a widget of another type fails the cast and leaves this widget unchanged.
    if (model == nullptr) {
        return;
    }
    setProperty(model->_stringValue, model->_charMapFileName, model->_itemWidth, model->_itemHeight,
                model->_startCharMap);
}

}  // namespace ui
}  // namespace lark
