// lark::ui::ScrollViewBar: the sprites, the length and place from the
// parent's content, and the auto-hide fade.
#include "lark/ui/ScrollViewBar.h"

#include <algorithm>
#include <cmath>

#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFromBase64.h"

namespace lark {
namespace ui {

namespace {

// 12 x 6 white pixels whose alpha forms the upper half of a disc 12 pixels
// across, flat side down (PNG).
const char* const kHalfCircleImage =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAAGCAYAAAD37n+BAAAASUlEQVR42mP4//8/AxSzAXEeEB8H4s9QfBwqxgZTB1MsDcTn/"
    "+MG56FqGGAm41MMAxeAmB2kIfc/8SCXAepOYsFxkIafJGj4AQARHA9BszZGCAAAAABJRU5ErkJggg==";
// 12 x 1 opaque white pixels (PNG).
const char* const kBodyImage =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAABCAYAAADq6085AAAADElEQVR42mP4TyIAAJPVL9H9FOSBAAAAAElFTkSuQmCC";
const char* const kHalfCircleImageKey = "/__halfCircleImage";
const char* const kBodyImageKey = "/__bodyImage";

const Color3B kBarColor(52, 65, 87);
constexpr uint8_t kDefaultBarOpacity = 102;  // 255 x 0.4
// One default serves both margins: the distance from the view's edge and the gap kept at each end
// of the track.
constexpr float kDefaultMargin = 20.0f;
constexpr float kDefaultAutoHideTime = 0.2f;
// Each point the content lies beyond an edge shortens the bar as this many
// points of content would.
constexpr float kBeyondEdgeLengthFactor = 20.0f;

}  // namespace

// The parent must already have its inner container, because init measures it. A bar whose init
// fails is deleted here before it ever reaches the autorelease pool.
ScrollViewBar* ScrollViewBar::create(ScrollView* parent, ScrollView::Direction direction) {
    auto* bar = new (std::nothrow) ScrollViewBar(parent, direction);
    if (bar == nullptr) {
        return nullptr;
    }
    if (!bar->init()) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

ScrollViewBar::ScrollViewBar(ScrollView* parent, ScrollView::Direction direction)
    : _parentScroll(parent),
      _direction(direction),
      _upperHalfCircle(nullptr),
      _lowerHalfCircle(nullptr),
      _body(nullptr),
      _opacity(kDefaultBarOpacity),
      _marginFromBoundary(kDefaultMargin),
      _marginForLength(kDefaultMargin),
      _touching(false),
      _autoHideEnabled(true),
      _autoHideTime(kDefaultAutoHideTime),
      _autoHideRemainingTime(0.0f) {
    // The node itself has nothing to draw, so its colour and opacity must cascade. Without this,
    // setColor and showAt would not reach the three sprites.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

ScrollViewBar::~ScrollViewBar() = default;

bool ScrollViewBar::init() {
    if (!ProtectedNode::init() || _parentScroll == nullptr) {
        return false;
    }
    _upperHalfCircle = utils::createSpriteFromBase64Cached(kHalfCircleImage, kHalfCircleImageKey);
    _body = utils::createSpriteFromBase64Cached(kBodyImage, kBodyImageKey);
    if (_upperHalfCircle == nullptr || _body == nullptr) {
        return false;
    }
    // The pivot is the middle of the flat side, so the disc half grows away from the body whatever
    // its scale.
    _upperHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_upperHalfCircle);
    // Reuses the upper half's texture, rectangle and rotation. The negative y scale below mirrors
    // it about its flat side, which stays in place while the arc points down.
    _lowerHalfCircle =
        Sprite::createWithTexture(_upperHalfCircle->getTexture(), _upperHalfCircle->getTextureRect(),
                                  _upperHalfCircle->isTextureRectRotated());
    if (_lowerHalfCircle == nullptr) {
        return false;
    }
    _lowerHalfCircle->setScaleY(-1.0f);
    _lowerHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_lowerHalfCircle);
    _body->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_body);
    setColor(kBarColor);
    // Fits length and place at once. With auto-hide on this also shows the bar and starts the
    // countdown, so the next two statements undo both and the bar starts hidden.
    onScrolled(Vec2::ZERO);
    showAt(0);
    _autoHideRemainingTime = 0.0f;
    if (_direction == ScrollView::Direction::HORIZONTAL) {
        // Length is applied along the sprites' own y axis in both directions; only this turn makes
        // the bar lie flat.
        setRotation(90.0f);
    }
    return true;
}

void ScrollViewBar::onEnter() {
    // When a script handles the enter event, neither the base handler nor the scheduling below
    // runs from here.
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnEnter)) {
        return;
    }
    ProtectedNode::onEnter();
    // The fade advances only through update, so without scheduling a shown bar would never fade.
    scheduleUpdate();
}

void ScrollViewBar::update(float dt) {
    stepAutoHide(dt);
}

void ScrollViewBar::showAt(uint8_t opacity) {
    // Calls the base explicitly: this class's setOpacity only stores the bar opacity, so using it
    // would overwrite that value and leave the drawn opacity unchanged.
    ProtectedNode::setOpacity(opacity);
}

// Only stores the margins; the bar takes its new place the next time onScrolled runs.
void ScrollViewBar::setPositionFromCorner(const Vec2& positionFromCorner) {
    if (_direction == ScrollView::Direction::VERTICAL) {
        _marginFromBoundary = positionFromCorner.x;
        _marginForLength = positionFromCorner.y;
    } else {
        _marginForLength = positionFromCorner.x;
        _marginFromBoundary = positionFromCorner.y;
    }
}

Vec2 ScrollViewBar::getPositionFromCorner() const {
    if (_direction == ScrollView::Direction::VERTICAL) {
        return Vec2(_marginFromBoundary, _marginForLength);
    }
    return Vec2(_marginForLength, _marginFromBoundary);
}

void ScrollViewBar::setWidth(float width) {
    const float bodyWidth = _body->getContentSize().width;
    // Keeps the division below from a zero width; written negated so that NaN is refused too.
    if (!(bodyWidth > 0.0f)) {
        return;
    }
    // A body 12 wide asked for 6 gives 0.5. The body takes it in x only, since its y scale holds
    // the bar length, while the disc halves take it in both axes to stay round.
    const float scale = width / bodyWidth;
    _body->setScaleX(scale);
    _upperHalfCircle->setScale(scale);
    // Mirrored both ways: still the lower half, at the new width.
    _lowerHalfCircle->setScale(-scale);
}

float ScrollViewBar::getWidth() const {
    return _body->getBoundingBox().size.width;
}

void ScrollViewBar::setAutoHideEnabled(bool enabled) {
    _autoHideEnabled = enabled;
    if (!_autoHideEnabled) {
        // Turned off during a fade or a hold, the bar would otherwise stay
        // hidden for good with the hold flag left set: off always shows it.
        _touching = false;
        _autoHideRemainingTime = 0.0f;
        showAt(_opacity);
    } else {
        showAt(0);
    }
}

void ScrollViewBar::beginTouchHold() {
    if (_autoHideEnabled) {
        // While set, stepAutoHide leaves the countdown alone, so the bar neither fades nor changes
        // during the hold.
        _touching = true;
    }
}

void ScrollViewBar::endTouchHold() {
    if (_autoHideEnabled) {
        _touching = false;
        // Restarts the full countdown only for a bar still on show. One that was already hidden,
        // as after a press without scrolling, stays hidden.
        if (_autoHideRemainingTime > 0.0f) {
            _autoHideRemainingTime = _autoHideTime;
        }
    }
}

// The track (view less both gaps) times the visible share of the content. View 400, content 1000
// and gaps of 20 give 360 x 400 / 1000 = 144. With the content 30 beyond an edge it counts as 1600
// and the length drops to 90.
float ScrollViewBar::barLength(float view, float content, float out) const {
    const float stretchedContent = content + (out != 0.0f ? std::fabs(out) * kBeyondEdgeLengthFactor : 0.0f);
    // A view not sized yet has no content (0 / 0): no bar.
    if (!(stretchedContent > 0.0f)) {
        return 0.0f;
    }
    return std::fabs(view - 2.0f * _marginForLength) * view / stretchedContent;
}

Vec2 ScrollViewBar::barPosition(float view, float content, float out, float offset, float length) const {
    // With view 400, content 1000, length 144, gaps 20 and offset 300, the ratio is 300 / 600 =
    // 0.5 and the bar starts at 216 x 0.5 + 20 = 128. At ratio 1 it starts at 236 and ends at 380,
    // one gap short of the view's end.
    const float scrollable = content - view + (out != 0.0f ? std::fabs(out) : 0.0f);
    // Content exactly as large as the view leaves nothing to scroll, so the ratio is 0 rather than
    // 0 / 0. The clamp keeps the bar on its track when the content is beyond an edge.
    const float ratio = scrollable == 0.0f ? 0.0f : std::max(0.0f, std::min(offset / scrollable, 1.0f));
    const float along = (view - length - 2.0f * _marginForLength) * ratio + _marginForLength;
    if (_direction == ScrollView::Direction::VERTICAL) {
        return Vec2(_parentScroll->getContentSize().width - _marginFromBoundary, along);
    }
    return Vec2(along, _marginFromBoundary);
}

void ScrollViewBar::applyBarLength(float length) {
    const float bodyHeight = _body->getTextureRect().size.height;
    if (bodyHeight > 0.0f) {
        _body->setScaleY(length / bodyHeight);
    }
    // Only the upper half moves with the length; the body stretches upward from its bottom anchor.
    // Both disc halves lie outside the length, so the drawn bar is longer by their two heights.
    _upperHalfCircle->setPositionY(_body->getPositionY() + length);
}

void ScrollViewBar::onScrolled(const Vec2& outOfBoundary) {
    if (_autoHideEnabled) {
        // Each scroll restarts the countdown, so the bar does not fade out while the content keeps
        // moving.
        _autoHideRemainingTime = _autoHideTime;
        showAt(_opacity);
    }
    const Layout* inner = _parentScroll->getInnerContainer();
    const Size& innerSize = inner->getContentSize();
    const Size& viewSize = _parentScroll->getContentSize();
    const bool vertical = _direction == ScrollView::Direction::VERTICAL;
    const float content = vertical ? innerSize.height : innerSize.width;
    const float view = vertical ? viewSize.height : viewSize.width;
    const float out = vertical ? outOfBoundary.y : outOfBoundary.x;
    // The offset counts from the bottom or the left: a container at y = -300 gives 300, and offset
    // 0 puts the bar at the low end of its track.
    const float offset = vertical ? -inner->getPositionY() : -inner->getPositionX();
    const float length = barLength(view, content, out);
    const Vec2 position = barPosition(view, content, out, offset, length);
    applyBarLength(length);
    setPosition(position);
}

void ScrollViewBar::stepAutoHide(float dt) {
    // A remaining time of 0 means nothing is left to fade, so an idle bar costs no opacity change
    // per frame.
    if (!_autoHideEnabled || _autoHideRemainingTime <= 0.0f || _touching) {
        return;
    }
    _autoHideRemainingTime -= dt;
    // Fading starts with the first step, since the countdown is set to the full hide time. Only
    // when that time was shortened meanwhile does the bar stay at full strength until the rest
    // fits. With time 0.2, opacity 102 and a step of 0.05, 0.15 is left and the bar shows at 76.
    if (_autoHideRemainingTime <= _autoHideTime) {
        _autoHideRemainingTime = std::max(_autoHideRemainingTime, 0.0f);
        const float shown = _autoHideTime > 0.0f ? _autoHideRemainingTime / _autoHideTime : 0.0f;
        showAt(static_cast<uint8_t>(shown * static_cast<float>(_opacity)));
    }
}

}  // namespace ui
}  // namespace lark
