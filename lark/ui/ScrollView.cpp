// lark::ui::ScrollView: life, children in the inner container, sizes, the
// scroll bars, events, touches (its own and those taken over from
// children) and cloning.
#include "lark/ui/ScrollView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "lark/base/GLViewProtocol.h"
#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/Touch.h"
#include "lark/platform/ios/Device.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/ui/ScrollViewBar.h"

namespace lark {
namespace ui {

namespace {
// How far a touch on a child must travel before the view takes it over.
constexpr float kChildFocusCancelOffsetInInch = 7.0f / 160.0f;
// The container sits one z step below the bars, so the bars are drawn over the content.
constexpr int32_t kInnerContainerZOrder = 1;
constexpr int32_t kInnerContainerTag = 1;
constexpr int32_t kScrollBarZOrder = 2;
}  // namespace

// Builds an autoreleased view; a caller that neither retains it nor adds it to a parent loses it
// once the pool drains.
ScrollView* ScrollView::create() {
    return createAutoreleased<ScrollView>();
}

Ref* ScrollView::createInstance() {
    return ScrollView::create();
}

// The container and both bars start out null: createRenderers() makes the first,
// createScrollBars() the others. With the direction vertical and bars enabled, init() builds a
// vertical bar only. Bouncing starts off, so moving the content past an edge raises no bounce
// event until it is enabled.
ScrollView::ScrollView()
    : _innerContainer(nullptr),
      _direction(Direction::VERTICAL),
      _topBoundary(0.0f),
      _bottomBoundary(0.0f),
      _leftBoundary(0.0f),
      _rightBoundary(0.0f),
      _pressed(false),
      _childFocusCancelOffsetInInch(kChildFocusCancelOffsetInInch),
      _touchMovePreviousTimestamp(0),
      _touchTotalTimeThreshold(0.5f),
      _autoScrolling(false),
      _autoScrollAttenuate(true),
      _autoScrollStartPosition(Vec2::ZERO),
      _autoScrollTargetDelta(Vec2::ZERO),
      _autoScrollTotalTime(0.0f),
      _autoScrollAccumulatedTime(0.0f),
      _autoScrollCurrentlyOutOfBoundary(false),
      _autoScrollBraking(false),
      _autoScrollBrakingStartPosition(Vec2::ZERO),
      _inertiaScrollEnabled(true),
      _bounceEnabled(false),
      _outOfBoundaryAmount(Vec2::ZERO),
      _outOfBoundaryAmountDirty(true),
      _scrollBarEnabled(true),
      _verticalScrollBar(nullptr),
      _horizontalScrollBar(nullptr) {
    setTouchEnabled(true);
    // A scroll view keeps its own touches: its ancestors never hear them.
    _propagateTouchEvents = false;
}

ScrollView::~ScrollView() {
    _eventCallback = nullptr;
    _touchMoveDisplacements.clear();
    _touchMoveTimeDeltas.clear();
}

// Layout::init() has to come first: the lines after it use _innerContainer, which
// createRenderers() makes during that call. A failed base leaves the view without clipping or
// bars.
bool ScrollView::init() {
    if (!Layout::init()) {
        return false;
    }
    // The content may be larger than the view; clipping cuts it off at the view's edges.
    setClippingEnabled(true);
    _innerContainer->setTouchEnabled(false);
    if (_scrollBarEnabled) {
        createScrollBars();
    }
    return true;
}

std::string ScrollView::getDescription() const {
    return "ScrollView";
}

void ScrollView::createRenderers() {
    Layout::createRenderers();
    _innerContainer = Layout::create();
    if (_innerContainer == nullptr) {
        return;
    }
    _innerContainer->setColor(Color3B(255, 255, 255));
    _innerContainer->setOpacity(255);
    // Cascading hands the container's colour and opacity on to the children inside it; otherwise a
    // fade of the view would stop at the container.
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    // Added as a protected child because the view's own addChild() forwards to _innerContainer,
    // which would make the container its own child.
    addProtectedChild(_innerContainer, kInnerContainerZOrder, kInnerContainerTag);
}

// When the JavaScript side reports the event as handled, the method ends before Layout::onEnter()
// and scheduleUpdate(). On the normal path the scheduling is what makes update() run each frame,
// and with it the auto scroll.
void ScrollView::onEnter() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnEnter)) {
        return;
    }
    Layout::onEnter();
    scheduleUpdate();
}

void ScrollView::update(float dt) {
    if (_autoScrolling) {
        // The scroll events may drop the view's last other reference; the
        // step goes on with it.
        const ScopedRetain self(this);
        stepAutoScroll(dt);
    }
}

int64_t ScrollView::nowInMilliseconds() {
    // The director's clock is monotonic (and replaceable by hosts and
    // tests); the wall clock could step and make velocities absurd.
    const auto sinceEpoch = Director::getInstance()->now().time_since_epoch();
    // The cast cuts off fractions: 16.7 ms becomes 16, so two calls within the same millisecond
    // return the same number.
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

// --- children

void ScrollView::addChild(Node* child) {
    // The shorter forms read the z order or tag from the child itself, so a null child has to be
    // stopped here; it is ignored without a log.
    if (child != nullptr) {
        addChild(child, child->getLocalZOrder(), child->getTag());
    }
}

void ScrollView::addChild(Node* child, int32_t localZOrder) {
    if (child != nullptr) {
        addChild(child, localZOrder, child->getTag());
    }
}

// Children belong to the container, not to the view: moving the container scrolls them all
// together. The two shorter forms end here as well.
void ScrollView::addChild(Node* child, int32_t localZOrder, int32_t tag) {
    _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int32_t localZOrder, const std::string& name) {
    _innerContainer->addChild(child, localZOrder, name);
}

// Only children of the container can be removed this way; the bars and the container itself are
// protected children of the view and are handled elsewhere.
void ScrollView::removeChild(Node* child, bool cleanup) {
    _innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

// Returns the container's own list, not a copy, so changes made through it bypass addChild() and
// removeChild(). The container and the bars are not in it.
Vector<Node*>& ScrollView::getChildren() {
    return _innerContainer->getChildren();
}

const Vector<Node*>& ScrollView::getChildren() const {
    // Inside a const method the pointer is const but the Layout it points to is not; the cast
    // selects the const overload of getChildren().
    return static_cast<const Layout*>(_innerContainer)->getChildren();
}

std::size_t ScrollView::getChildrenCount() const {
    return _innerContainer->getChildrenCount();
}

Node* ScrollView::getChildByTag(int32_t tag) const {
    return _innerContainer->getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const {
    return _innerContainer->getChildByName(name);
}

// --- layout

void ScrollView::setLayoutType(Type type) {
    _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const {
    return _innerContainer->getLayoutType();
}

// The view arranges nothing itself, as the container carries the layout type and the children.
// Clearing the flag marks the request as done.
void ScrollView::doLayout() {
    clearDoLayoutDirty();
}

// In a linear layout the container searches, because the children are there. For other types the
// call goes straight to Widget's search and skips the one in Layout.
Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    const Type type = getLayoutType();
    if (type == Type::VERTICAL || type == Type::HORIZONTAL) {
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    return Widget::findNextFocusedWidget(direction, current);
}

// --- sizes

void ScrollView::handleSizeChanged() {
    Layout::handleSizeChanged();
    _topBoundary = _contentSize.height;
    _rightBoundary = _contentSize.width;
    const Size& inner = _innerContainer->getContentSize();
    _innerContainer->setContentSize(
        Size(std::max(inner.width, _contentSize.width), std::max(inner.height, _contentSize.height)));
    // With the container's anchor at its lower left corner this aligns the top edges: a view 200
    // high with content 500 high gives y = -300, and -300 + 500 is 200 again.
    setInnerContainerPosition(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height));
    notifyBarsScrolled(outOfBoundaryAmount(Vec2::ZERO));
}

void ScrollView::setInnerContainerSize(const Size& size) {
    // The content is at least as large as the view on each axis: asking for 250 x 500 in a 300 x
    // 200 view gives 300 x 500. Written this way round, the comparison also replaces a NaN by the
    // view's size.
    const float width = size.width >= _contentSize.width ? size.width : _contentSize.width;
    const float height = size.height >= _contentSize.height ? size.height : _contentSize.height;
    _innerContainer->setContentSize(Size(width, height));
    Vec2 position = _innerContainer->getPosition();
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    const Size& inner = _innerContainer->getContentSize();
    // If the resize left the left edge off 0, x is set so that the edge is at 0 again. The anchor
    // counts: 0.5 in a container 300 wide gives x = 150.
    if (_innerContainer->getLeftBoundary() != 0.0f) {
        position.x = anchor.x * inner.width;
    }
    // Likewise for the top edge, which belongs at the view's height. With a view 200 high, content
    // 500 high and anchor 0, y becomes 200 - 500 = -300.
    if (_innerContainer->getTopBoundary() != _contentSize.height) {
        position.y = _contentSize.height - (1.0f - anchor.y) * inner.height;
    }
    setInnerContainerPosition(position);
    notifyBarsScrolled(Vec2::ZERO);
}

const Size& ScrollView::getInnerContainerSize() const {
    return _innerContainer->getContentSize();
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    // A NaN differs even from itself, so it would pass the equality test below and reach the
    // container; infinities are refused too.
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        log("ScrollView::setInnerContainerPosition: (%f, %f) is not a position; the content stays",
            position.x, position.y);
        return;
    }
    // An unchanged position raises no events, so a listener that sets the same position again does
    // not start another round.
    if (position == _innerContainer->getPosition()) {
        return;
    }
    _innerContainer->setPosition(position);
    // The cached amount belongs to the old position. It is marked stale before the edge checks and
    // the listeners, which may ask for it during this call.
    _outOfBoundaryAmountDirty = true;
    if (_bounceEnabled) {
        // Each edge is checked on its own, so content pulled past a corner reports two bounce
        // events. They come before CONTENT_MOVED.
        for (MoveDirection edge :
             {MoveDirection::TOP, MoveDirection::BOTTOM, MoveDirection::LEFT, MoveDirection::RIGHT}) {
            if (isOutOfBoundaryAt(edge)) {
                notifyEdgeEvent(edge, true);
            }
        }
    }
    notifyEvent(EventType::CONTENT_MOVED);
}

const Vec2& ScrollView::getInnerContainerPosition() const {
    return _innerContainer->getPosition();
}

// The set of bars depends on the direction, so the bars are rebuilt. Width, colour, opacity and
// the other settings of the old bars are not carried over; set them after the direction.
void ScrollView::setDirection(Direction direction) {
    _direction = direction;
    if (_scrollBarEnabled) {
        destroyScrollBars();
        createScrollBars();
    }
}

// There is one listener slot: a second call replaces the first listener, and an empty callback
// removes it.
void ScrollView::addEventListener(const ccScrollViewCallback& callback) {
    _eventCallback = callback;
}

// --- events

void ScrollView::notifyEvent(EventType event) {
    // The first callback may release the view, yet _ccEventCallback is read from it afterwards.
    // Both listeners get the same event, the second one as a plain int.
    const ScopedRetain self(this);
    if (_eventCallback) {
        _eventCallback(this, event);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(event));
    }
}

void ScrollView::notifyEdgeEvent(MoveDirection edge, bool bounce) {
    // The cast ties two enums together: an edge event has the number of its MoveDirection, and the
    // bounce event for that edge is 5 higher. An edge numbered 1 gives event 1, or 6 with bounce.
    // Renumbering either enum breaks this.
    notifyEvent(static_cast<EventType>(static_cast<int32_t>(edge) + (bounce ? 5 : 0)));
}

// --- scroll bars

void ScrollView::forEachBar(const std::function<void(ScrollViewBar*)>& apply) const {
    for (ScrollViewBar* bar : {_verticalScrollBar, _horizontalScrollBar}) {
        if (bar != nullptr) {
            apply(bar);
        }
    }
}

// The shared getters read one bar, the vertical one if present, since the shared setters write the
// same value to both.
ScrollViewBar* ScrollView::firstBar() const {
    return _verticalScrollBar != nullptr ? _verticalScrollBar : _horizontalScrollBar;
}

void ScrollView::notifyBarsScrolled(const Vec2& outOfBoundary) {
    forEachBar([&outOfBoundary](ScrollViewBar* bar) { bar->onScrolled(outOfBoundary); });
}

void ScrollView::createScrollBars() {
    // A bar is built only where its pointer is null, so a repeated call adds no second one. A
    // direction that is neither HORIZONTAL nor VERTICAL passes both tests and gets both bars.
    if (_direction != Direction::HORIZONTAL && _verticalScrollBar == nullptr) {
        _verticalScrollBar = ScrollViewBar::create(this, Direction::VERTICAL);
        if (_verticalScrollBar != nullptr) {
            addProtectedChild(_verticalScrollBar, kScrollBarZOrder);
        }
    }
    if (_direction != Direction::VERTICAL && _horizontalScrollBar == nullptr) {
        _horizontalScrollBar = ScrollViewBar::create(this, Direction::HORIZONTAL);
        if (_horizontalScrollBar != nullptr) {
            addProtectedChild(_horizontalScrollBar, kScrollBarZOrder);
        }
    }
}

void ScrollView::destroyScrollBars() {
    // Clearing the pointer matters as much as removing the child: createScrollBars() builds only
    // where it is null, and forEachBar() would otherwise call into a removed bar.
    if (_verticalScrollBar != nullptr) {
        removeProtectedChild(_verticalScrollBar, true);
        _verticalScrollBar = nullptr;
    }
    if (_horizontalScrollBar != nullptr) {
        removeProtectedChild(_horizontalScrollBar, true);
        _horizontalScrollBar = nullptr;
    }
}

void ScrollView::setScrollBarEnabled(bool enabled) {
    if (_scrollBarEnabled == enabled) {
        return;
    }
    // Past the early return the flag is sure to flip, so exactly one of the two blocks runs: the
    // old state tears the bars down, or the new one builds them.
    if (_scrollBarEnabled) {
        destroyScrollBars();
    }
    _scrollBarEnabled = enabled;
    if (_scrollBarEnabled) {
        createScrollBars();
    }
}

// The same offset goes to each bar the direction allows; the per-bar forms cope with a missing
// bar.
void ScrollView::setScrollBarPositionFromCorner(const Vec2& positionFromCorner) {
    if (_direction != Direction::HORIZONTAL) {
        setScrollBarPositionFromCornerForVertical(positionFromCorner);
    }
    if (_direction != Direction::VERTICAL) {
        setScrollBarPositionFromCornerForHorizontal(positionFromCorner);
    }
}

// The per-bar forms need their bar; without it they do nothing and the
// getters answer (0, 0).
void ScrollView::setScrollBarPositionFromCornerForVertical(const Vec2& positionFromCorner) {
    if (_verticalScrollBar != nullptr) {
        _verticalScrollBar->setPositionFromCorner(positionFromCorner);
    }
}

Vec2 ScrollView::getScrollBarPositionFromCornerForVertical() const {
    return _verticalScrollBar != nullptr ? _verticalScrollBar->getPositionFromCorner() : Vec2::ZERO;
}

void ScrollView::setScrollBarPositionFromCornerForHorizontal(const Vec2& positionFromCorner) {
    if (_horizontalScrollBar != nullptr) {
        _horizontalScrollBar->setPositionFromCorner(positionFromCorner);
    }
}

Vec2 ScrollView::getScrollBarPositionFromCornerForHorizontal() const {
    return _horizontalScrollBar != nullptr ? _horizontalScrollBar->getPositionFromCorner() : Vec2::ZERO;
}

void ScrollView::setScrollBarWidth(float width) {
    forEachBar([width](ScrollViewBar* bar) { bar->setWidth(width); });
}

// Without bars the shared getters answer with fixed values: width 0, white, opacity 255, no auto
// hide and a hide time of 0.
float ScrollView::getScrollBarWidth() const {
    ScrollViewBar* bar = firstBar();
    return bar != nullptr ? bar->getWidth() : 0.0f;
}

void ScrollView::setScrollBarColor(const Color3B& color) {
    forEachBar([&color](ScrollViewBar* bar) { bar->setColor(color); });
}

Color3B ScrollView::getScrollBarColor() const {
    ScrollViewBar* bar = firstBar();
    return bar != nullptr ? bar->getColor() : Color3B::WHITE;
}

void ScrollView::setScrollBarOpacity(uint8_t opacity) {
    forEachBar([opacity](ScrollViewBar* bar) { bar->setOpacity(opacity); });
}

uint8_t ScrollView::getScrollBarOpacity() const {
    ScrollViewBar* bar = firstBar();
    return bar != nullptr ? bar->getOpacity() : 255;
}

void ScrollView::setScrollBarAutoHideEnabled(bool enabled) {
    forEachBar([enabled](ScrollViewBar* bar) { bar->setAutoHideEnabled(enabled); });
}

bool ScrollView::isScrollBarAutoHideEnabled() const {
    ScrollViewBar* bar = firstBar();
    return bar != nullptr && bar->isAutoHideEnabled();
}

void ScrollView::setScrollBarAutoHideTime(float seconds) {
    forEachBar([seconds](ScrollViewBar* bar) { bar->setAutoHideTime(seconds); });
}

float ScrollView::getScrollBarAutoHideTime() const {
    ScrollViewBar* bar = firstBar();
    return bar != nullptr ? bar->getAutoHideTime() : 0.0f;
}

// --- touches on the view itself

// Each phase keeps the view alive: its events may drop the last other
// reference.
bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    const ScopedRetain self(this);
    const bool claimed = Layout::onTouchBegan(touch, event);
    // _hitted is read only after the base handler has run. While _isInterceptTouch is set, the
    // press has already come in through a child by way of interceptTouchEvent(), and handling it
    // here would count it twice.
    if (!_isInterceptTouch && _hitted) {
        handlePress(touch);
    }
    return claimed;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    const ScopedRetain self(this);
    Layout::onTouchMoved(touch, event);
    if (!_isInterceptTouch) {
        handleMove(touch);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    endOwnTouch(touch, [this, touch, event]() { Layout::onTouchEnded(touch, event); });
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    endOwnTouch(touch, [this, touch, event]() { Layout::onTouchCancelled(touch, event); });
}

// Shared end of an own touch, whether ended or cancelled; the two differ only in the base handler
// passed in.
void ScrollView::endOwnTouch(Touch* touch, const std::function<void()>& baseHandler) {
    const ScopedRetain self(this);
    // The widget base lets go of the touch's camera when the touch ends;
    // the release still measures its last step through it.
    Camera* camera = getHitCamera();
    // The extra reference keeps the camera alive across baseHandler(), whose events may remove it
    // from the scene. The release at the end of this method balances it.
    if (camera != nullptr) {
        camera->retain();
    }
    baseHandler();
    if (!_isInterceptTouch) {
        // The camera is put back just for handleRelease() and cleared again, so that no pointer to
        // it outlives the reference held here.
        setHitCamera(camera);
        handleRelease(touch);
        setHitCamera(nullptr);
    }
    // Cleared on both paths: a touch that a child reported has its release skipped above, and the
    // next touch on the view has to be handled as its own again.
    _isInterceptTouch = false;
    if (camera != nullptr) {
        camera->release();
    }
}

// --- touches taken over from children

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    if (!_touchEnabled) {
        Layout::interceptTouchEvent(event, sender, touch);
        return;
    }
    // A view that does not scroll drops the event here, without passing it on to Layout.
    if (_direction == Direction::NONE) {
        return;
    }
    const Vec2 location = touch->getLocation();
    switch (event) {
        case TouchEventType::BEGAN:
            // From here on the view's own touch handlers leave this touch alone, until the flag is
            // cleared on release.
            _isInterceptTouch = true;
            _touchBeganPosition = location;
            handlePress(touch);
            break;
        case TouchEventType::MOVED: {
            _touchMovePosition = location;
            // Measured from where the child was pressed, not from the last move, so a slow drag of
            // many small steps still adds up to the threshold.
            const Vec2 travel = sender->getTouchBeganPosition() - location;
            Vec2 distance = travel;
            // Only travel along the scroll axis counts: a sideways swipe on a button in a vertical
            // view leaves the button pressed. Other directions use the full diagonal.
            if (_direction == Direction::VERTICAL) {
                distance = Vec2(0.0f, std::fabs(travel.y));
            } else if (_direction == Direction::HORIZONTAL) {
                distance = Vec2(std::fabs(travel.x), 0.0f);
            }
            GLViewProtocol* view = Director::getInstance()->getOpenGLView();
            const float scaleX = view != nullptr ? view->getScaleX() : 1.0f;
            const float scaleY = view != nullptr ? view->getScaleY() : 1.0f;
            const float dpi = static_cast<float>(Device::getDPI());
            // Without a usable DPI the travel cannot be turned into inches, and dividing by 0
            // would make any movement count as far enough.
            if (dpi <= 0.0f) {
                break;
            }
            // The view scale turns points into pixels and the DPI turns those into inches. At
            // scale 1 and 160 dpi the default threshold equals 7 points: a drag of 8 gives 0.05
            // inch and is taken over, one of 6 gives 0.0375 and is not.
            const Vec2 inches(distance.x * scaleX / dpi, distance.y * scaleY / dpi);
            if (inches.length() > _childFocusCancelOffsetInInch) {
                sender->setHighlighted(false);
                handleMove(touch);
            }
            break;
        }
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            _touchEndPosition = location;
            handleRelease(touch);
            // A child that swallows its touches keeps the end of this one from the view, so the
            // flag has to be cleared here. Otherwise the view's own end handler still follows; it
            // needs the flag to skip a second release, and then clears it.
            if (sender->isSwallowTouches()) {
                _isInterceptTouch = false;
            }
            break;
    }
}

// --- cloning

Widget* ScrollView::createCloneInstance() {
    return ScrollView::create();
}

void ScrollView::copyClonedChildren(Widget* model) {
    Layout::copyClonedChildren(model);
}

void ScrollView::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<ScrollView*>(widget);
    // A model of another type is ignored altogether, including the properties that Layout could
    // have copied.
    if (model == nullptr) {
        return;
    }
    Layout::copyWidgetProperties(model);
    // The layout copies its own type field; the content's type is the one
    // that counts.
    setLayoutType(model->getLayoutType());
    // This may rebuild the clone's bars, so it precedes the bar settings at the end, which would
    // otherwise be lost with the old bars.
    setDirection(model->_direction);
    setInnerContainerPosition(model->getInnerContainerPosition());
    setInnerContainerSize(model->getInnerContainerSize());
    _topBoundary = model->_topBoundary;
    _bottomBoundary = model->_bottomBoundary;
    _leftBoundary = model->_leftBoundary;
    _rightBoundary = model->_rightBoundary;
    _pressed = model->_pressed;
    _childFocusCancelOffsetInInch = model->_childFocusCancelOffsetInInch;
    _touchMoveDisplacements = model->_touchMoveDisplacements;
    _touchMoveTimeDeltas = model->_touchMoveTimeDeltas;
    _touchMovePreviousTimestamp = model->_touchMovePreviousTimestamp;
    // A running auto scroll is copied with its progress, so the clone continues it from its own
    // update().
    _autoScrolling = model->_autoScrolling;
    _autoScrollAttenuate = model->_autoScrollAttenuate;
    _autoScrollStartPosition = model->_autoScrollStartPosition;
    _autoScrollTargetDelta = model->_autoScrollTargetDelta;
    _autoScrollTotalTime = model->_autoScrollTotalTime;
    _autoScrollAccumulatedTime = model->_autoScrollAccumulatedTime;
    _autoScrollCurrentlyOutOfBoundary = model->_autoScrollCurrentlyOutOfBoundary;
    _autoScrollBraking = model->_autoScrollBraking;
    _autoScrollBrakingStartPosition = model->_autoScrollBrakingStartPosition;
    setInertiaScrollEnabled(model->_inertiaScrollEnabled);
    setBounceEnabled(model->_bounceEnabled);
    // The listener arrives after the position and size have been set, so it does not hear of the
    // moves made while copying.
    _eventCallback = model->_eventCallback;
    _ccEventCallback = model->_ccEventCallback;
    // The bars have to exist before their settings are copied, as the setters do nothing without
    // them. If the model has its bars disabled, the clone's are removed here and the block below
    // is skipped.
    setScrollBarEnabled(model->_scrollBarEnabled);
    if (_scrollBarEnabled) {
        if (_direction != Direction::HORIZONTAL) {
            setScrollBarPositionFromCornerForVertical(model->getScrollBarPositionFromCornerForVertical());
        }
        if (_direction != Direction::VERTICAL) {
            setScrollBarPositionFromCornerForHorizontal(model->getScrollBarPositionFromCornerForHorizontal());
        }
        setScrollBarWidth(model->getScrollBarWidth());
        setScrollBarColor(model->getScrollBarColor());
        setScrollBarAutoHideEnabled(model->isScrollBarAutoHideEnabled());
        setScrollBarAutoHideTime(model->getScrollBarAutoHideTime());
    }
}

}  // namespace ui
}  // namespace lark
