/*
 * Puts a bitmap font and a text on one label and lets the widget's size follow. Font and text are
 * set separately, and each change ends in refitToLabel, which fits the content size and leaves the
 * stretch to adaptRenderers. Both values are also stored in the widget, which is where a clone
 * reads them. resetRender can replace the label during the widget's life, so a pointer taken from
 * getLabelRenderer must be fetched again afterwards.
 */
#include "lark/ui/TextBMFont.h"

#include "lark/text/Label.h"
#include "lark/ui/RendererFit.h"
#include "lark/ui/WidgetImage.h"

namespace lark {
namespace ui {

TextBMFont* TextBMFont::create() {
    return createAutoreleased<TextBMFont>();
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fontFile) {
    TextBMFont* widget = create();
    if (widget != nullptr) {
        // Each call refits, so after the second one the content size reflects both the font and
        // the text.
        widget->setFntFile(fontFile);
        widget->setString(text);
    }
    return widget;
}

Ref* TextBMFont::createInstance() {
    return TextBMFont::create();
}

TextBMFont::TextBMFont() : _labelBMFontRenderer(nullptr), _labelBMFontRendererAdaptDirty(true) {}

TextBMFont::~TextBMFont() = default;

std::string TextBMFont::getDescription() const {
    return "TextBMFont";
}

void TextBMFont::createRenderers() {
    _labelBMFontRenderer = Label::create();
    addProtectedChild(_labelBMFontRenderer, -1, -1);
}

void TextBMFont::refitToLabel() {
    fitContentSizeToRenderer(*_labelBMFontRenderer);
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setFntFile(const std::string& fileName) {
    if (fileName.empty()) {
        return;
    }
    // The name is stored whatever comes of the load, so getRenderFile and clones report the name
    // that was asked for.
    _fntFileName = fileName;
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO, 0.0f);
    refitToLabel();
}

void TextBMFont::setString(const std::string& text) {
    // The test reads the label, not _stringValue. After resetRender the label is empty while
    // _stringValue may still be "12", so setString("12") passes the test and fills the new label.
    if (text == _labelBMFontRenderer->getString()) {
        return;
    }
    _stringValue = text;
    _labelBMFontRenderer->setString(text);
    refitToLabel();
}

int32_t TextBMFont::getStringLength() {
    return _labelBMFontRenderer->getStringLength();
}

void TextBMFont::resetRender() {
    // The old label has to go first: createRenderers overwrites the pointer, and the old child
    // could then no longer be named for removal.
    removeProtectedChild(_labelBMFontRenderer, true);
    createRenderers();
}

ResourceInfo TextBMFont::getRenderFile() const {
    return widget_image::fileRef(TextureSource::FILE, _fntFileName);
}

Node* TextBMFont::getVirtualRenderer() {
    return _labelBMFontRenderer;
}

Size TextBMFont::getVirtualRendererSize() const {
    return _labelBMFontRenderer->getContentSize();
}

void TextBMFont::handleSizeChanged() {
    Widget::handleSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers() {
    if (_labelBMFontRendererAdaptDirty) {
        renderer_fit::stretchOver(_labelBMFontRenderer, _contentSize, _ignoreSize);
        _labelBMFontRendererAdaptDirty = false;
    }
}

Widget* TextBMFont::createCloneInstance() {
    return TextBMFont::create();
}

void TextBMFont::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<TextBMFont*>(widget);
    if (model == nullptr) {
        return;
    }
    // A model without a font passes an empty name, which setFntFile ignores, so the clone keeps
    // its fresh label.
    setFntFile(model->_fntFileName);
    setString(model->_stringValue);
}

}  // namespace ui
}  // namespace lark
