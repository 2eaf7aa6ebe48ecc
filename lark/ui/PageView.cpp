// lark::ui::PageView: pages, page turns from touches, the page-turn event,
// the indicator and cloning.
#include "lark/ui/PageView.h"

#include <algorithm>
#include <cmath>

#include "lark/base/ScopedRetain.h"
#include "lark/ui/PageViewIndicator.h"

namespace lark {
namespace ui {

namespace {
// Release speeds from this on turn a page; slower ones snap back.
constexpr float kPageTurnSpeed = 500.0f;
constexpr float kDefaultAutoScrollStopEpsilon = 0.001f;
constexpr int32_t kIndicatorZOrder = 10000;
const Color3B kSelectedDotColor(100, 100, 255);
// Given as both the view's anchor and the page's, so a page's middle lands on the view's middle.
const Vec2 kCentre(0.5f, 0.5f);
// Indicator anchors are fractions of the view's size: in a 400 x 300 view this one gives (200,
// 30).
const Vec2 kHorizontalIndicatorAnchor(0.5f, 0.1f);
const Vec2 kVerticalIndicatorAnchor(0.1f, 0.5f);
}  // namespace

PageView* PageView::create() {
    return createAutoreleased<PageView>();
}

Ref* PageView::createInstance() {
    return PageView::create();
}

// Both page indices start at the same -1, so a scroll that ends before they differ reports no
// turn.
PageView::PageView()
    : _indicator(nullptr),
      _indicatorPositionAsAnchorPoint(kHorizontalIndicatorAnchor),
      _currentPageIndex(-1),
      _listeningForPageTurns(false),
      _autoScrollStopEpsilon(kDefaultAutoScrollStopEpsilon),
      _previousPageIndex(-1),
      _isTouchBegin(false) {}

PageView::~PageView() {
    _pageViewEventListener = nullptr;
}

bool PageView::init() {
    if (!ListView::init()) {
        return false;
    }
    // There is no indicator yet, so beyond the list's own work this only sets the anchor for a
    // horizontal view.
    setDirection(Direction::HORIZONTAL);
    ListView::setMagneticType(MagneticType::CENTER);
    setScrollBarEnabled(false);
    return true;
}

std::string PageView::getDescription() const {
    return "PageView";
}

// --- pages

void PageView::addPage(Widget* page) {
    pushBackCustomItem(page);
}

void PageView::insertPage(Widget* page, int index) {
    insertCustomItem(page, index);
}

void PageView::removePage(Widget* page) {
    removeItem(getIndex(page));
}

void PageView::removePageAtIndex(std::ptrdiff_t index) {
    removeItem(index);
}

void PageView::removeAllPages() {
    removeAllChildren();
}

void PageView::setCurrentPageIndex(std::ptrdiff_t index) {
    // The index is not stored here; moveContentBy reads it back from the centred page when the
    // content moves.
    jumpToItem(index, kCentre, kCentre);
}

void PageView::scrollToPage(std::ptrdiff_t index) {
    scrollToItem(index);
}

void PageView::scrollToPage(std::ptrdiff_t index, float time) {
    scrollToItem(index, time);
}

void PageView::scrollToItem(std::ptrdiff_t index) {
    ListView::scrollToItem(index, kCentre, kCentre, getScrollDuration());
}

void PageView::scrollToItem(std::ptrdiff_t index, float time) {
    // Written as "at least 0" so that NaN, which fails every comparison, takes the default
    // duration along with negative times. A time of 0 is passed on as it is.
    ListView::scrollToItem(index, kCentre, kCentre, time >= 0.0f ? time : getScrollDuration());
}

std::ptrdiff_t PageView::centrePageIndex() {
    return getIndex(getCenterItemInCurrentView());
}

// Sizes the page to the view before the list applies its own layout parameter. A null item skips
// the sizing but still reaches the list.
void PageView::applyItemLayoutParameter(Widget* item) {
    if (item != nullptr) {
        item->setContentSize(_contentSize);
    }
    ListView::applyItemLayoutParameter(item);
}

void PageView::markItemsChanged() {
    ListView::markItemsChanged();
    if (_indicator != nullptr) {
        // Keeps one dot per page whenever the items change. The highlight is not moved here: which
        // page is centred is only known after the layout, so doLayout does that.
        _indicator->reset(static_cast<std::ptrdiff_t>(getItems().size()));
    }
}

// --- layout

void PageView::forceDoLayout() {
    ListView::forceDoLayout();
}

void PageView::doLayout() {
    // Read before the list's layout runs, since that layout may clear the flag. The centred page
    // is then looked up after it, when the pages have their new places.
    const bool dirty = isInnerContainerLayoutDirty();
    ListView::doLayout();
    if (dirty && _indicator != nullptr) {
        _indicator->highlightIndex(centrePageIndex());
    }
}

void PageView::handleSizeChanged() {
    ListView::handleSizeChanged();
    // The indicator is kept as a fraction of the view, so a new size needs a new position.
    placeIndicator();
}

// Puts the direction's default anchor back, so an anchor chosen with
// setIndicatorPositionAsAnchorPoint has to be set again after this call. A direction that is
// neither horizontal nor vertical leaves the anchor alone.
void PageView::setDirection(Direction direction) {
    ListView::setDirection(direction);
    if (direction == Direction::HORIZONTAL) {
        _indicatorPositionAsAnchorPoint = kHorizontalIndicatorAnchor;
    } else if (direction == Direction::VERTICAL) {
        _indicatorPositionAsAnchorPoint = kVerticalIndicatorAnchor;
    }
    if (_indicator != nullptr) {
        _indicator->setDirection(direction);
        placeIndicator();
    }
}

// --- touches and turns

void PageView::moveContentBy(const Vec2& delta, bool canStartBounceBack) {
    ListView::moveContentBy(delta, canStartBounceBack);
    // Looked up again on each move, so by the time of a release the index already names the page
    // nearest the centre, which may not be the page the touch began on.
    _currentPageIndex = centrePageIndex();
    if (_indicator != nullptr) {
        _indicator->highlightIndex(_currentPageIndex);
    }
}

void PageView::handlePress(Touch* touch) {
    ListView::handlePress(touch);
    // The flag stays set until pageTurningEvent clears it. A further press before then keeps the
    // first press's start page, which is the page the end of the scroll is compared with.
    if (!_isTouchBegin) {
        _currentPageIndex = centrePageIndex();
        _previousPageIndex = _currentPageIndex;
        _isTouchBegin = true;
    }
}

void PageView::handleRelease(Touch* touch) {
    // The scroll view's release: the page view decides how the motion ends.
    ScrollView::handleRelease(touch);
    const std::ptrdiff_t pageCount = static_cast<std::ptrdiff_t>(getItems().size());
    if (pageCount == 0) {
        return;
    }
    const Vec2 velocity = flattenToDirection(touchMoveVelocity());
    Widget* current = getItem(_currentPageIndex);
    // The index can be without a page, for instance while it is still -1. There is no neighbour to
    // count from then, so the view snaps.
    if (velocity.length() < kPageTurnSpeed || current == nullptr) {
        startMagneticSnap();
        return;
    }
    // The way the content still has to travel to centre the current page, cut to the scroll
    // direction like the velocity so that their signs can be compared.
    const Vec2 toCentre =
        flattenToDirection(itemDestination(kCentre, current, kCentre) - getInnerContainerPosition());
    // A positive product means both point the same way. With a velocity of -800 and -120 left to
    // go, the product is 96000: the swipe is already bringing the current page to the centre, so
    // turning would skip past it.
    if (velocity.x * toCentre.x > 0.0f || velocity.y * toCentre.y > 0.0f) {
        // The swipe goes back towards the current page.
        startMagneticSnap();
        return;
    }
    // A swipe to the left or upwards goes on, any other goes back. At -800 along x, page 1 of 3
    // gives index 2; page 2 gives 3, which the next line holds at 2. A swipe back from page 0
    // gives -1, held at 0.
    std::ptrdiff_t index = _currentPageIndex + ((velocity.y > 0.0f || velocity.x < 0.0f) ? 1 : -1);
    index = std::max<std::ptrdiff_t>(std::min(index, pageCount - 1), 0);
    // This is the target, not a lasting value: moveContentBy writes the index again from the
    // centred page while the scroll runs, and it settles as the new page reaches the centre.
    _currentPageIndex = index;
    scrollToItem(index);
}

void PageView::addEventListener(const ccPageViewCallback& callback) {
    _pageViewEventListener = callback;
    // The scroll listener is installed even for an empty callback; pageTurningEvent tests the
    // callback before calling it.
    listenForPageTurns();
}

void PageView::listenForPageTurns() {
    // Remembered so that copyWidgetProperties knows whether a clone needs a listener of its own.
    _listeningForPageTurns = true;
    ScrollView::addEventListener([this](Ref*, ScrollView::EventType type) {
        // A snap back to the start page also ends a scroll, but leaves the two indices equal and
        // so reports nothing.
        if (type == ScrollView::EventType::AUTO_SCROLL_ENDED && _previousPageIndex != _currentPageIndex) {
            pageTurningEvent();
        }
    });
}

void PageView::pageTurningEvent() {
    // A callback may drop the last reference to this view, and members are still read and written
    // after the calls.
    const ScopedRetain self(this);
    if (_pageViewEventListener) {
        _pageViewEventListener(this, EventType::TURNING);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(EventType::TURNING));
    }
    // Lets the next press record a new start page. Without this the next turn would be compared
    // with an old one.
    _isTouchBegin = false;
}

// --- indicator

void PageView::setIndicatorEnabled(bool enabled) {
    // The pointer itself is the enabled state, so enabling twice keeps the existing indicator and
    // its settings.
    if (enabled == (_indicator != nullptr)) {
        return;
    }
    if (enabled) {
        _indicator = PageViewIndicator::create();
        if (_indicator == nullptr) {
            return;
        }
        _indicator->setDirection(_direction);
        // A protected child stays apart from the list's items, so it is not counted as a page.
        addProtectedChild(_indicator, kIndicatorZOrder);
        _indicator->setSelectedIndexColor(kSelectedDotColor);
        // Dots for the pages there are already.
        _indicator->reset(static_cast<std::ptrdiff_t>(getItems().size()));
        _indicator->highlightIndex(_currentPageIndex);
        placeIndicator();
    } else {
        removeProtectedChild(_indicator, true);
        // The pointer is the test for an indicator everywhere in this class, so it must not
        // outlive the node.
        _indicator = nullptr;
    }
}

void PageView::placeIndicator() {
    if (_indicator != nullptr) {
        _indicator->setPosition(Vec2(_contentSize.width * _indicatorPositionAsAnchorPoint.x,
                                     _contentSize.height * _indicatorPositionAsAnchorPoint.y));
    }
}

void PageView::setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint) {
    _indicatorPositionAsAnchorPoint = positionAsAnchorPoint;
    placeIndicator();
}

// Turns the position back into a fraction so that it survives a resize: x = 100 in a view 400 wide
// is stored as 0.25, and a width of 800 then puts the indicator at 200.
void PageView::setIndicatorPosition(const Vec2& position) {
    if (_indicator == nullptr) {
        return;
    }
    // A view without a size on an axis keeps that axis of the anchor (a
    // division by 0 would make it infinite or NaN).
    if (_contentSize.width != 0.0f) {
        _indicatorPositionAsAnchorPoint.x = position.x / _contentSize.width;
    }
    if (_contentSize.height != 0.0f) {
        _indicatorPositionAsAnchorPoint.y = position.y / _contentSize.height;
    }
    // Set directly, so the indicator takes the given point even on an axis where the view has no
    // size.
    _indicator->setPosition(position);
}

Vec2 PageView::getIndicatorPosition() const {
    if (_indicator != nullptr) {
        return _indicator->getPosition();
    }
    // The same product as in placeIndicator, so the answer is where an indicator would be put if
    // enabled now.
    return Vec2(_contentSize.width * _indicatorPositionAsAnchorPoint.x,
                _contentSize.height * _indicatorPositionAsAnchorPoint.y);
}

void PageView::setIndicatorSpaceBetweenIndexNodes(float space) {
    if (_indicator != nullptr) {
        _indicator->setSpaceBetweenIndexNodes(space);
    }
}

float PageView::getIndicatorSpaceBetweenIndexNodes() const {
    // Repeats kDefaultSpaceBetweenIndexNodes of PageViewIndicator.cpp; change the two together.
    return _indicator != nullptr ? _indicator->getSpaceBetweenIndexNodes() : 23.0f;
}

void PageView::setIndicatorSelectedIndexColor(const Color3B& color) {
    if (_indicator != nullptr) {
        _indicator->setSelectedIndexColor(color);
    }
}

Color3B PageView::getIndicatorSelectedIndexColor() const {
    return _indicator != nullptr ? _indicator->getSelectedIndexColor() : kSelectedDotColor;
}

void PageView::setIndicatorIndexNodesColor(const Color3B& color) {
    if (_indicator != nullptr) {
        _indicator->setIndexNodesColor(color);
    }
}

Color3B PageView::getIndicatorIndexNodesColor() const {
    // This white and the scale of 1 below match the values PageViewIndicator's constructor sets.
    return _indicator != nullptr ? _indicator->getIndexNodesColor() : Color3B::WHITE;
}

void PageView::setIndicatorIndexNodesScale(float scale) {
    if (_indicator != nullptr) {
        _indicator->setIndexNodesScale(scale);
        _indicator->highlightIndex(_currentPageIndex);
    }
}

float PageView::getIndicatorIndexNodesScale() const {
    return _indicator != nullptr ? _indicator->getIndexNodesScale() : 1.0f;
}

void PageView::setIndicatorIndexNodesTexture(const std::string& texName, TextureSource texType) {
    if (_indicator != nullptr) {
        _indicator->setIndexNodesTexture(texName, texType);
        // An image of another size moves the dots, and the highlight only follows when it is
        // placed again.
        _indicator->highlightIndex(_currentPageIndex);
    }
}

// --- cloning

Widget* PageView::createCloneInstance() {
    return PageView::create();
}

void PageView::copyWidgetProperties(Widget* widget) {
    // A widget of another type is left out altogether: not even the list's properties are copied
    // from it.
    auto* model = dynamic_cast<PageView*>(widget);
    if (model == nullptr) {
        return;
    }
    ListView::copyWidgetProperties(model);
    _pageViewEventListener = model->_pageViewEventListener;
    // The model's scroll listener reports the model's turns: the clone
    // listens for its own.
    if (model->_listeningForPageTurns) {
        listenForPageTurns();
    }
    _ccEventCallback = model->_ccEventCallback;
    _currentPageIndex = model->_currentPageIndex;
    _previousPageIndex = model->_previousPageIndex;
    _autoScrollStopEpsilon = model->_autoScrollStopEpsilon;
    // Comes after the list's copy, because a setDirection call during that copy would put the
    // default anchor back.
    _indicatorPositionAsAnchorPoint = model->_indicatorPositionAsAnchorPoint;
    _isTouchBegin = model->_isTouchBegin;
}

}  // namespace ui
}  // namespace lark
