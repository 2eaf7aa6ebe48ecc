/*
 * Shows a percentage as a bar drawn by one sprite, which is either cut to part of its image or,
 * when nine-sliced, resized. Loading an image records its whole size and region, and later cuts
 * are computed from these, so they do not add up. The percent, the total length and the nine-slice
 * flag together decide what updateProgressBar shows. Size changes just mark the renderer dirty,
 * and adaptRenderers then fits it again. createRenderers must have run before the other methods
 * touch the sprite.
 */
#include "lark/ui/LoadingBar.h"

#include <algorithm>
#include <cmath>

#include "lark/base/Log.h"
#include "lark/ui/Helper.h"
#include "lark/ui/NineSliceSizing.h"
#include "lark/ui/Scale9Sprite.h"
#include "lark/ui/WidgetImage.h"

namespace lark {
namespace ui {

LoadingBar* LoadingBar::create() {
    return createAutoreleased<LoadingBar>();
}

LoadingBar* LoadingBar::create(const std::string& file, float percent) {
    return create(file, TextureSource::FILE, percent);
}

// An empty file name still gives a bar: loadTexture returns early and the percent is stored for an
// image loaded later.
LoadingBar* LoadingBar::create(const std::string& file, TextureSource source, float percent) {
    LoadingBar* bar = create();
    if (bar != nullptr) {
        bar->loadTexture(file, source);
        bar->setPercent(percent);
    }
    return bar;
}

Ref* LoadingBar::createInstance() {
    return LoadingBar::create();
}

LoadingBar::LoadingBar()
    : _direction(Direction::LEFT),
      _percent(100.0f),
      _totalLength(0.0f),
      _barRenderer(nullptr),
      _renderBarSource(TextureSource::FILE),
      _barRendererTextureSize(Size::ZERO),
      _originalRect(Rect::ZERO),
      _scale9Enabled(false),
      _prevIgnoreSize(true),
      _capInsets(Rect::ZERO),
      _barRendererAdaptDirty(true) {}

LoadingBar::~LoadingBar() = default;

std::string LoadingBar::getDescription() const {
    return "LoadingBar";
}

void LoadingBar::createRenderers() {
    _barRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, -1, -1);
    // Left centre matches the constructor's LEFT direction; applyDirectionAnchor changes it later.
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

// --- image

void LoadingBar::loadTexture(const std::string& file, TextureSource source) {
    if (file.empty()) {
        return;
    }
    _textureFile = file;
    _renderBarSource = source;
    widget_image::showOnSprite(_barRenderer, file, source, "LoadingBar::loadTexture");
    // A bar with its own sizing but no size yet takes the image's size.
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) {
        _customSize = _barRenderer->getContentSize();
    }
    setupTexture();
}

// Expects the sprite to show the whole image, since its size and region are recorded here as the
// reference for later cuts.
void LoadingBar::setupTexture() {
    _barRendererTextureSize = _barRenderer->getContentSize();
    _originalRect = _barRenderer->getTextureRect();
    applyDirectionAnchor();
    applyFlip();
    _barRenderer->setCapInsets(_capInsets);
    refreshRendererColors();
    fitToSize();
    fitContentSizeToTexture(_barRendererTextureSize);
    updateProgressBar();
    // The fit above ran before fitContentSizeToTexture could change the content size, so another
    // one is requested.
    _barRendererAdaptDirty = true;
}

ResourceInfo LoadingBar::getRenderFile() const {
    return widget_image::fileRef(_renderBarSource, _textureFile);
}

// --- direction

void LoadingBar::applyDirectionAnchor() {
    _barRenderer->setAnchorPoint(_direction == Direction::RIGHT ? Vec2(1.0f, 0.5f) : Vec2(0.0f, 0.5f));
}

void LoadingBar::applyFlip() {
    // A cut image grows from its left edge: mirrored, it grows from the
    // right. A nine-sliced bar shrinks toward its anchor instead.
    _barRenderer->setFlippedX(!_scale9Enabled && _direction == Direction::RIGHT);
}

void LoadingBar::setDirection(Direction direction) {
    if (direction == _direction) {
        return;
    }
    _direction = direction;
    applyDirectionAnchor();
    // With the anchor on the right edge, the sprite must sit at the far end: a bar 300 long is
    // placed at x = 300 for RIGHT and at 0 otherwise.
    const float x = _direction == Direction::RIGHT ? _totalLength : 0.0f;
    _barRenderer->setPosition(Vec2(x, _contentSize.height * 0.5f));
    applyFlip();
}

// --- percent

void LoadingBar::setPercent(float percent) {
    // Must precede the clamp: a NaN passes through min and max unchanged and would be stored.
    // Infinities are clamped like other numbers, and 130 becomes 100.
    if (std::isnan(percent)) {
        log("LoadingBar::setPercent: not a number; %g stays", static_cast<double>(_percent));
        return;
    }
    percent = std::max(std::min(percent, 100.0f), 0.0f);
    if (percent == _percent) {
        return;
    }
    _percent = percent;
    // Without a length there is nothing to show yet; the value is kept, and setupTexture applies
    // it when an image is loaded.
    if (_totalLength > 0.0f) {
        updateProgressBar();
    }
}

void LoadingBar::updateProgressBar() {
    const float fraction = _percent / 100.0f;
    if (_scale9Enabled) {
        _barRenderer->setPreferredSize(Size(fraction * _totalLength, _contentSize.height));
        return;
    }
    Rect rect = _barRenderer->getTextureRect();
    // Starts from the whole width, not the current cut: an image 200 wide is cut to 50 at 25
    // percent and to 150 at 75. If fitToSize scaled it by 1.5 for a bar 300 long, the 50 shows as
    // 75, again a quarter.
    rect.size.width = _barRendererTextureSize.width * fraction;
    _barRenderer->setTextureRect(rect, _barRenderer->isTextureRectRotated(), rect.size);
}

// --- nine-slice

void LoadingBar::setScale9Enabled(bool enabled) {
    if (enabled == _scale9Enabled) {
        return;
    }
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    nine_slice_sizing::follow(this, _scale9Enabled, &_prevIgnoreSize);
    applyFlip();
    // Follows the flag change, since it gives the sprite its whole region back just when
    // nine-slicing is on. updateProgressBar comes after it, to resize the slices or, when switched
    // off, to cut the plain image again.
    setCapInsets(_capInsets);
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore) {
    if (nine_slice_sizing::accepts(_scale9Enabled, ignore, &_prevIgnoreSize)) {
        Widget::ignoreContentAdaptWithSize(ignore);
    }
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    // The insets are limited to the whole image and kept even for a plain bar, so switching
    // nine-slicing on later can apply them.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _barRendererTextureSize);
    if (!_scale9Enabled) {
        return;
    }
    // The plain bar's cut must not reach the slices: they come from the
    // whole image.
    _barRenderer->setTextureRect(_originalRect, _barRenderer->isTextureRectRotated(),
                                 _barRendererTextureSize);
    _barRenderer->setCapInsets(_capInsets);
}

// --- size

Node* LoadingBar::getVirtualRenderer() {
    return _barRenderer;
}

void LoadingBar::handleSizeChanged() {
    Widget::handleSizeChanged();
    // The fit waits for adaptRenderers, so several size changes in a row cost one fit.
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers() {
    if (_barRendererAdaptDirty) {
        fitToSize();
        _barRendererAdaptDirty = false;
    }
}

void LoadingBar::fitToSize() {
    if (_unifySize) {
        _totalLength = _contentSize.width;
        updateProgressBar();
    } else if (_ignoreSize) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    } else {
        _totalLength = _contentSize.width;
        if (_scale9Enabled) {
            updateProgressBar();
            // The preferred size already carries the length, so a scale left from the plain bar
            // would stretch it twice.
            _barRenderer->setScale(1.0f);
        } else {
            const Size& texture = _barRendererTextureSize;
            // Avoids dividing by zero when no image has been measured; the position is left as it
            // was.
            if (texture.width <= 0.0f || texture.height <= 0.0f) {
                _barRenderer->setScale(1.0f);
                return;
            }
            // The scale comes from the whole image, not the cut, so the percent does not affect
            // it: 300 over 200 gives 1.5 at 25 percent as at 100.
            _barRenderer->setScaleX(_contentSize.width / texture.width);
            _barRenderer->setScaleY(_contentSize.height / texture.height);
        }
    }
    const float x = _direction == Direction::RIGHT ? _totalLength : 0.0f;
    _barRenderer->setPosition(Vec2(x, _contentSize.height * 0.5f));
}

// --- cloning

Widget* LoadingBar::createCloneInstance() {
    return LoadingBar::create();
}

void LoadingBar::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<LoadingBar*>(widget);
    if (model == nullptr) {
        return;
    }
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    model->_barRenderer->copyTo(_barRenderer);
    setupTexture();
    // The copy shows the model's cut: the whole image's size and region
    // come from the model, not from the cut copied above, before the
    // percent cuts again.
    _textureFile = model->_textureFile;
    _renderBarSource = model->_renderBarSource;
    // setupTexture has just measured the copied, possibly cut sprite: at 25 percent an image 200
    // wide would be recorded as 50. The model's values replace these, and the dirty flag set there
    // lets the next adaptRenderers fit with them.
    _totalLength = model->_totalLength;
    _barRendererTextureSize = model->_barRendererTextureSize;
    _originalRect = model->_originalRect;
    setCapInsets(model->_capInsets);
    // Set directly, because setPercent would return early on an equal value, such as 100 on both
    // bars, and leave the sprite without a fresh cut.
    _percent = model->_percent;
    updateProgressBar();
    setDirection(model->_direction);
}

}  // namespace ui
}  // namespace lark
