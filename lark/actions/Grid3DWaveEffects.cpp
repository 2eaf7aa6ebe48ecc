/*
 * Displaces rest vertices by sines scaled with _amplitude and _amplitudeRate. The phase from
 * wavePhase grows by one full cycle per wave as t runs from 0 to 1. Most effects go through
 * changeEveryVertex, but Liquid loops itself to skip the border. Ripple3D and Waves add their own
 * create, initialiser and clone because they carry extra parameters.
 */
#include "lark/actions/Grid3DWaveEffects.h"

#include <cmath>

#include "lark/scene/Grid3D.h"

namespace lark {

// --- Waves3D

void Waves3D::update(float t) {
    const float phase = wavePhase(t);
    changeEveryVertex([&](int32_t /*i*/, int32_t /*j*/, Vec3& v) {
        // Depth depends on x + y, so crests run diagonally. With phase 0 and amplitude 40, a
        // vertex where x + y = 157 rises by about 40.
        v.z += std::sin(phase + (v.y + v.x) * 0.01f) * _amplitude * _amplitudeRate;
    });
}

// --- Ripple3D

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius,
                           uint32_t waves, float amplitude) {
    return createAutoreleased<Ripple3D>(&Ripple3D::initWithDuration, duration, gridSize, position, radius,
                                        waves, amplitude);
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                uint32_t waves, float amplitude) {
    if (!WaveGridAction::initWithDuration(duration, gridSize, waves, amplitude)) {
        return false;
    }
    _position = position;
    _radius = radius;
    return true;
}

Ripple3D* Ripple3D::clone() const {
    return create(_duration, _gridSize, _position, _radius, _waves, _amplitude);
}

void Ripple3D::update(float t) {
    const float phase = wavePhase(t);
    changeEveryVertex([&](int32_t /*i*/, int32_t /*j*/, Vec3& v) {
        const float d = (_position - Vec2(v.x, v.y)).length();
        // With a radius of 0 this is never true, so the division below never meets a zero radius.
        if (d < _radius) {
            const float r = _radius - d;
            // The square fades the rings towards the rim: for radius 200 the rate is 1 at the
            // centre, 0.25 at distance 100 and near 0 at 199.
            const float rate = (r / _radius) * (r / _radius);
            v.z += std::sin(r * 0.1f + phase) * _amplitude * _amplitudeRate * rate;
        }
    });
}

// --- Liquid

void Liquid::update(float t) {
    Grid3D* grid = currentGrid();
    if (grid == nullptr) {
        return;
    }
    const float phase = wavePhase(t);
    // The border stays where it is: only inner vertices move.
    for (int32_t i = 1; i < gridColumns(); ++i) {
        // Vertex indices run from 0 to the cell count inclusive, so 1 to count - 1 are the inner
        // ones. A grid with a single column or row has none.
        for (int32_t j = 1; j < gridRows(); ++j) {
            Vec3 v = grid->restVertexAt(i, j);
            v.x += std::sin(v.x * 0.01f + phase) * _amplitude * _amplitudeRate;
            v.y += std::sin(v.y * 0.01f + phase) * _amplitude * _amplitudeRate;
            grid->setVertexAt(i, j, v);
        }
    }
}

// --- Waves

Waves* Waves::create(float duration, const Size& gridSize, uint32_t waves, float amplitude, bool horizontal,
                     bool vertical) {
    return createAutoreleased<Waves>(&Waves::initWithDuration, duration, gridSize, waves, amplitude,
                                     horizontal, vertical);
}

bool Waves::initWithDuration(float duration, const Size& gridSize, uint32_t waves, float amplitude,
                             bool horizontal, bool vertical) {
    if (!WaveGridAction::initWithDuration(duration, gridSize, waves, amplitude)) {
        return false;
    }
    _horizontal = horizontal;
    _vertical = vertical;
    return true;
}

Waves* Waves::clone() const {
    // The horizontal flag comes before the vertical one, opposite to the order in which the fields
    // are declared.
    return create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical);
}

void Waves::update(float t) {
    const float phase = wavePhase(t);
    changeEveryVertex([&](int32_t /*i*/, int32_t /*j*/, Vec3& v) {
        if (_vertical) {
            v.x += std::sin(v.y * 0.01f + phase) * _amplitude * _amplitudeRate;
        }
        if (_horizontal) {
            // With both flags set, v.x has already been shifted above, so swapping the two steps
            // would change the shape. With phase 0 and amplitude 10, a vertex at (0, 157) moves to
            // x = 10, and y then gains about 1 instead of 0.
            v.y += std::sin(v.x * 0.01f + phase) * _amplitude * _amplitudeRate;
        }
    });
}

}  // namespace lark
