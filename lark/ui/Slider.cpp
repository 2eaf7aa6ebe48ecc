// lark::ui::Slider: the images, nine-slice, the value, fitting the bars to
// the size, and cloning.
#include "lark/ui/Slider.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/ui/Helper.h"
#include "lark/ui/NineSliceSizing.h"
#include "lark/ui/RendererFit.h"
#include "lark/ui/Scale9Sprite.h"
#include "lark/ui/WidgetImage.h"
#include "lark/ui/WidgetValues.h"

namespace lark {
namespace ui {

Slider* Slider::create() {
    return createAutoreleased<Slider>();
}

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureSource source) {
    Slider* slider = create();
    // A failed creation is passed on as null, and no image is loaded on it.
    if (slider != nullptr) {
        // The one source holds for both names. The progress bar and the pressed and disabled balls
        // get no image here.
        slider->loadBarTexture(barTextureName, source);
        slider->loadSlidBallTextureNormal(normalBallTextureName, source);
    }
    return slider;
}

Ref* Slider::createInstance() {
    return Slider::create();
}

// The renderers stay null until createRenderers has run. The image, nine-slice and value methods
// use them without a test, so none of those may be called before that.
Slider::Slider()
    : _barRenderer(nullptr),
      _progressBarRenderer(nullptr),
      _barTextureSize(Size::ZERO),
      _originalBarRect(Rect::ZERO),
      _progressBarTextureSize(Size::ZERO),
      _originalProgressBarRect(Rect::ZERO),
      _slidBallNormalRenderer(nullptr),
      _slidBallPressedRenderer(nullptr),
      _slidBallDisabledRenderer(nullptr),
      _slidBallRenderer(nullptr),
      _barLength(0.0f),
      _percent(0),
      _maxPercent(100),
      _scale9Enabled(false),
      _prevIgnoreSize(true),
      _zoomScale(0.1f),
      _sliderBallNormalTextureScaleX(1.0f),
      _sliderBallNormalTextureScaleY(1.0f),
      _isSliderBallPressedTextureLoaded(false),
      _isSliderBallDisabledTexturedLoaded(false),
      _capInsetsBarRenderer(Rect::ZERO),
      _capInsetsProgressBarRenderer(Rect::ZERO),
      _barTexType(TextureSource::FILE),
      _progressBarTexType(TextureSource::FILE),
      _ballNTexType(TextureSource::FILE),
      _ballPTexType(TextureSource::FILE),
      _ballDTexType(TextureSource::FILE),
      _barRendererAdaptDirty(true),
      _progressBarRendererDirty(true) {
    setTouchEnabled(true);
}

Slider::~Slider() = default;

bool Slider::init() {
    return Widget::init();
}

std::string Slider::getDescription() const {
    return "Slider";
}

void Slider::createRenderers() {
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    // Both bars start plain, to agree with _scale9Enabled, which starts false; setScale9Enabled
    // returns early on an equal value and would not correct a difference.
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    // Anchored at the middle of its left edge, the progress bar grows and shrinks at its right end
    // while its left end stays on the track's.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(_barRenderer, -2, -1);
    addProtectedChild(_progressBarRenderer, -2, -1);

    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);
    // One plain node carries the three ball sprites, so setPercent moves them all with a single
    // position, whichever of them is showing.
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    // Lets colour and opacity set on the ball's node reach the three sprites under it.
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    // Order -1 against the bars' -2 puts the ball in front of both.
    addProtectedChild(_slidBallRenderer, -1, -1);
}

// --- images

void Slider::loadBarTexture(const std::string& name, TextureSource source) {
    _textureFile = name;
    _barTexType = source;
    widget_image::showOnSprite(_barRenderer, name, source, "Slider::loadBarTexture");
    // Insets chosen earlier are handed over again for the new image. A zero rectangle counts as
    // none chosen.
    if (_scale9Enabled && !_capInsetsBarRenderer.equals(Rect::ZERO)) {
        _barRenderer->setCapInsets(_capInsetsBarRenderer);
    }
    // A slider that uses its own size but was never given one takes the size of the bar's image.
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) {
        _customSize = _barRenderer->getContentSize();
    }
    afterBarLoaded();
}

// Shared by loading and cloning: reads the new image's measures back from the renderer. The
// fitting itself is only marked as due and happens in adaptRenderers.
void Slider::afterBarLoaded() {
    refreshRendererColors();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
    fitContentSizeToTexture(_barRenderer->getContentSize());
    // fitBar divides by this size, and setCapInsetsBarRenderer restores the whole picture from it
    // and the rectangle below.
    _barTextureSize = _barRenderer->getContentSize();
    _originalBarRect = _barRenderer->getTextureRect();
}

void Slider::loadProgressBarTexture(const std::string& name, TextureSource source) {
    _progressBarTextureFile = name;
    _progressBarTexType = source;
    widget_image::showOnSprite(_progressBarRenderer, name, source, "Slider::loadProgressBarTexture");
    if (_scale9Enabled && !_capInsetsProgressBarRenderer.equals(Rect::ZERO)) {
        _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
    }
    afterProgressBarLoaded();
}

void Slider::afterProgressBarLoaded() {
    refreshRendererColors();
    // The left anchor is set again after each image change, because fitProgressBar places the bar
    // at x = 0 and counts on it.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // The full width is kept here because setPercent cuts the shown picture; each cut is taken
    // from this width and not from the previous cut.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _originalProgressBarRect = _progressBarRenderer->getTextureRect();
    _progressBarRendererDirty = true;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureSource source) {
    loadSlidBallTextureNormal(normal, source);
    loadSlidBallTexturePressed(pressed, source);
    loadSlidBallTextureDisabled(disabled, source);
}

void Slider::loadSlidBallTextureNormal(const std::string& name, TextureSource source) {
    _slidBallNormalTextureFile = name;
    _ballNTexType = source;
    widget_image::showOnSprite(_slidBallNormalRenderer, name, source, "Slider::loadSlidBallTextureNormal");
    refreshRendererColors();
}

void Slider::loadSlidBallTexturePressed(const std::string& name, TextureSource source) {
    _slidBallPressedTextureFile = name;
    _ballPTexType = source;
    // Follows the name: an empty one empties the sprite and turns the flag off.
    _isSliderBallPressedTextureLoaded = !name.empty();
    widget_image::showOnSprite(_slidBallPressedRenderer, name, source, "Slider::loadSlidBallTexturePressed");
    refreshRendererColors();
}

void Slider::loadSlidBallTextureDisabled(const std::string& name, TextureSource source) {
    _slidBallDisabledTextureFile = name;
    _ballDTexType = source;
    _isSliderBallDisabledTexturedLoaded = !name.empty();
    widget_image::showOnSprite(_slidBallDisabledRenderer, name, source,
                               "Slider::loadSlidBallTextureDisabled");
    refreshRendererColors();
}

ResourceInfo Slider::getBackFile() const {
    return widget_image::fileRef(_barTexType, _textureFile);
}

ResourceInfo Slider::getProgressBarFile() const {
    return widget_image::fileRef(_progressBarTexType, _progressBarTextureFile);
}

ResourceInfo Slider::getBallNormalFile() const {
    return widget_image::fileRef(_ballNTexType, _slidBallNormalTextureFile);
}

ResourceInfo Slider::getBallPressedFile() const {
    return widget_image::fileRef(_ballPTexType, _slidBallPressedTextureFile);
}

ResourceInfo Slider::getBallDisabledFile() const {
    return widget_image::fileRef(_ballDTexType, _slidBallDisabledTextureFile);
}

// --- nine-slice

void Slider::setScale9Enabled(bool enabled) {
    // An equal value changes nothing, including _prevIgnoreSize, which the sizing helper below
    // receives by pointer.
    if (enabled == _scale9Enabled) {
        return;
    }
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    _progressBarRenderer->setScale9Enabled(enabled);
    nine_slice_sizing::follow(this, _scale9Enabled, &_prevIgnoreSize);
    // Passing the stored insets in again matters once the flag is on: the setters then go past
    // their early return, restore the whole picture and give the insets to the renderers.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRenderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::ignoreContentAdaptWithSize(bool ignore) {
    // The helper decides from the nine-slice state whether the request goes through; the base
    // class hears of it only then.
    if (nine_slice_sizing::accepts(_scale9Enabled, ignore, &_prevIgnoreSize)) {
        Widget::ignoreContentAdaptWithSize(ignore);
    }
}

void Slider::setCapInsets(const Rect& capInsets) {
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRenderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
    // The limited insets are stored even while the bar is plain, so that setScale9Enabled can
    // apply them later.
    _capInsetsBarRenderer = Helper::restrictCapInsetRect(capInsets, _barRenderer->getContentSize());
    if (!_scale9Enabled) {
        return;
    }
    // The whole picture goes back first, so that the insets are applied to it and not to a part.
    _barRenderer->setTextureRect(_originalBarRect, _barRenderer->isTextureRectRotated(), _barTextureSize);
    _barRenderer->setCapInsets(_capInsetsBarRenderer);
}

void Slider::setCapInsetProgressBarRenderer(const Rect& capInsets) {
    _capInsetsProgressBarRenderer =
        Helper::restrictCapInsetRect(capInsets, _progressBarRenderer->getContentSize());
    if (!_scale9Enabled) {
        return;
    }
    // The plain bar's cut must not reach the slices.
    _progressBarRenderer->setTextureRect(
        _originalProgressBarRect, _progressBarRenderer->isTextureRectRotated(), _progressBarTextureSize);
    // Follows the restored picture for the same reason as on the bar.
    _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
}

// --- value

void Slider::setPercent(int32_t percent) {
    // The upper limit comes first so that 0 has the last word: with a maximum of -5, a percent of
    // 3 becomes -5 and then 0.
    if (percent > _maxPercent) {
        percent = _maxPercent;
    }
    if (percent < 0) {
        percent = 0;
    }
    _percent = percent;
    // Without a range there is no fraction to show.
    const float ratio =
        _maxPercent > 0 ? static_cast<float>(static_cast<double>(_percent) / _maxPercent) : 0.0f;
    // A bar 200 long at 30 of 100 has the ratio 0.3, which puts the ball at x = 60, half way up
    // the slider.
    const float distance = _barLength * ratio;
    _slidBallRenderer->setPosition(Vec2(distance, _contentSize.height * 0.5f));
    // When nine-slicing, the progress bar is resized to end at the ball, and the cut below must
    // not be made as well.
    if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(Size(distance, _contentSize.height));
        return;
    }
    Rect rect = _progressBarRenderer->getTextureRect();
    // The plain picture is cut, not squeezed. An image 180 wide at ratio 0.3 shows its first 54;
    // fitProgressBar's scale of 200 / 180 makes that 60, just where the ball is.
    rect.size.width = _progressBarTextureSize.width * ratio;
    _progressBarRenderer->setTextureRect(rect, _progressBarRenderer->isTextureRectRotated(), rect.size);
}

void Slider::setZoomScale(float scale) {
    acceptFiniteValue(scale, &_zoomScale, "Slider::setZoomScale");
}

// --- size

Node* Slider::getVirtualRenderer() {
    return _barRenderer;
}

// The bar's image alone gives the slider its natural size; the ball and the progress bar do not
// count.
Size Slider::getVirtualRendererSize() const {
    return _barRenderer->getContentSize();
}

void Slider::handleSizeChanged() {
    Widget::handleSizeChanged();
    // Only marks the bars, so several size changes before the next adaptRenderers cost one
    // fitting.
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers() {
    // The bar goes first: fitBar sets _barLength, which the setPercent call at the end of
    // fitProgressBar uses.
    if (_barRendererAdaptDirty) {
        fitBar();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        fitProgressBar();
        _progressBarRendererDirty = false;
    }
}

void Slider::fitBar() {
    // The ball's travel is the slider's full width in each of the cases below.
    _barLength = _contentSize.width;
    if (_unifySize) {
        _barRenderer->setPreferredSize(_contentSize);
    } else if (_ignoreSize) {
        // While the image's size is in force, the bar is shown unscaled.
        _barRenderer->setScale(1.0f);
    } else if (_scale9Enabled) {
        _barRenderer->setPreferredSize(_contentSize);
        // The preferred size does the stretching here, so a scale left from plain drawing must go
        // back to 1 or the bar would be stretched twice.
        _barRenderer->setScale(1.0f);
    } else if (_barTextureSize.width <= 0.0f || _barTextureSize.height <= 0.0f) {
        // Guards the divisions below against an image without width or height.
        _barRenderer->setScale(1.0f);
    } else {
        // An image of 100 by 10 in a slider of 300 by 20 gets the scales 3 and 2.
        _barRenderer->setScaleX(_contentSize.width / _barTextureSize.width);
        _barRenderer->setScaleY(_contentSize.height / _barTextureSize.height);
    }
    _barRenderer->setPosition(renderer_fit::centreOf(_contentSize));
    // Ball and progress depend on the length and height just taken over, so the same percent is
    // applied again. This also holds it to the present maximum.
    setPercent(_percent);
}

void Slider::fitProgressBar() {
    const Size& texture = _progressBarTextureSize;
    const bool emptyTexture = texture.width <= 0.0f || texture.height <= 0.0f;
    if (_unifySize) {
        _progressBarRenderer->setPreferredSize(_contentSize);
    } else if (_ignoreSize) {
        // An image of no size has nothing to stretch.
        if (!_scale9Enabled && !emptyTexture) {
            // Even when the slider takes its size from the bar's image, the progress image may
            // measure differently, so it is scaled to cover the track.
            _progressBarRenderer->setScaleX(_contentSize.width / texture.width);
            _progressBarRenderer->setScaleY(_contentSize.height / texture.height);
        }
    } else if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(_contentSize);
        _progressBarRenderer->setScale(1.0f);
    } else if (emptyTexture) {
        _progressBarRenderer->setScale(1.0f);
        // With no picture there is nothing to place or cut, so the position and the percent are
        // left as they are.
        return;
    } else {
        _progressBarRenderer->setScaleX(_contentSize.width / texture.width);
        _progressBarRenderer->setScaleY(_contentSize.height / texture.height);
    }
    // The middle of the slider's left edge, matching the anchor set when the image was loaded.
    _progressBarRenderer->setPosition(Vec2(0.0f, _contentSize.height * 0.5f));
    // The steps above fit the bar as if it were full; this brings it back to end at the ball.
    setPercent(_percent);
}

// --- cloning

Widget* Slider::createCloneInstance() {
    return Slider::create();
}

void Slider::copyWidgetProperties(Widget* widget) {
    // A model that is no slider leaves this widget unchanged.
    auto* model = dynamic_cast<Slider*>(widget);
    if (model == nullptr) {
        return;
    }
    // Comes before setScale9Enabled, which hands this field to the sizing helper.
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    model->_barRenderer->copyTo(_barRenderer);
    // The copy bypassed loadBarTexture, so the sizes and the dirty flags are brought up to date
    // here.
    afterBarLoaded();
    model->_progressBarRenderer->copyTo(_progressBarRenderer);
    afterProgressBarLoaded();
    const std::pair<Sprite*, Sprite*> balls[] = {
        {_slidBallNormalRenderer, model->_slidBallNormalRenderer},
        {_slidBallPressedRenderer, model->_slidBallPressedRenderer},
        {_slidBallDisabledRenderer, model->_slidBallDisabledRenderer}};
    for (const auto& ball : balls) {
        // The ball images are taken over as frames, without loading by name; a model sprite
        // without a frame empties its counterpart.
        if (SpriteFrame* frame = ball.second->getSpriteFrame()) {
            ball.first->setSpriteFrame(frame);
        } else {
            widget_image::emptySprite(ball.first);
        }
        refreshRendererColors();
    }
    // The maximum first: the model's percent may lie above this slider's
    // default maximum.
    setMaxPercent(model->_maxPercent);
    setPercent(model->_percent);
    // The flags are copied because the balls did not go through the load methods that set them.
    _isSliderBallPressedTextureLoaded = model->_isSliderBallPressedTextureLoaded;
    _isSliderBallDisabledTexturedLoaded = model->_isSliderBallDisabledTexturedLoaded;
    // The clone reports to the same callbacks as its model.
    _eventCallback = model->_eventCallback;
    _ccEventCallback = model->_ccEventCallback;
}

}  // namespace ui
}  // namespace lark
