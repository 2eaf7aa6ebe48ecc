// lark::ui::Button: the images, nine-slice, the looks of the states, the
// size and cloning.
#include "lark/ui/Button.h"

#include <cmath>

#include "lark/actions/ScaleActions.h"
#include "lark/base/Log.h"
#include "lark/text/Label.h"
#include "lark/ui/Helper.h"
#include "lark/ui/NineSliceSizing.h"
#include "lark/ui/RendererFit.h"
#include "lark/ui/Scale9Sprite.h"
#include "lark/ui/WidgetImage.h"
#include "lark/ui/WidgetValues.h"

namespace lark {
namespace ui {

Button* Button::create() {
    return createAutoreleased<Button>();
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureSource source) {
    return createAutoreleasedBy<Button>(
        [&](Button* button) { return button->init(normalImage, selectedImage, disableImage, source); });
}

Ref* Button::createInstance() {
    return Button::create();
}

Button::Button()
    : _titleRenderer(nullptr),
      _zoomScale(0.1f),
      _prevIgnoreSize(true),
      _scale9Enabled(false),
      _pressedActionEnabled(false),
      _fontSize(10),
      _fontKind(TitleFontKind::SYSTEM) {
    setTouchEnabled(true);
}

Button::~Button() {
    // Gives back the button's own reference, taken in titleLabel() or setTitleLabel().
    if (_titleRenderer != nullptr) {
        _titleRenderer->release();
    }
}

bool Button::init() {
    return Widget::init();
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage,
                  const std::string& disableImage, TextureSource source) {
    // Calls the widget's init directly, so an init() override in a subclass does not run on this
    // path. It has to come before loadTextures, which draws into the state renderers without
    // checking them for null.
    if (!Widget::init()) {
        return false;
    }
    loadTextures(normalImage, selectedImage, disableImage, source);
    return true;
}

std::string Button::getDescription() const {
    return "Button";
}

void Button::createRenderers() {
    // SIMPLE matches the constructor's _scale9Enabled of false; setScale9Enabled returns early
    // when the flag is unchanged, so the two must start in agreement. The images are added at -2
    // and the title at -1, which keeps the title above them.
    for (StateImage* state : {&_normal, &_pressed, &_disabled}) {
        state->renderer = Scale9Sprite::create();
        state->renderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
        addProtectedChild(state->renderer, -2, -1);
    }
}

// --- images

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureSource source) {
    loadTextureNormal(normal, source);
    loadTexturePressed(selected, source);
    loadTextureDisabled(disabled, source);
}

void Button::loadState(StateImage* state, const std::string& name, TextureSource source, const char* caller) {
    state->file = name;
    state->source = source;
    widget_image::showOnScale9(state->renderer, name, source, state->capInsets, caller);
    const bool loaded = !name.empty();
    // A button that has its own size but was never given one takes the first normal image's: with
    // _customSize at zero, a 100x40 image makes it 100x40. A size already set is left alone.
    if (state == &_normal && !_ignoreSize && _customSize.equals(Size::ZERO)) {
        _customSize = state->renderer->getContentSize();
    }
    // Read now, while the sprite still has the size the load gave it. Later adaptRenderers sets
    // the button's content size on the same sprite, so the image's own size could no longer be
    // read from there.
    state->textureSize = state->renderer->getContentSize();
    afterStateLoaded(state, loaded);
}

void Button::afterStateLoaded(StateImage* state, bool loaded) {
    // A new image starts white; an empty renderer has nothing to colour.
    if (loaded) {
        refreshRendererColors();
    }
    // Only the normal image drives the button's size. With unified sizing the title counts too,
    // and with nine-slice on as well the size is not touched here, since refreshContentSize then
    // uses _customSize.
    if (state == &_normal) {
        if (!_unifySize) {
            fitContentSizeToTexture(_normal.textureSize);
        } else if (!_scale9Enabled) {
            fitContentSizeToTexture(getNormalStateSize());
        }
    }
    state->loaded = loaded;
    // Nothing is resized at this point. The flag makes the next adaptRenderers give the new image
    // the button's size and centre.
    state->adaptDirty = true;
}

void Button::loadTextureNormal(const std::string& name, TextureSource source) {
    loadState(&_normal, name, source, "Button::loadTextureNormal");
}

void Button::loadTexturePressed(const std::string& name, TextureSource source) {
    loadState(&_pressed, name, source, "Button::loadTexturePressed");
}

void Button::loadTextureDisabled(const std::string& name, TextureSource source) {
    loadState(&_disabled, name, source, "Button::loadTextureDisabled");
}

// The cap insets are kept, so a later load hands them to the new image. The button's content size
// is not recomputed either: after the normal image is reset, the button stays as large as it was.
void Button::resetState(StateImage* state) {
    state->file.clear();
    state->source = TextureSource::FILE;
    state->textureSize = Size::ZERO;
    state->loaded = false;
    state->adaptDirty = false;
    state->renderer->resetRender();
}

void Button::resetNormalRender() {
    resetState(&_normal);
}

void Button::resetPressedRender() {
    resetState(&_pressed);
}

void Button::resetDisabledRender() {
    resetState(&_disabled);
}

ResourceInfo Button::getNormalFile() const {
    return widget_image::fileRef(_normal.source, _normal.file);
}

ResourceInfo Button::getPressedFile() const {
    return widget_image::fileRef(_pressed.source, _pressed.file);
}

ResourceInfo Button::getDisabledFile() const {
    return widget_image::fileRef(_disabled.source, _disabled.file);
}

// --- nine-slice

void Button::setStateCapInsets(StateImage* state, const Rect& capInsets) {
    // Clamped to the size of the image held at this moment, so load the image first and set its
    // insets after. The clamped value is stored even while nine-slice is off; setScale9Enabled
    // sends it to the sprite later.
    state->capInsets = Helper::restrictCapInsetRect(capInsets, state->textureSize);
    if (_scale9Enabled) {
        state->renderer->setCapInsets(state->capInsets);
    }
}

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    setStateCapInsets(&_normal, capInsets);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    setStateCapInsets(&_pressed, capInsets);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    setStateCapInsets(&_disabled, capInsets);
}

void Button::setScale9Enabled(bool enabled) {
    if (enabled == _scale9Enabled) {
        return;
    }
    _scale9Enabled = enabled;
    const auto type = enabled ? Scale9Sprite::RenderingType::SLICE : Scale9Sprite::RenderingType::SIMPLE;
    for (StateImage* state : {&_normal, &_pressed, &_disabled}) {
        state->renderer->setRenderingType(type);
    }
    nine_slice_sizing::follow(this, _scale9Enabled, &_prevIgnoreSize);
    // Passing each state's stored insets through its setter looks redundant but is what brings
    // them to the sprites: setStateCapInsets forwards them only while nine-slice is on, so insets
    // set earlier have not been drawn yet.
    setCapInsetsNormalRenderer(_normal.capInsets);
    setCapInsetsPressedRenderer(_pressed.capInsets);
    setCapInsetsDisabledRenderer(_disabled.capInsets);
    _brightStyle = BrightStyle::NONE;
    setBright(_bright);
    for (StateImage* state : {&_normal, &_pressed, &_disabled}) {
        state->adaptDirty = true;
    }
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    // Under unified sizing the argument is dropped: the ignore flag keeps its value and only the
    // size is worked out again.
    if (_unifySize) {
        refreshContentSize();
        return;
    }
    if (nine_slice_sizing::accepts(_scale9Enabled, ignore, &_prevIgnoreSize)) {
        Widget::ignoreContentAdaptWithSize(ignore);
    }
}

// --- press effect

void Button::setZoomScale(float scale) {
    acceptFiniteValue(scale, &_zoomScale, "Button::setZoomScale");
}

// --- looks

void Button::zoomTitle(float scale, bool animated) {
    if (_titleRenderer == nullptr) {
        return;
    }
    // A zoom still under way would go on writing the scale in later frames and undo the one set
    // here.
    _titleRenderer->stopAllActions();
    if (animated) {
        _titleRenderer->runAction(ScaleTo::create(kZoomActionTime, scale, scale));
    } else {
        _titleRenderer->setScaleX(scale);
        _titleRenderer->setScaleY(scale);
    }
}

void Button::showNormalState() {
    _normal.renderer->setVisible(true);
    _pressed.renderer->setVisible(false);
    _disabled.renderer->setVisible(false);
    _normal.renderer->setState(Scale9Sprite::State::NORMAL);
    // With a pressed image, scales are put back only when the pressed action is on, as only then
    // does showPressedState change them. The title returns over kZoomActionTime under unified
    // sizing and at once otherwise.
    if (_pressed.loaded) {
        if (_pressedActionEnabled) {
            _normal.renderer->stopAllActions();
            _pressed.renderer->stopAllActions();
            _normal.renderer->setScale(1.0f);
            _pressed.renderer->setScale(1.0f);
            zoomTitle(1.0f, _unifySize);
        }
        return;
    }
    // Without a pressed image, showPressedState enlarges the normal image whether or not the
    // pressed action is on, so this undoes it in both cases.
    _normal.renderer->stopAllActions();
    _normal.renderer->setScale(1.0f);
    zoomTitle(1.0f, false);
}

void Button::showPressedState() {
    _normal.renderer->setState(Scale9Sprite::State::NORMAL);
    // The zoom scale is an addition to full size: the default 0.1 gives 1.1, so a 100 wide image
    // is drawn 110 wide, and -0.1 would shrink it to 90.
    const float pressedScale = 1.0f + _zoomScale;
    if (_pressed.loaded) {
        _normal.renderer->setVisible(false);
        _pressed.renderer->setVisible(true);
        _disabled.renderer->setVisible(false);
        if (_pressedActionEnabled) {
            _normal.renderer->stopAllActions();
            _pressed.renderer->stopAllActions();
            _pressed.renderer->runAction(ScaleTo::create(kZoomActionTime, pressedScale, pressedScale));
            // The normal image is hidden now, so it takes the scale without an action.
            // showNormalState sets it back to 1 before the button rests again.
            _normal.renderer->setScale(pressedScale, pressedScale);
            zoomTitle(pressedScale, true);
        }
        return;
    }
    _normal.renderer->setVisible(true);
    _pressed.renderer->setVisible(true);
    _disabled.renderer->setVisible(false);
    _normal.renderer->stopAllActions();
    _normal.renderer->setScale(pressedScale, pressedScale);
    zoomTitle(pressedScale, false);
}

void Button::showDisabledState() {
    if (_disabled.loaded) {
        _normal.renderer->setVisible(false);
        _disabled.renderer->setVisible(true);
    } else if (_normal.loaded) {
        // The gray stays on the sprite until showNormalState or showPressedState sets the NORMAL
        // state again; both do so on every call.
        _normal.renderer->setState(Scale9Sprite::State::GRAY);
    }
    _pressed.renderer->setVisible(false);
    _normal.renderer->setScale(1.0f);
    _pressed.renderer->setScale(1.0f);
}

// --- size

Size Button::getNormalStateSize() const {
    // Uses the sprite's present content size, not textureSize, and counts a sprite not yet created
    // as zero. Each axis is taken separately: an 80x30 image with a 100x20 title gives 100x30.
    Size size = _normal.renderer != nullptr ? _normal.renderer->getContentSize() : Size::ZERO;
    if (_titleRenderer != nullptr) {
        const Size& title = _titleRenderer->getContentSize();
        size.width = std::max(size.width, title.width);
        size.height = std::max(size.height, title.height);
    }
    return size;
}

Size Button::getVirtualRendererSize() const {
    if (_unifySize) {
        return getNormalStateSize();
    }
    // A button with text but no normal image is as large as its text. Once an image is loaded it
    // alone decides, even if the title is larger: an 80x30 image under a 100x20 title gives 80x30,
    // unless sizing is unified.
    if (_titleRenderer != nullptr && !_normal.loaded && !_titleRenderer->getString().empty()) {
        return _titleRenderer->getContentSize();
    }
    return _normal.textureSize;
}

Node* Button::getVirtualRenderer() {
    if (!_bright) {
        return _disabled.renderer;
    }
    switch (_brightStyle) {
        case BrightStyle::NORMAL:
            return _normal.renderer;
        case BrightStyle::HIGHLIGHT:
            return _pressed.renderer;
        default:
            // The style is NONE for a while inside setScale9Enabled, for example, so callers must
            // be ready for null.
            return nullptr;
    }
}

void Button::refreshContentSize() {
    if (_unifySize) {
        // Goes past the widget's own setContentSize, which is why handleSizeChanged is called by
        // hand below: without it the title would stay off centre and the images would keep their
        // old size.
        ProtectedNode::setContentSize(_scale9Enabled ? _customSize : getNormalStateSize());
        handleSizeChanged();
        return;
    }
    if (_ignoreSize) {
        setContentSize(getVirtualRendererSize());
    }
}

void Button::handleSizeChanged() {
    Widget::handleSizeChanged();
    centreTitle();
    // The images are only marked here and resized in adaptRenderers, so several size changes in a
    // row cost one fitting. The title is centred at once.
    for (StateImage* state : {&_normal, &_pressed, &_disabled}) {
        state->adaptDirty = true;
    }
}

void Button::centreTitle() {
    if (_titleRenderer != nullptr) {
        _titleRenderer->setPosition(renderer_fit::centreOf(_contentSize));
    }
}

void Button::adaptRenderers() {
    for (StateImage* state : {&_normal, &_pressed, &_disabled}) {
        // Each state has its own flag, so loading one image refits that sprite alone, while a size
        // change refits all three.
        if (state->adaptDirty) {
            state->renderer->setPreferredSize(_contentSize);
            state->renderer->setPosition(renderer_fit::centreOf(_contentSize));
            state->adaptDirty = false;
        }
    }
}

// --- cloning

Widget* Button::createCloneInstance() {
    return Button::create();
}

void Button::copyState(StateImage* state, const StateImage& model) {
    model.renderer->copyTo(state->renderer);
    state->file = model.file;
    state->textureSize = model.textureSize;
    state->source = model.source;
    state->loaded = model.loaded;
    // The loader's last steps; the texture size stays the model's (the copy
    // is drawn at the model's size, not the image's). The copy's colours
    // are the model's image's, whatever its name.
    refreshRendererColors();
    afterStateLoaded(state, !state->file.empty());
}

void Button::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<Button*>(widget);
    if (model == nullptr) {
        return;
    }
    // Set before setScale9Enabled, which passes this field on to the nine-slice sizing; that must
    // work from the model's value, not from the constructor's true.
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    copyState(&_normal, model->_normal);
    copyState(&_pressed, model->_pressed);
    copyState(&_disabled, model->_disabled);
    // Must follow copyState: the insets are clamped to textureSize, and before the copy the clone
    // has no image size of its own to clamp the model's insets to.
    setCapInsetsNormalRenderer(model->_normal.capInsets);
    setCapInsetsPressedRenderer(model->_pressed.capInsets);
    setCapInsetsDisabledRenderer(model->_disabled.capInsets);
    // Checked because the font and colour setters create a label, which a model without a title
    // should not give its clone. The text is first set at the clone's default size of 10; the
    // model's size is applied after it.
    if (model->_titleRenderer != nullptr) {
        setTitleText(model->getTitleText());
        setTitleFontName(model->getTitleFontName());
        setTitleFontSize(static_cast<float>(model->_fontSize));
        setTitleColor(model->getTitleColor());
    }
    setPressedActionEnabled(model->_pressedActionEnabled);
    setZoomScale(model->_zoomScale);
}

}  // namespace ui
}  // namespace lark
