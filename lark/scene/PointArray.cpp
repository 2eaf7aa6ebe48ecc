/*
 * Keeps an ordered list of separately allocated points and evaluates the spline curve between four
 * of them. The array owns both the vector and every point in it, so each method that drops a
 * pointer also deletes its point, and copies of the array never share points with it. deletePoints
 * is the common teardown, and callers that go on using the array must install a new vector
 * straight afterwards.
 */
#include "lark/scene/PointArray.h"

#include <algorithm>
#include <new>

#include "lark/base/Log.h"

namespace lark {

PointArray* PointArray::create(ptrdiff_t capacity) {
    PointArray* array = new (std::nothrow) PointArray();
    if (array == nullptr) {
        return nullptr;
    }
    if (!array->initWithCapacity(capacity)) {
        // Not yet in the autorelease pool, the array still belongs to this function and can be
        // deleted directly.
        delete array;
        return nullptr;
    }
    array->autorelease();
    return array;
}

// Never without a vector: an array made without initWithCapacity (a
// script's `new`) is an empty one.
PointArray::PointArray() : _controlPoints(new std::vector<Vec2*>()) {}

PointArray::~PointArray() {
    deletePoints();
}

void PointArray::deletePoints() {
    if (_controlPoints == nullptr) {
        return;
    }
    for (Vec2* point : *_controlPoints) {
        // The vector holds raw pointers, so deleting it alone would leak the points.
        delete point;
    }
    delete _controlPoints;
    _controlPoints = nullptr;
}

bool PointArray::initWithCapacity(ptrdiff_t capacity) {
    // The capacity is room made ahead, a script's guess: beyond what a path
    // holds, the points grow the list as they come (a guess of 10^9 would
    // ask for 8 GB of room at once).
    constexpr ptrdiff_t kMostRoomAhead = 4096;
    deletePoints();
    _controlPoints = new std::vector<Vec2*>();
    if (capacity > 0) {
        // A capacity of 10 reserves 10 and one of 10^9 reserves 4096; zero or a negative one
        // reserves nothing.
        _controlPoints->reserve(static_cast<size_t>(std::min(capacity, kMostRoomAhead)));
    }
    return true;
}

void PointArray::addControlPoint(const Vec2& point) {
    _controlPoints->push_back(new Vec2(point));
}

void PointArray::insertControlPoint(const Vec2& point, ptrdiff_t index) {
    if (index < 0 || index > count()) {
        log("PointArray::insertControlPoint: index %td is outside 0..%td", index, count());
        return;
    }
    _controlPoints->insert(_controlPoints->begin() + index, new Vec2(point));
}

// Overwrites the stored point in place, so pointers seen through getControlPoints stay valid.
void PointArray::replaceControlPoint(const Vec2& point, ptrdiff_t index) {
    if (index < 0 || index >= count()) {
        log("PointArray::replaceControlPoint: index %td is outside the %td points", index, count());
        return;
    }
    *(*_controlPoints)[static_cast<size_t>(index)] = point;
}

void PointArray::removeControlPointAtIndex(ptrdiff_t index) {
    if (index < 0 || index >= count()) {
        log("PointArray::removeControlPointAtIndex: index %td is outside the %td points", index, count());
        return;
    }
    auto it = _controlPoints->begin() + index;
    // The point is deleted before the erase, after which the iterator no longer refers to it.
    delete *it;
    _controlPoints->erase(it);
}

Vec2 PointArray::getControlPointAtIndex(ptrdiff_t index) const {
    const ptrdiff_t n = count();
    if (n == 0) {
        log("PointArray::getControlPointAtIndex: the array is empty");
        return Vec2::ZERO;
    }
    // With 4 points, index -1 reads point 0 and index 5 reads point 3.
    if (index < 0) {
        index = 0;
    } else if (index > n - 1) {
        index = n - 1;
    }
    return *(*_controlPoints)[static_cast<size_t>(index)];
}

ptrdiff_t PointArray::count() const {
    return _controlPoints != nullptr ? static_cast<ptrdiff_t>(_controlPoints->size()) : 0;
}

void PointArray::setControlPoints(std::vector<Vec2*>* controlPoints) {
    if (controlPoints == nullptr) {
        log("PointArray::setControlPoints: no points given");
        return;
    }
    // Handing back the array's own vector must do nothing, or it would be deleted and then kept.
    if (controlPoints == _controlPoints) {
        return;
    }
    deletePoints();
    _controlPoints = controlPoints;
}

PointArray* PointArray::reverse() const {
    PointArray* reversed = PointArray::create(0);
    if (reversed == nullptr) {
        return nullptr;
    }
    for (auto it = _controlPoints->rbegin(); it != _controlPoints->rend(); ++it) {
        reversed->addControlPoint(**it);
    }
    return reversed;
}

// Builds the copies first and then hands them over; setControlPoints discards the empty vector
// that create made, so the capacity given there has no lasting effect.
PointArray* PointArray::clone() const {
    auto* copies = new std::vector<Vec2*>();
    copies->reserve(_controlPoints->size());
    for (const Vec2* point : *_controlPoints) {
        copies->push_back(new Vec2(*point));
    }
    PointArray* copy = PointArray::create(10);
    if (copy == nullptr) {
        // Nothing owns the copies yet, so they are freed by hand.
        for (Vec2* point : *copies) {
            delete point;
        }
        delete copies;
        return nullptr;
    }
    copy->setControlPoints(copies);
    return copy;
}

// Blends the four points with weights that add up to 1 for any t. At tension 0 and t = 0.5 they
// are -0.0625, 0.5625, 0.5625 and -0.0625. Tension 1 makes s zero, which leaves only p1 and p2 and
// so a straight segment.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension,
                      float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1.0f - tension) / 2.0f;
    const float b1 = s * ((-t3 + (2.0f * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);
    return Vec2(p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
}

}  // namespace lark
