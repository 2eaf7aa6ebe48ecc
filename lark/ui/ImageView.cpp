/*
 * Shows one image through a nine-slice renderer and delays fitting it to the widget. Loading or
 * cloning puts an image on the renderer, then setupTexture measures it and refreshes colours and
 * content size. That measured size also limits the cap insets. Changes of image, size or slicing
 * just set a dirty flag, which adaptRenderers consumes.
 */
#include "lark/ui/ImageView.h"

#include "lark/ui/Helper.h"
#include "lark/ui/NineSliceSizing.h"
#include "lark/ui/RendererFit.h"
#include "lark/ui/Scale9Sprite.h"
#include "lark/ui/WidgetImage.h"

namespace lark {
namespace ui {

ImageView* ImageView::create() {
    return createAutoreleased<ImageView>();
}

ImageView* ImageView::create(const std::string& file, TextureSource source) {
    return createAutoreleasedBy<ImageView>([&](ImageView* view) { return view->init(file, source); });
}

Ref* ImageView::createInstance() {
    return ImageView::create();
}

ImageView::ImageView()
    : _scale9Enabled(false),
      _prevIgnoreSize(true),
      _capInsets(Rect::ZERO),
      _imageRenderer(nullptr),
      _imageSource(TextureSource::FILE),
      _imageTextureSize(Size::ZERO),
      _imageRendererAdaptDirty(true) {}

ImageView::~ImageView() = default;

bool ImageView::init() {
    if (!Widget::init()) {
        return false;
    }
    _imageSource = TextureSource::FILE;
    return true;
}

bool ImageView::init(const std::string& file, TextureSource source) {
    if (!Widget::init()) {
        return false;
    }
    // Loading uses _imageRenderer, which stays null until createRenderers has run, so it has to
    // follow the base init.
    loadTexture(file, source);
    return true;
}

std::string ImageView::getDescription() const {
    return "ImageView";
}

void ImageView::createRenderers() {
    _imageRenderer = Scale9Sprite::create();
    // Matches the initial _scale9Enabled of false; setScale9Enabled changes both together.
    _imageRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_imageRenderer, -1, -1);
}

void ImageView::setGLProgram(GLProgram* program) {
    Widget::setGLProgram(program);
    _imageRenderer->setGLProgram(program);
}

void ImageView::setGLProgramState(GLProgramState* programState) {
    Widget::setGLProgramState(programState);
    _imageRenderer->setGLProgramState(programState);
}

void ImageView::loadTexture(const std::string& file, TextureSource source) {
    if (file.empty()) {
        return;
    }
    _textureFile = file;
    _imageSource = source;
    widget_image::showOnScale9(_imageRenderer, file, source, _capInsets, "ImageView::loadTexture");
    // A widget that keeps its own size but was given none would show nothing, so it takes the
    // image's: a 64 by 32 image makes the custom size 64 by 32. A custom size already set is kept.
    // This comes before setupTexture, which fits the content size.
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) {
        _customSize = _imageRenderer->getContentSize();
    }
    setupTexture();
}

void ImageView::setupTexture() {
    _imageTextureSize = _imageRenderer->getContentSize();
    refreshRendererColors();
    fitContentSizeToTexture(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect) {
    if (!_scale9Enabled) {
        _imageRenderer->setTextureRect(rect);
    }
}

void ImageView::setScale9Enabled(bool enabled) {
    if (enabled == _scale9Enabled) {
        // An unchanged value stops here, so follow runs once per real switch and the saved
        // _prevIgnoreSize is not handled twice.
        return;
    }
    _scale9Enabled = enabled;
    _imageRenderer->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                             : Scale9Sprite::RenderingType::SIMPLE);
    nine_slice_sizing::follow(this, _scale9Enabled, &_prevIgnoreSize);
    // Insets set while slicing was off were stored but not passed to the renderer. Calling the
    // setter again, after the flag has changed, delivers them.
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    if (nine_slice_sizing::accepts(_scale9Enabled, ignore, &_prevIgnoreSize)) {
        Widget::ignoreContentAdaptWithSize(ignore);
    }
}

void ImageView::setCapInsets(const Rect& capInsets) {
    // Needs an image first: while _imageTextureSize is zero, insets of 20 by 20 collapse to an
    // empty rect, and that is what is stored.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _imageTextureSize);
    if (_scale9Enabled) {
        _imageRenderer->setCapInsets(_capInsets);
    }
}

ResourceInfo ImageView::getRenderFile() const {
    return widget_image::fileRef(_imageSource, _textureFile);
}

Node* ImageView::getVirtualRenderer() {
    return _imageRenderer;
}

void ImageView::handleSizeChanged() {
    Widget::handleSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers() {
    // Several changes between two calls cost one fit. Code that alters the image or the content
    // size must set the flag again, or the renderer keeps its old size and position.
    if (_imageRendererAdaptDirty) {
        _imageRenderer->setPreferredSize(_contentSize);
        _imageRenderer->setPosition(renderer_fit::centreOf(_contentSize));
        _imageRendererAdaptDirty = false;
    }
}

Widget* ImageView::createCloneInstance() {
    return ImageView::create();
}

void ImageView::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<ImageView*>(widget);
    if (model == nullptr) {
        return;
    }
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    // The qualified name calls Sprite's version directly, bypassing virtual dispatch. The model's
    // frame is reused, so no file is loaded for the clone.
    _imageRenderer->Sprite::initWithSpriteFrame(model->_imageRenderer->getSpriteFrame());
    setupTexture();
    // Comes after setupTexture because clamping needs the clone's image size; against the zero
    // size of a fresh clone the insets would be lost.
    setCapInsets(model->_capInsets);
}

}  // namespace ui
}  // namespace lark
