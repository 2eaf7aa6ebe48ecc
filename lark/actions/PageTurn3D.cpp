#include "lark/actions/PageTurn3D.h"

#include <algorithm>
#include <cmath>

#include "lark/scene/Grid3D.h"

namespace lark {

namespace {

constexpr double kPiDouble = 3.141592653589793;
constexpr float kQuarterTurn = 1.5707964f;

}  // namespace

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize) {
    bool (GridAction::*init)(float, const Size&) = &GridAction::initWithDuration;
    return createAutoreleased<PageTurn3D>(init, duration, gridSize);
}

PageTurn3D* PageTurn3D::clone() const {
    return create(_duration, _gridSize);
}

GridBase* PageTurn3D::getGrid() {
    auto* grid = static_cast<Grid3D*>(Grid3DAction::getGrid());
    if (grid != nullptr) {
        grid->setNeedDepthTestForBlit(true);
    }
    return grid;
}

void PageTurn3D::update(float t) {
    const float tt = std::max(t - 0.25f, 0.0f);
    // The cone's apex: -100 until a quarter of the way, then sinking.
    const float ay = tt * tt * -500.0f + -100.0f;
    const float s = std::sqrt(t);
    const float theta = (s > 0.5f ? s : 1.0f - s) * kQuarterTurn;
    const auto rot = static_cast<float>((2.0 - static_cast<double>(t)) * kPiDouble);
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);
    const float sinRot = std::sin(rot);
    const float cosRot = std::cos(rot);
    const float ox = getGridRect().origin.x;

    changeEveryVertex([&](int32_t /*i*/, int32_t /*j*/, Vec3& p) {
        const float px = p.x - ox;
        const float R = std::sqrt(px * px + (p.y - ay) * (p.y - ay));
        const float r = sinTheta * R;
        // At the apex itself the angle has no value: the point stays on the
        // axis. Rounding may push the sine a hair past 1.
        const float ratio = R > 0.0f ? std::min(std::max(px / R, -1.0f), 1.0f) : 0.0f;
        const float alpha = std::asin(ratio);
        const float beta = alpha / sinTheta;
        const float cosBeta = std::cos(beta);
        // Points that would wrap around the cone are pinned to x = 0.
        const float x1 = static_cast<double>(beta) <= kPiDouble ? r * std::sin(beta) : 0.0f;
        const float y = (ay + R) - sinTheta * (r * (1.0f - cosBeta));
        const float z1 = cosTheta * (r * (1.0f - cosBeta));
        const float x2 = z1 * sinRot + x1 * cosRot;
        const float z2 = z1 * cosRot - sinRot * x2;
        // The page never sinks below the one underneath.
        p = Vec3(ox + x2, y, std::max(z2 / 7.0f, 0.5f));
    });
}

}  // namespace lark
