// lark::extension::ScrollView: construction, the container and its
// children, offsets and their limits, zooming.
#include "lark/extensions/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "lark/actions/ActionTween.h"
#include "lark/actions/CallFuncN.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/Sequence.h"
#include "lark/base/Log.h"
#include "lark/extensions/FiniteValues.h"
#include "lark/extensions/NodeVisibility.h"
#include "lark/scene/Action.h"

namespace lark {
namespace extension {

namespace {

// Builds the scroll view and moves, sizes and zooms its container, which is itself a child of the
// view. Children added to the view are passed on to the container while there is one, and the
// content offset is simply the container's position. Unanimated moves and zooms end in
// setContentOffset, which checks the value, clamps it when the view does not bounce and tells the
// delegate. Animated ones run as actions, with a scheduled step reporting scroll progress. The
// delegate may take the container away during a call, so code that goes on afterwards tests
// _container again.
constexpr float kDefaultViewSide = 200.0f;
// Animated offsets and zooms without a duration of their own.
constexpr float kAnimationDuration = 0.15f;
// Bounce limits lie this fraction of the view beyond the offset limits.
constexpr float kBounceFraction = 0.2f;
// Room reserved up front, not a limit; onTouchBegan decides how many touches are held.
constexpr std::size_t kTouchCapacity = 15;

float clampInto(float value, float low, float high) {
    // The low bound wins when the two cross (content smaller than the view).
    return std::max(low, std::min(high, value));
}

}  // namespace

ScrollView* ScrollView::create() {
    return createAutoreleased<ScrollView>();
}

ScrollView* ScrollView::create(const Size& size, Node* container) {
    return createAutoreleasedBy<ScrollView>(
        [&](ScrollView* view) { return view->initWithViewSize(size, container); });
}

ScrollView::ScrollView() {
    _touches.reserve(kTouchCapacity);
}

ScrollView::~ScrollView() {
    // The finishing callback captures this view, and the container can outlive the view if someone
    // else retains it. The action is therefore stopped before the view's own reference to it is
    // released.
    if (_animatedScrollAction != nullptr) {
        if (_container != nullptr) {
            _container->stopAction(_animatedScrollAction);
        }
        _animatedScrollAction->release();
        _animatedScrollAction = nullptr;
    }
}

std::string ScrollView::getDescription() const {
    return "<ScrollView | Tag = " + std::to_string(getTag()) + ">";
}

bool ScrollView::init() {
    return initWithViewSize(Size(kDefaultViewSide, kDefaultViewSide), nullptr);
}

bool ScrollView::initWithViewSize(const Size& size, Node* container) {
    // The base layer has to be ready before touch settings and children are applied to it.
    if (!Layer::init()) {
        return false;
    }
    // Kept only as the child that holds it: one that cannot be adopted (it
    // has a parent) is refused before anything changes.
    if (container != nullptr && !canAdopt(container, "ScrollView::initWithViewSize")) {
        return false;
    }
    Node* content = container;
    if (content == nullptr) {
        content = Layer::create();
        if (content == nullptr) {
            return false;
        }
        // Only a container made here gets its anchor set to the lower-left corner; one passed in
        // keeps its own, which minContainerOffset and maxContainerOffset take into account.
        content->setIgnoreAnchorPointForPosition(false);
        content->setAnchorPoint(Vec2::ZERO);
    }
    // Must be set before addChild below: addChild compares its argument with _container to tell
    // the container, which goes into the view, from content, which goes into the container.
    _container = content;
    _viewSize = size;
    // Called on Node directly because this class's setContentSize resizes the container instead of
    // the view.
    Node::setContentSize(size);

    setTouchMode(kTouchesOneByOne);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    _touches.clear();
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;

    _container->setPosition(Vec2::ZERO);
    _touchLength = 0.0f;
    // Kept only as the child that holds it (adoption was judged above).
    addChild(content);
    // With both limits at 1, setZoomScale clamps every request to 1, so zooming has no effect
    // until the limits are changed.
    _minScale = 1.0f;
    _maxScale = 1.0f;
    return true;
}

// --- the view and its container

void ScrollView::setViewSize(const Size& size) {
    _viewSize = size;
    Node::setContentSize(size);
}

void ScrollView::setContainer(Node* container) {
    if (container == nullptr) {
        return;
    }
    // Kept only as the child that holds it: one that cannot be adopted is
    // refused before the current one goes.
    if (container != _container && !canAdopt(container, "ScrollView::setContainer")) {
        return;
    }
    // It may be the current container, which the removal below releases.
    container->retain();
    // Empties the old container, stops what moves it and clears _container. Passing the current
    // container again therefore also loses its children.
    removeAllChildrenWithCleanup(true);
    // Assigned before addChild, as in initWithViewSize, so that the new container goes into the
    // view itself.
    _container = container;
    _container->setIgnoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2::ZERO);
    addChild(container);
    setViewSize(_viewSize);
    container->release();
}

void ScrollView::setContentSize(const Size& size) {
    if (_container == nullptr) {
        return;
    }
    // The limits depend on the container's size, so the bounce limits that the inertia reads are
    // recomputed straight after the change.
    _container->setContentSize(size);
    updateInset();
}

const Size& ScrollView::getContentSize() const {
    return _container != nullptr ? _container->getContentSize() : Node::getContentSize();
}

void ScrollView::addChild(Node* child) {
    if (child == nullptr) {
        Layer::addChild(child);
        return;
    }
    // The child's own order and name are handed on, so this form and the next end in the overload
    // taking a name, which picks the parent.
    addChild(child, child->getLocalZOrder(), child->getName());
}

void ScrollView::addChild(Node* child, int32_t localZOrder) {
    if (child == nullptr) {
        Layer::addChild(child, localZOrder);
        return;
    }
    addChild(child, localZOrder, child->getName());
}

void ScrollView::addChild(Node* child, int32_t localZOrder, int32_t tag) {
    // A null child or the container itself falls through to Layer; anything else goes into the
    // container while there is one.
    if (child != nullptr && child != _container && _container != nullptr) {
        _container->addChild(child, localZOrder, tag);
        return;
    }
    if (child != nullptr && child != _container) {
        log("ScrollView::addChild: no container; the child goes into the scroll view itself");
    }
    Layer::addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int32_t localZOrder, const std::string& name) {
    if (child != nullptr && child != _container && _container != nullptr) {
        _container->addChild(child, localZOrder, name);
        return;
    }
    if (child != nullptr && child != _container) {
        log("ScrollView::addChild: no container; the child goes into the scroll view itself");
    }
    Layer::addChild(child, localZOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    // Children held directly by the view are the container and those added while there was none;
    // these are removed from the layer, others from the container.
    if (_container == nullptr || child == _container || child == nullptr || child->getParent() == this) {
        if (child != nullptr && child == _container) {
            // Nothing may scroll, size or zoom a container that went.
            dropContainer();
        }
        Layer::removeChild(child, cleanup);
        return;
    }
    _container->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (_container != nullptr) {
        // The container is emptied while still attached, then forgotten, and only then removed
        // with the view's other direct children. Forgetting it last would leave the scroll action
        // to be stopped on a node that may be gone.
        _container->removeAllChildrenWithCleanup(cleanup);
    }
    dropContainer();
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::dropContainer() {
    if (_container == nullptr) {
        return;
    }
    if (_animatedScrollAction != nullptr) {
        // Stopped through the container it runs on, so this has to precede clearing _container.
        _container->stopAction(_animatedScrollAction);
        _animatedScrollAction->release();
        _animatedScrollAction = nullptr;
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::animatedScrollStep));
    }
    unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::decelerateStep));
    _container = nullptr;
}

// --- offsets

Vec2 ScrollView::getContentOffset() const {
    return _container != nullptr ? _container->getPosition() : Vec2::ZERO;
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimationDuration);
        return;
    }
    if (_container == nullptr) {
        return;
    }
    // Rejected before it reaches the container's position, since later drags and zooms add to that
    // position and would carry a NaN or infinity along.
    if (!isFinitePoint(offset)) {
        log("ScrollView::setContentOffset: the offset (%f, %f) is not finite; ignored", offset.x, offset.y);
        return;
    }
    Vec2 target = offset;
    // A bouncing view may be placed beyond its limits; settleContainer brings it back. Otherwise,
    // with a 200 wide view and 500 wide content anchored at zero, x is held to -300..0, so -350
    // becomes -300.
    if (!_bounceable) {
        const Vec2 low = minContainerOffset();
        const Vec2 high = maxContainerOffset();
        target.x = clampInto(target.x, low.x, high.x);
        target.y = clampInto(target.y, low.y, high.y);
    }
    _container->setPosition(target);
    notifyDidScroll();
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float duration) {
    if (_animatedScrollAction != nullptr) {
        // Stopping the earlier move notifies the delegate, which may drop the container, so
        // _container is tested after this call and not before.
        stopAnimatedContentOffset();
    }
    if (_container == nullptr) {
        return;
    }
    if (!isFinitePoint(offset)) {
        log("ScrollView::setContentOffsetInDuration: the offset (%f, %f) is not finite; ignored", offset.x,
            offset.y);
        return;
    }
    FiniteTimeAction* move = MoveTo::create(duration, offset);
    // Not the selector form, which retains the view: the view keeps the
    // action, and stops it before it goes.
    FiniteTimeAction* finished = CallFuncN::create([this](Node* node) { animatedScrollFinished(node); });
    Action* sequence = Sequence::create(move, finished, nullptr);
    if (sequence == nullptr) {
        log("ScrollView::setContentOffsetInDuration: the animation could not be made");
        return;
    }
    _animatedScrollAction = _container->runAction(sequence);
    if (_animatedScrollAction != nullptr) {
        // The view holds its own reference so that the pointer stays valid for a later stopAction,
        // even once the move has ended and the container has let go of it.
        _animatedScrollAction->retain();
    }
    // The action changes the position without passing through setContentOffset, so this step is
    // what reports the movement to the delegate.
    schedule(static_cast<SEL_SCHEDULE>(&ScrollView::animatedScrollStep));
}

void ScrollView::stopAnimatedContentOffset() {
    if (_animatedScrollAction != nullptr) {
        if (_container != nullptr) {
            _container->stopAction(_animatedScrollAction);
        }
        _animatedScrollAction->release();
        _animatedScrollAction = nullptr;
    }
    unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::animatedScrollStep));
    notifyDidScroll();
}

void ScrollView::animatedScrollStep(float /*dt*/) {
    // A finger now drives the container and its moves are reported by setContentOffset, so the
    // step stops reporting.
    if (_dragging) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::animatedScrollStep));
        return;
    }
    notifyDidScroll();
}

void ScrollView::animatedScrollFinished(Node* /*node*/) {
    unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::animatedScrollStep));
    notifyDidScroll();
}

void ScrollView::notifyDidScroll() {
    if (_delegate != nullptr) {
        _delegate->scrollViewDidScroll(this);
    }
}

Vec2 ScrollView::minContainerOffset() const {
    if (_container == nullptr) {
        return Vec2::ZERO;
    }
    const Vec2 anchor =
        _container->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : _container->getAnchorPoint();
    const Size& size = _container->getContentSize();
    // The offset at which the content's far edge meets the view's far edge. For a 200 wide view
    // and 500 wide content anchored at zero this is 200 - 500 = -300, and at scale 2 it is 200 -
    // 1000 = -800. Content narrower than the view gives a positive value, above the maximum.
    return Vec2(_viewSize.width - (1.0f - anchor.x) * size.width * _container->getScaleX(),
                _viewSize.height - (1.0f - anchor.y) * size.height * _container->getScaleY());
}

Vec2 ScrollView::maxContainerOffset() const {
    if (_container == nullptr) {
        return Vec2::ZERO;
    }
    const Vec2 anchor =
        _container->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : _container->getAnchorPoint();
    const Size& size = _container->getContentSize();
    // The offset at which the content's near edge meets the view's origin: 0 for an anchor at
    // zero, 250 for 500 wide content anchored at its middle.
    return Vec2(anchor.x * size.width * _container->getScaleX(),
                anchor.y * size.height * _container->getScaleY());
}

void ScrollView::updateInset() {
    if (_container == nullptr) {
        return;
    }
    const Vec2 bounce(_viewSize.width * kBounceFraction, _viewSize.height * kBounceFraction);
    // For a 200 wide view with offset limits -300..0 the bounce is 40, giving -340..40.
    // decelerateStep stops the inertia at these limits when the view bounces.
    _maxInset = maxContainerOffset() + bounce;
    _minInset = minContainerOffset() - bounce;
}

// --- zoom

float ScrollView::getZoomScale() const {
    return _container != nullptr ? _container->getScale() : 1.0f;
}

void ScrollView::setZoomScale(float scale) {
    if (_container == nullptr || _container->getScale() == scale) {
        return;
    }
    if (!std::isfinite(scale)) {
        log("ScrollView::setZoomScale: the scale %f is not finite; ignored", scale);
        return;
    }
    // The point to keep fixed on screen, in world space: the pinch's
    // middle while two fingers pinch, else the middle of the view.
    const Vec2 centre = _touchLength == 0.0f
                            ? convertToWorldSpace(Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f))
                            : convertToWorldSpace(_touchPoint);
    // Taken before the scale changes, to remember which point of the content lies under the fixed
    // point.
    const Vec2 inContainer = _container->convertToNodeSpace(centre);
    _container->setScale(clampInto(scale, _minScale, _maxScale));
    // Where that same content point lands after scaling; its drift is undone below. For an
    // unscaled 200 wide view at the world origin with its container at 0, going from scale 1 to 2
    // moves the point from 100 to 200, so the offset becomes 0 + (100 - 200) = -100.
    const Vec2 moved = _container->convertToWorldSpace(inContainer);
    if (_delegate != nullptr) {
        _delegate->scrollViewDidZoom(this);
    }
    // The delegate just called may have removed the container.
    if (_container != nullptr) {
        setContentOffset(_container->getPosition() + (centre - moved));
    }
}

void ScrollView::setZoomScale(float scale, bool animated) {
    if (animated) {
        setZoomScaleInDuration(scale, kAnimationDuration);
    } else {
        setZoomScale(scale);
    }
}

void ScrollView::setZoomScaleInDuration(float scale, float duration) {
    // Written as a negation so that a NaN duration, like zero or a negative one, zooms at once.
    if (!(duration > 0.0f)) {
        setZoomScale(scale);
        return;
    }
    if (_container == nullptr || _container->getScale() == scale) {
        return;
    }
    if (!std::isfinite(scale)) {
        log("ScrollView::setZoomScaleInDuration: the scale %f is not finite; ignored", scale);
        return;
    }
    // The tween runs on the view and feeds its values to updateTweenAction.
    if (ActionTween* tween = ActionTween::create(duration, "zoomScale", _container->getScale(), scale)) {
        runAction(tween);
    }
}

void ScrollView::updateTweenAction(float value, const std::string& /*key*/) {
    // Each step is a full zoom: clamped, kept about the fixed point and reported to the delegate.
    setZoomScale(value);
}

// --- visibility

bool ScrollView::isNodeVisible(Node* node) const {
    if (_container == nullptr || node == nullptr) {
        return false;
    }
    const Vec2 offset = getContentOffset();
    const float scale = getZoomScale();
    // Guards the divisions below; at scale zero nothing has an area to show.
    if (scale == 0.0f) {
        return false;
    }
    // The view's window in the container's own space, for a container anchored at zero. With
    // offset -100, scale 2 and a 200 wide view it starts at 50 and is 100 wide. A node's bounding
    // box is in its parent's space, so the two compare directly only for the container's own
    // children.
    const Rect visible(-offset.x / scale, -offset.y / scale, _viewSize.width / scale,
                       _viewSize.height / scale);
    return visible.intersectsRect(node->getBoundingBox());
}

bool ScrollView::hasVisibleParents() const {
    return allVisibleFrom(getParent());
}

// The view itself pauses and resumes too: entering the stage resumes a node
// through resume(), and a view left paused would never hear a touch or run
// its inertia.
void ScrollView::pause() {
    Layer::pause();
    if (_container == nullptr) {
        return;
    }
    _container->pause();
    // A copy, so that a change to the container's child list during the loop does not disturb the
    // iteration.
    const Vector<Node*> children(_container->getChildren());
    for (Node* child : children) {
        child->pause();
    }
}

void ScrollView::resume() {
    Layer::resume();
    if (_container == nullptr) {
        return;
    }
    const Vector<Node*> children(_container->getChildren());
    for (Node* child : children) {
        child->resume();
    }
    _container->resume();
}

void ScrollView::setTouchEnabled(bool enabled) {
    Layer::setTouchEnabled(enabled);
    // onTouchBegan refuses touches while _touchMoved is set, so a drag cut off here must not leave
    // it behind.
    if (!enabled) {
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
    }
}

}  // namespace extension
}  // namespace lark
