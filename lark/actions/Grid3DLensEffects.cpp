/*
 * Deforms a vertex grid around a point: Lens3D changes depth, Twirl turns vertices within the
 * plane. Both pass changeEveryVertex a function that edits one rest vertex. Twirl computes its
 * shape from t at each update, while Lens3D ignores t and works only while _dirty is set.
 */
#include "lark/actions/Grid3DLensEffects.h"

#include <cmath>

#include "lark/scene/Grid3D.h"

namespace lark {

// --- Lens3D

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius) {
    return createAutoreleased<Lens3D>(&Lens3D::initWithDuration, duration, gridSize, position, radius);
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius) {
    if (!GridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _position = Vec2(-1.0f, -1.0f);
    setPosition(position);
    _radius = radius;
    _lensEffect = 0.7f;
    _concave = false;
    _dirty = true;
    return true;
}

void Lens3D::setPosition(const Vec2& position) {
    if (!position.equals(_position)) {
        _position = position;
        _dirty = true;
    }
}

Lens3D* Lens3D::clone() const {
    // Only the creation arguments are copied: the copy starts convex with a lens effect of 0.7,
    // whatever the setters changed here.
    return create(_duration, _gridSize, _position, _radius);
}

void Lens3D::update(float /*t*/) {
    if (!_dirty) {
        return;
    }
    const bool changed = changeEveryVertex([&](int32_t /*i*/, int32_t /*j*/, Vec3& v) {
        Vec2 vect = _position - Vec2(v.x, v.y);
        const float r = vect.length();
        if (r < _radius) {
            float pre = (_radius - r) / _radius;
            if (pre == 0.0f) {
                // Keeps zero out of the logarithm below.
                pre = 0.001f;
            }
            // This is pre to the power _lensEffect, scaled by the radius. With radius 100, r = 50
            // and effect 0.7, pre is 0.5, newRadius about 61.6 and the depth change about 43.1.
            const float newRadius = std::exp(std::log(pre) * _lensEffect) * _radius;
            // A vertex exactly on the centre has no direction to normalise and keeps its rest
            // depth.
            if (r > 0.0f) {
                vect.normalize();
                const float length = (vect * newRadius).length();
                v.z += (_concave ? -1.0f : 1.0f) * length * _lensEffect;
            }
        }
    });
    // Without a matching grid nothing was written, so the flag stays set and a later update tries
    // again.
    if (changed) {
        _dirty = false;
    }
}

// --- Twirl

Twirl* Twirl::create(float duration, const Size& gridSize, const Vec2& position, uint32_t twirls,
                     float amplitude) {
    return createAutoreleased<Twirl>(&Twirl::initWithDuration, duration, gridSize, position, twirls,
                                     amplitude);
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, const Vec2& position, uint32_t twirls,
                             float amplitude) {
    if (!GridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _position = position;
    _twirls = twirls;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Twirl* Twirl::clone() const {
    return create(_duration, _gridSize, _position, _twirls, _amplitude);
}

void Twirl::update(float t) {
    const Vec2 c = _position;
    const float amp = _amplitude * 0.1f * _amplitudeRate;
    // The added quarter turn makes this the negative sine of the phase, so the twirl starts flat.
    // With one twirl it reaches -1 at t = 0.25 and +1 at t = 0.75.
    const float turn = std::cos(t * kGridPi * static_cast<float>(_twirls) * 2.0f + kGridHalfPi);
    changeEveryVertex([&](int32_t i, int32_t j, Vec3& v) {
        // The distance in cells from the grid's centre, not from c.
        const float r = Vec2(static_cast<float>(i) - _gridSize.width * 0.5f,
                             static_cast<float>(j) - _gridSize.height * 0.5f)
                            .length();
        const float a = amp * (r * turn);
        const float dx = v.x - c.x;
        const float dy = v.y - c.y;
        // A rotation about c by angle a, clockwise for positive a when y points up; the distance
        // to c is kept.
        v.x = c.x + (std::sin(a) * dy + std::cos(a) * dx);
        v.y = c.y + (std::cos(a) * dy - std::sin(a) * dx);
    });
}

}  // namespace lark
