// lark::ui::Slider: the hit rule, the touch phases, the events and the
// looks of the ball.
#include <cmath>
#include <limits>

#include "lark/base/ScopedRetain.h"
#include "lark/base/Touch.h"
#include "lark/scene/NodeHitTest.h"
#include "lark/scene/Sprite.h"
#include "lark/ui/Scale9Sprite.h"
#include "lark/ui/Slider.h"

namespace lark {
namespace ui {

namespace {

// Each part is tested against its own content rectangle, from 0,0 to its width and height, in its
// own space. The scale and place of the part come in through its world-to-node transform, so the
// size passed here must stay unscaled.
bool sliderPartContains(Node* part, const Vec2& point, Camera* camera) {
    const Size& size = part->getContentSize();
    return screenPointInNodeRect(point, camera, part->getWorldToNodeTransform(),
                                 Rect(0.0f, 0.0f, size.width, size.height), nullptr);
}

}  // namespace

// A point on either the ball or the bar is a hit, so a ball that reaches past an end of the bar
// can be grabbed there too. The ball is always measured by its normal renderer, whichever look is
// showing.
bool Slider::hitTest(const Vec2& point, Camera* camera, Vec3* /*hitPoint*/) {
    return sliderPartContains(_slidBallNormalRenderer, point, camera) ||
           sliderPartContains(_barRenderer, point, camera);
}

// Turns a screen point into a percent by its x along the bar. With a bar length of 200 and a
// maximum of 100, a local x of 50 gives 50 / 200 * 100 = 25. A point left of the bar gives a
// negative value; nothing here limits the result to 0 or to the maximum.
int32_t Slider::percentFromTouch(const Vec2& point) {
    Vec3 local;
    // Called for the local point it writes, not for its answer: during a drag the finger may be
    // outside the widget and the x still counts.
    Widget::hitTest(point, getHitCamera(), &local);
    // No length (or a point the camera does not reach) stands for the left
    // end; the value stays within what an int holds.
    double value = _barLength > 0.0f ? static_cast<double>(local.x) / _barLength * _maxPercent : 0.0;
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    // The clamp must come before the cast, since casting a double that an int32_t cannot hold is
    // undefined behaviour.
    value =
        std::fmax(std::fmin(value, std::numeric_limits<int32_t>::max()), std::numeric_limits<int32_t>::min());
    // The cast drops the fraction, so 25.9 becomes 25.
    return static_cast<int32_t>(value);
}

void Slider::reportEvent(EventType type) {
    // The first callback may drop the last outside reference to the slider; the retain keeps the
    // object alive for the second check and call.
    const ScopedRetain self(this);
    if (_eventCallback) {
        _eventCallback(this, type);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, 0);
    }
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    const ScopedRetain self(this);
    // The base runs first because _hitted and _touchBeganPosition are read just below. A touch
    // that did not hit moves nothing and reports nothing.
    const bool pass = Widget::onTouchBegan(touch, event);
    if (_hitted) {
        setPercent(percentFromTouch(_touchBeganPosition));
        reportEvent(EventType::BALL_DOWN);
    }
    return pass;
}

void Slider::onTouchMoved(Touch* touch, Event* /*event*/) {
    const ScopedRetain self(this);
    _touchMovePosition = touch->getLocation();
    // The percent is set before the report, so a listener that asks the slider reads the new
    // value.
    setPercent(percentFromTouch(_touchMovePosition));
    reportEvent(EventType::PERCENT_CHANGED);
}

void Slider::onTouchEnded(Touch* touch, Event* event) {
    const ScopedRetain self(this);
    // The touch's camera goes with the widget's handling; the value was
    // taken at the last move.
    Widget::onTouchEnded(touch, event);
    // Listeners get a last PERCENT_CHANGED before BALL_UP, even when the finger never moved.
    reportEvent(EventType::PERCENT_CHANGED);
    reportEvent(EventType::BALL_UP);
}

void Slider::onTouchCancelled(Touch* touch, Event* event) {
    const ScopedRetain self(this);
    Widget::onTouchCancelled(touch, event);
    reportEvent(EventType::BALL_CANCELLED);
}

// --- ball looks

void Slider::setBallProgram(bool gray) {
    // The program state is picked for the texture the ball has now, so it is fetched again on each
    // change of look.
    Texture2D* texture = _slidBallNormalRenderer->getTexture();
    _slidBallNormalRenderer->setGLProgramState(gray ? grayProgramState(texture)
                                                    : normalProgramState(texture));
}

void Slider::showNormalState() {
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    setBallProgram(false);
    _slidBallNormalRenderer->setScaleX(_sliderBallNormalTextureScaleX);
    _slidBallNormalRenderer->setScaleY(_sliderBallNormalTextureScaleY);
}

void Slider::showPressedState() {
    setBallProgram(false);
    // Without a pressed image the normal ball stays in use and grows instead. The zoom is added,
    // not multiplied: a scale of 1.0 with a zoom of 0.1 gives 1.1.
    if (!_isSliderBallPressedTextureLoaded) {
        _slidBallNormalRenderer->setScaleX(_sliderBallNormalTextureScaleX + _zoomScale);
        _slidBallNormalRenderer->setScaleY(_sliderBallNormalTextureScaleY + _zoomScale);
        return;
    }
    _slidBallNormalRenderer->setVisible(false);
    _slidBallPressedRenderer->setVisible(true);
    _slidBallDisabledRenderer->setVisible(false);
}

void Slider::showDisabledState() {
    // Without a disabled image the normal ball stands in, drawn with the gray program.
    if (!_isSliderBallDisabledTexturedLoaded) {
        setBallProgram(true);
        _slidBallNormalRenderer->setVisible(true);
    } else {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallDisabledRenderer->setVisible(true);
    }
    // Takes back the zoom that showPressedState may have added.
    _slidBallNormalRenderer->setScaleX(_sliderBallNormalTextureScaleX);
    _slidBallNormalRenderer->setScaleY(_sliderBallNormalTextureScaleY);
    _slidBallPressedRenderer->setVisible(false);
}

}  // namespace ui
}  // namespace lark
