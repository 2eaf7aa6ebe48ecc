/*
 * Moves the target opposite to a followed node, holding each axis inside limits when a world
 * rectangle was given. Initialisation works out the half-screen point and the limits once, and
 * step only reads them. The followed node stays retained until the destructor or another
 * initialisation, so isDone and step can still ask it after it has left the scene.
 */
#include "lark/actions/Follow.h"

#include <algorithm>

#include "lark/base/Log.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"

namespace lark {

namespace {

bool isAllZero(const Rect& rect) {
    return rect.origin.x == 0.0f && rect.origin.y == 0.0f && rect.size.width == 0.0f &&
           rect.size.height == 0.0f;
}

// The limits may come in either order: step passes left (the lower) first for x, but top (the
// higher) first for y.
float limited(float value, float limitA, float limitB) {
    const float lower = std::min(limitA, limitB);
    const float upper = std::max(limitA, limitB);
    if (value < lower) {
        return lower;
    }
    if (value > upper) {
        return upper;
    }
    return value;
}

}  // namespace

Follow* Follow::create(Node* followedNode, const Rect& rect) {
    return createWithOffset(followedNode, 0.0f, 0.0f, rect);
}

Follow* Follow::createWithOffset(Node* followedNode, float offsetX, float offsetY, const Rect& rect) {
    return createAutoreleased<Follow>(&Follow::initWithTargetAndOffset, followedNode, offsetX, offsetY, rect);
}

Follow::~Follow() {
    if (_followedNode != nullptr) {
        _followedNode->release();
    }
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect) {
    return initWithTargetAndOffset(followedNode, 0.0f, 0.0f, rect);
}

bool Follow::initWithTargetAndOffset(Node* followedNode, float offsetX, float offsetY, const Rect& rect) {
    if (followedNode == nullptr) {
        log("Follow::initWithTarget error: followedNode is nullptr!");
        return false;
    }
    // Retaining before releasing matters when the same node is passed again: its last reference
    // cannot drop in between.
    followedNode->retain();
    if (_followedNode != nullptr) {
        _followedNode->release();
    }
    _followedNode = followedNode;
    _worldRect = rect;
    _boundarySet = !isAllZero(rect);
    _boundaryFullyCovered = false;

    const Size& winSize = Director::getInstance()->getWinSize();
    _fullScreenSize.set(winSize.width, winSize.height);
    _halfScreenSize.set(winSize.width * 0.5f + offsetX, winSize.height * 0.5f + offsetY);
    _offsetX = offsetX;
    _offsetY = offsetY;

    if (_boundarySet) {
        // On a 480 wide screen, a world from x = 0 to 1000 gives left -520 and right 0. A node at
        // x = 900 asks for 240 - 900 = -660 and is held at -520.
        _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
        _rightBoundary = -rect.origin.x;
        _topBoundary = -rect.origin.y;
        _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);

        // A world narrower (or lower) than the screen is centred on it.
        if (_rightBoundary < _leftBoundary) {
            // A world 400 wide at x = 0 on that screen gives left 80 and right 0; both become 40,
            // an equal margin on each side.
            _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) * 0.5f;
        }
        if (_topBoundary < _bottomBoundary) {
            _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) * 0.5f;
        }
        if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary) {
            _boundaryFullyCovered = true;
        }
    }
    return true;
}

Follow* Follow::clone() const {
    // The plain offsets are passed, not _halfScreenSize, which already contains them. The copy
    // computes its limits from the window size at this moment.
    return createWithOffset(_followedNode, _offsetX, _offsetY, _worldRect);
}

Follow* Follow::reverse() const {
    return clone();
}

bool Follow::isDone() const {
    return _followedNode == nullptr || !_followedNode->isRunning();
}

void Follow::stop() {
    _target = nullptr;
}

void Follow::step(float /*dt*/) {
    if (_target == nullptr || _followedNode == nullptr) {
        return;
    }
    const Vec2& followed = _followedNode->getPosition();
    if (_boundarySet) {
        if (_boundaryFullyCovered) {
            return;
        }
        const float x = limited(_halfScreenSize.x - followed.x, _leftBoundary, _rightBoundary);
        const float y = limited(_halfScreenSize.y - followed.y, _topBoundary, _bottomBoundary);
        _target->setPosition(x, y);
    } else {
        _target->setPosition(_halfScreenSize - followed);
    }
}

}  // namespace lark
