/*
 * Drives five sprites from one table indexed by ImageIndex, so loading, fitting and cloning share
 * the same steps. Loading an image or resizing the widget only marks entries dirty; adaptRenderers
 * does the stretching later and records the background's scale. The show...State methods reuse
 * that recorded scale, and consult the loaded flags to choose between dedicated images and the
 * zoom or gray fallback. The sprites must exist before any other method here runs, since renderer
 * pointers are used without a null check.
 */
#include "lark/ui/AbstractCheckButton.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/ui/RendererFit.h"
#include "lark/ui/WidgetImage.h"
#include "lark/ui/WidgetValues.h"

namespace lark {
namespace ui {

// Starts as selected on purpose: setSelected returns early when nothing changes, so a false start
// would make the setSelected(false) in init do nothing and leave the check mark showing.
AbstractCheckButton::AbstractCheckButton()
    : _isSelected(true), _zoomScale(0.1f), _backgroundScaleX(1.0f), _backgroundScaleY(1.0f) {
    setTouchEnabled(true);
}

AbstractCheckButton::~AbstractCheckButton() = default;

bool AbstractCheckButton::init() {
    if (!Widget::init()) {
        return false;
    }
    // Touches the check mark's sprite, so it has to come after the widget's init has succeeded.
    setSelected(false);
    return true;
}

bool AbstractCheckButton::init(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureSource source) {
    if (!init()) {
        return false;
    }
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, source);
    return true;
}

void AbstractCheckButton::createRenderers() {
    for (Image& image : _images) {
        image.renderer = Sprite::create();
        addProtectedChild(image.renderer, -1, -1);
    }
}

// --- images

void AbstractCheckButton::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                                       const std::string& cross, const std::string& backGroundDisabled,
                                       const std::string& frontCrossDisabled, TextureSource source) {
    loadTextureBackGround(backGround, source);
    loadTextureBackGroundSelected(backGroundSelected, source);
    loadTextureFrontCross(cross, source);
    loadTextureBackGroundDisabled(backGroundDisabled, source);
    loadTextureFrontCrossDisabled(frontCrossDisabled, source);
}

void AbstractCheckButton::loadImage(ImageIndex index, const std::string& name, TextureSource source,
                                    const char* caller) {
    Image& image = _images[index];
    image.file = name;
    image.source = source;
    // Records that a name was given, not that the image could be shown. A name that fails to load
    // still counts as loaded when the pressed and disabled looks are chosen.
    image.loaded = !name.empty();
    widget_image::showOnSprite(image.renderer, name, source, caller);
    refreshRendererColors();
    // The new image may have another size, so the old stretch no longer holds; adaptRenderers
    // computes it again.
    image.adaptDirty = true;
}

void AbstractCheckButton::loadTextureBackGround(const std::string& name, TextureSource source) {
    loadImage(BACKGROUND, name, source, "AbstractCheckButton::loadTextureBackGround");
    // Must follow loadImage, because the size is read from the sprite after the new image is in
    // place.
    fitContentSizeToTexture(_images[BACKGROUND].renderer->getContentSize());
}

// Swaps the picture only: the entry's file, source and loaded flag keep their earlier values. A
// null frame empties the sprite.
void AbstractCheckButton::loadTextureBackGround(SpriteFrame* frame) {
    Sprite* renderer = _images[BACKGROUND].renderer;
    if (frame != nullptr) {
        renderer->setSpriteFrame(frame);
    } else {
        widget_image::emptySprite(renderer);
    }
    refreshRendererColors();
    fitContentSizeToTexture(renderer->getContentSize());
    _images[BACKGROUND].adaptDirty = true;
}

void AbstractCheckButton::loadTextureBackGroundSelected(const std::string& name, TextureSource source) {
    loadImage(BACKGROUND_SELECTED, name, source, "AbstractCheckButton::loadTextureBackGroundSelected");
}

void AbstractCheckButton::loadTextureFrontCross(const std::string& name, TextureSource source) {
    loadImage(CROSS, name, source, "AbstractCheckButton::loadTextureFrontCross");
}

void AbstractCheckButton::loadTextureBackGroundDisabled(const std::string& name, TextureSource source) {
    loadImage(BACKGROUND_DISABLED, name, source, "AbstractCheckButton::loadTextureBackGroundDisabled");
}

void AbstractCheckButton::loadTextureFrontCrossDisabled(const std::string& name, TextureSource source) {
    loadImage(CROSS_DISABLED, name, source, "AbstractCheckButton::loadTextureFrontCrossDisabled");
}

ResourceInfo AbstractCheckButton::fileOf(ImageIndex index) const {
    return widget_image::fileRef(_images[index].source, _images[index].file);
}

// --- state

void AbstractCheckButton::setSelected(bool selected) {
    if (selected == _isSelected) {
        return;
    }
    _isSelected = selected;
    // Changes just the normal check mark; the disabled one is switched by the show...State
    // methods.
    _images[CROSS].renderer->setVisible(_isSelected);
}

void AbstractCheckButton::setZoomScale(float scale) {
    acceptFiniteValue(scale, &_zoomScale, "AbstractCheckButton::setZoomScale");
}

Node* AbstractCheckButton::getVirtualRenderer() {
    return _images[BACKGROUND].renderer;
}

Size AbstractCheckButton::getVirtualRendererSize() const {
    return _images[BACKGROUND].renderer->getContentSize();
}

void AbstractCheckButton::releaseToSelect() {
    // Handlers run by the release or the notification may drop the last outside reference to this
    // button; the retain keeps it alive while members are still read below.
    const ScopedRetain self(this);
    Widget::releaseUpEvent();
    if (!_isSelected) {
        // The state changes before the report, so a listener asking isSelected() already gets
        // true. A second tap finds it selected and reports nothing.
        setSelected(true);
        notifySelectionChanged(true);
    }
}

// --- looks

void AbstractCheckButton::useProgram(Sprite* sprite, bool gray) {
    // The program state is picked for the sprite's current texture, so it is looked up anew at
    // each change of look.
    Texture2D* texture = sprite->getTexture();
    sprite->setGLProgramState(gray ? grayProgramState(texture) : normalProgramState(texture));
}

void AbstractCheckButton::scaleFrontAndBack(float scaleX, float scaleY) {
    for (ImageIndex index : {BACKGROUND, CROSS}) {
        _images[index].renderer->setScaleX(scaleX);
        _images[index].renderer->setScaleY(scaleY);
    }
}

void AbstractCheckButton::showNormalState() {
    _images[BACKGROUND].renderer->setVisible(true);
    _images[BACKGROUND_SELECTED].renderer->setVisible(false);
    _images[BACKGROUND_DISABLED].renderer->setVisible(false);
    _images[CROSS_DISABLED].renderer->setVisible(false);
    useProgram(_images[BACKGROUND].renderer, false);
    useProgram(_images[CROSS].renderer, false);
    // Undoes the growth left by the pressed look, which never alters the recorded background
    // scale.
    scaleFrontAndBack(_backgroundScaleX, _backgroundScaleY);
    if (_isSelected) {
        _images[CROSS].renderer->setVisible(true);
        // The line above gave the check mark the background's scale; marking it dirty lets
        // adaptRenderers fit it by its own size again.
        _images[CROSS].adaptDirty = true;
    }
}

void AbstractCheckButton::showPressedState() {
    useProgram(_images[BACKGROUND].renderer, false);
    useProgram(_images[CROSS].renderer, false);
    if (_images[BACKGROUND_SELECTED].loaded) {
        _images[BACKGROUND].renderer->setVisible(false);
        _images[BACKGROUND_SELECTED].renderer->setVisible(true);
        _images[BACKGROUND_DISABLED].renderer->setVisible(false);
        _images[CROSS_DISABLED].renderer->setVisible(false);
    } else {
        // The zoom is added, not multiplied: with the initial scale 1.0 and zoom 0.1 both sprites
        // go to 1.1, while a background stretched to 2.0 goes to 2.1. Starting from the recorded
        // scale keeps repeated presses from adding up.
        scaleFrontAndBack(_backgroundScaleX + _zoomScale, _backgroundScaleY + _zoomScale);
    }
}

void AbstractCheckButton::showDisabledState() {
    // Both names must have been given; with only one of the two, the gray program is used instead.
    if (_images[BACKGROUND_DISABLED].loaded && _images[CROSS_DISABLED].loaded) {
        _images[BACKGROUND].renderer->setVisible(false);
        _images[BACKGROUND_DISABLED].renderer->setVisible(true);
    } else {
        useProgram(_images[BACKGROUND].renderer, true);
        useProgram(_images[CROSS].renderer, true);
    }
    _images[BACKGROUND_SELECTED].renderer->setVisible(false);
    _images[CROSS].renderer->setVisible(false);
    scaleFrontAndBack(_backgroundScaleX, _backgroundScaleY);
    if (_isSelected) {
        _images[CROSS_DISABLED].renderer->setVisible(true);
        _images[CROSS_DISABLED].adaptDirty = true;
    }
}

// --- size

void AbstractCheckButton::handleSizeChanged() {
    Widget::handleSizeChanged();
    for (Image& image : _images) {
        image.adaptDirty = true;
    }
}

void AbstractCheckButton::adaptRenderers() {
    for (int index = 0; index < IMAGE_COUNT; ++index) {
        Image& image = _images[index];
        if (!image.adaptDirty) {
            continue;
        }
        const Vec2 scale = renderer_fit::stretchOver(image.renderer, _contentSize, _ignoreSize);
        if (index == BACKGROUND) {
            // Kept as the resting scale that the normal and disabled looks restore and the pressed
            // look grows from.
            _backgroundScaleX = scale.x;
            _backgroundScaleY = scale.y;
        }
        image.adaptDirty = false;
    }
}

// --- cloning

void AbstractCheckButton::copyWidgetProperties(Widget* widget) {
    // A model of another type is left alone, and nothing is copied from it.
    auto* model = dynamic_cast<AbstractCheckButton*>(widget);
    if (model == nullptr) {
        return;
    }
    // The background goes through its own loader because the content size must follow it; the loop
    // therefore starts at the next index.
    loadTextureBackGround(model->_images[BACKGROUND].renderer->getSpriteFrame());
    for (int index = BACKGROUND_SELECTED; index < IMAGE_COUNT; ++index) {
        Sprite* renderer = _images[index].renderer;
        SpriteFrame* frame = model->_images[index].renderer->getSpriteFrame();
        if (frame != nullptr) {
            renderer->setSpriteFrame(frame);
        } else {
            widget_image::emptySprite(renderer);
        }
        refreshRendererColors();
        _images[index].adaptDirty = true;
    }
    setSelected(model->_isSelected);
    _zoomScale = model->_zoomScale;
    _backgroundScaleX = model->_backgroundScaleX;
    _backgroundScaleY = model->_backgroundScaleY;
    // Setting frames does not touch the loaded flags. Without this copy a clone would show its
    // pressed image's fallback, the zoom, and turn gray when disabled although it holds the
    // dedicated images.
    for (ImageIndex index : {BACKGROUND_SELECTED, BACKGROUND_DISABLED, CROSS_DISABLED}) {
        _images[index].loaded = model->_images[index].loaded;
    }
}

}  // namespace ui
}  // namespace lark
