#include "lark/scene/PolygonTriangulator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace lark {
namespace {

// A ring of the outline's remaining corners, in counter-clockwise order.
class EarRing {
public:
    explicit EarRing(const std::vector<Vec2>& corners) : _corners(corners.size()) {
        const size_t count = corners.size();
        for (size_t i = 0; i < count; ++i) {
            _corners[i] = {double(corners[i].x), double(corners[i].y), (i + count - 1) % count,
                           (i + 1) % count};
        }
        _remaining = count;
        _reflex.assign(count, false);
        for (size_t i = 0; i < count; ++i) {
            updateReflex(i);
        }
    }

    // Clips ears until three corners are left. Each turn removes one corner,
    // so the walk ends after at most as many turns as there are corners.
    std::vector<Vec2> clipAll() {
        std::vector<Vec2> triangles;
        size_t ear = 0;
        size_t stop = ear;
        while (_remaining > 3) {
            const size_t next = _corners[ear].next;
            const double turn = cross(_corners[ear].prev, ear, next);
            if (turn == 0.0) {
                // Collinear or backtracking: the corner adds no area.
                remove(ear);
                ear = stop = next;
            } else if (turn > 0.0 && isEar(ear)) {
                emit(ear, &triangles);
                remove(ear);
                ear = stop = next;
            } else {
                ear = next;
                if (ear == stop) {
                    // A full turn round the ring without an ear: the outline
                    // crosses itself or rounding hides the ear. Clip the
                    // most convex corner, or stop when none is left.
                    const size_t forced = mostConvexCorner(ear);
                    if (!(cross(_corners[forced].prev, forced, _corners[forced].next) > 0.0)) {
                        return triangles;
                    }
                    emit(forced, &triangles);
                    ear = stop = _corners[forced].next;
                    remove(forced);
                }
            }
        }
        if (_remaining == 3 && cross(_corners[ear].prev, ear, _corners[ear].next) > 0.0) {
            emit(ear, &triangles);
        }
        return triangles;
    }

private:
    struct Corner {
        double x;
        double y;
        size_t prev;
        size_t next;
    };

    // Twice the signed area of the triangle a, b, c: positive when they turn
    // left.
    double cross(size_t a, size_t b, size_t c) const {
        const Corner& p = _corners[a];
        const Corner& q = _corners[b];
        const Corner& r = _corners[c];
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    }

    double cross(size_t a, size_t b, const Corner& r) const {
        const Corner& p = _corners[a];
        const Corner& q = _corners[b];
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    }

    // No reflex or flat corner lies in the triangle of the ear or on its
    // edges (a convex corner inside would bring a reflex one with it), so a
    // convex ring needs no search.
    bool isEar(size_t ear) const {
        if (_reflexCount == 0) {
            return true;
        }
        const size_t prev = _corners[ear].prev;
        const size_t next = _corners[ear].next;
        for (size_t i = _corners[next].next; i != prev; i = _corners[i].next) {
            if (!_reflex[i]) {
                continue;
            }
            const Corner& corner = _corners[i];
            if (cross(prev, ear, corner) >= 0.0 && cross(ear, next, corner) >= 0.0 &&
                cross(next, prev, corner) >= 0.0) {
                return false;
            }
        }
        return true;
    }

    size_t mostConvexCorner(size_t from) const {
        size_t best = from;
        double bestTurn = cross(_corners[from].prev, from, _corners[from].next);
        for (size_t i = _corners[from].next; i != from; i = _corners[i].next) {
            const double turn = cross(_corners[i].prev, i, _corners[i].next);
            if (turn > bestTurn) {
                best = i;
                bestTurn = turn;
            }
        }
        return best;
    }

    void emit(size_t ear, std::vector<Vec2>* triangles) const {
        for (size_t i : {_corners[ear].prev, ear, _corners[ear].next}) {
            triangles->emplace_back(float(_corners[i].x), float(_corners[i].y));
        }
    }

    void remove(size_t corner) {
        const size_t prev = _corners[corner].prev;
        const size_t next = _corners[corner].next;
        _corners[prev].next = next;
        _corners[next].prev = prev;
        --_remaining;
        if (_reflex[corner]) {
            _reflex[corner] = false;
            --_reflexCount;
        }
        updateReflex(prev);
        updateReflex(next);
    }

    // Reflex or flat: the corner does not turn left.
    void updateReflex(size_t corner) {
        const bool reflex = !(cross(_corners[corner].prev, corner, _corners[corner].next) > 0.0);
        if (reflex == _reflex[corner]) {
            return;
        }
        _reflex[corner] = reflex;
        if (reflex) {
            ++_reflexCount;
        } else {
            --_reflexCount;
        }
    }

    std::vector<Corner> _corners;
    size_t _remaining = 0;
    std::vector<bool> _reflex;
    size_t _reflexCount = 0;
};

double signedArea(const std::vector<Vec2>& corners) {
    double twiceArea = 0.0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vec2& a = corners[i];
        const Vec2& b = corners[(i + 1) % corners.size()];
        twiceArea += double(a.x) * b.y - double(b.x) * a.y;
    }
    return twiceArea / 2.0;
}

}  // namespace

std::vector<Vec2> triangulateOutline(const std::vector<Vec2>& outline) {
    std::vector<Vec2> corners;
    corners.reserve(outline.size());
    for (const Vec2& point : outline) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            return {};
        }
        if (corners.empty() || !(corners.back() == point)) {
            corners.push_back(point);
        }
    }
    while (corners.size() > 1 && corners.front() == corners.back()) {
        corners.pop_back();
    }
    if (corners.size() < 3) {
        return {};
    }
    const double area = signedArea(corners);
    if (!(std::fabs(area) > 0.0)) {
        return {};
    }
    if (area < 0.0) {
        std::reverse(corners.begin(), corners.end());
    }
    return EarRing(corners).clipAll();
}

}  // namespace lark
