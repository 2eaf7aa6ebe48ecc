/*
 * Turns a node over by moving the four corners of a 1 x 1 grid. Each update reads the rest
 * corners, derives a shift along one axis and a depth from t, and passes both to turnCorners with
 * the corners ordered so that the pair with the lower coordinate comes first. Without a matching
 * grid an update does nothing.
 */
#include "lark/actions/Grid3DFlipEffects.h"

#include <cmath>

#include "lark/actions/GridEffectSupport.h"
#include "lark/base/Log.h"
#include "lark/scene/Grid3D.h"

namespace lark {

namespace {

struct Corner {
    int32_t column;
    int32_t row;
};

// Corners a and b move to the turning edge and towards the viewer, c and d
// away from it by the same amounts.
void turnCorners(Grid3D* grid, const Corner (&corners)[4], float delta, float depth, bool alongX) {
    // The first pair's coordinate is replaced by delta, while the second pair's is reduced by it,
    // so the pairs cross over and end up swapped.
    for (int k = 0; k < 4; ++k) {
        Vec3 v = grid->restVertexAt(corners[k].column, corners[k].row);
        float& coordinate = alongX ? v.x : v.y;
        if (k < 2) {
            coordinate = delta;
            v.z += depth;
        } else {
            coordinate -= delta;
            v.z -= depth;
        }
        grid->setVertexAt(corners[k].column, corners[k].row, v);
    }
}

}  // namespace

FlipX3D* FlipX3D::create(float duration) {
    bool (FlipX3D::*init)(float) = &FlipX3D::initWithDuration;
    return createAutoreleased<FlipX3D>(init, duration);
}

bool FlipX3D::initWithDuration(float duration) {
    return GridAction::initWithDuration(duration, Size(1.0f, 1.0f));
}

bool FlipX3D::initWithSize(const Size& gridSize, float duration) {
    // The updates address only columns and rows 0 and 1, so vertices of a finer grid would never
    // be moved.
    if (gridSize.width != 1.0f || gridSize.height != 1.0f) {
        log("FlipX3D::initWithSize error: the grid size must be 1 x 1, not %g x %g",
            static_cast<double>(gridSize.width), static_cast<double>(gridSize.height));
        return false;
    }
    return GridAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const {
    return create(_duration);
}

void FlipX3D::update(float t) {
    Grid3D* grid = currentGrid();
    if (grid == nullptr) {
        return;
    }
    const float angle = kGridPi * t;
    const float mz = std::sin(angle);
    const float mx = std::cos(angle * 0.5f);
    const Vec3 p = grid->restVertexAt(1, 1);
    const Vec3 q = grid->restVertexAt(0, 0);
    // Column 1 may rest to the left of column 0. Then the columns trade places in the corner list,
    // and x is still the larger coordinate.
    const bool upright = p.x > q.x;
    const float x = upright ? p.x : q.x;
    const Corner corners[4] = {
        {upright ? 0 : 1, 0}, {upright ? 0 : 1, 1}, {upright ? 1 : 0, 0}, {upright ? 1 : 0, 1}};
    const float dx = x - x * mx;
    // For x = 100 at t = 0.5, dx is about 29.3 and dz is 25: the edges stand at 29.3 and 70.7, one
    // 25 nearer and the other 25 further away.
    const float dz = std::fabs(std::floor(mz * x * 0.25f));
    turnCorners(grid, corners, dx, dz, true);
}

FlipY3D* FlipY3D::create(float duration) {
    // FlipY3D inherits its initialiser, so the pointer is to a member of FlipX3D.
    bool (FlipX3D::*init)(float) = &FlipX3D::initWithDuration;
    return createAutoreleased<FlipY3D>(init, duration);
}

FlipY3D* FlipY3D::clone() const {
    return create(_duration);
}

void FlipY3D::update(float t) {
    Grid3D* grid = currentGrid();
    if (grid == nullptr) {
        return;
    }
    const float angle = kGridPi * t;
    const float mz = std::sin(angle);
    const float my = std::cos(angle * 0.5f);
    const Vec3 p = grid->restVertexAt(1, 1);
    const Vec3 q = grid->restVertexAt(0, 0);
    const bool upright = p.y > q.y;
    const float y = upright ? p.y : q.y;
    // a and c take the turning edge here: a, c first, then b, d.
    const Corner corners[4] = {
        {0, upright ? 0 : 1}, {1, upright ? 0 : 1}, {0, upright ? 1 : 0}, {1, upright ? 1 : 0}};
    const float dy = y - y * my;
    const float dz = std::fabs(std::floor(mz * y * 0.25f));
    // False makes turnCorners shift y instead of x.
    turnCorners(grid, corners, dy, dz, false);
}

}  // namespace lark
