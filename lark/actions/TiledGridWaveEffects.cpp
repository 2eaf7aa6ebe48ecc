#include "lark/actions/TiledGridWaveEffects.h"

#include <cmath>

namespace lark {

// --- WavesTiles3D

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, uint32_t waves, float amplitude) {
    return createAutoreleased<WavesTiles3D>(&WavesTiles3D::initWithDuration, duration, gridSize, waves,
                                            amplitude);
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, uint32_t waves, float amplitude) {
    if (!GridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

WavesTiles3D* WavesTiles3D::clone() const {
    return create(_duration, _gridSize, _waves, _amplitude);
}

void WavesTiles3D::update(float t) {
    TiledGrid3D* grid = currentGrid();
    if (grid == nullptr) {
        return;
    }
    const float phase = t * kGridPi * static_cast<float>(_waves) * 2.0f;
    for (int32_t i = 0; i < gridColumns(); ++i) {
        for (int32_t j = 0; j < gridRows(); ++j) {
            TileQuad q = grid->restTileAt(i, j);
            const float z =
                std::sin(phase + (q.bottomLeft.y + q.bottomLeft.x) * 0.01f) * _amplitude * _amplitudeRate;
            q.bottomLeft.z = z;
            q.bottomRight.z = z;
            q.topLeft.z = z;
            q.topRight.z = z;
            grid->setTileAt(i, j, q);
        }
    }
}

// --- JumpTiles3D

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, uint32_t jumps, float amplitude) {
    return createAutoreleased<JumpTiles3D>(&JumpTiles3D::initWithDuration, duration, gridSize, jumps,
                                           amplitude);
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, uint32_t jumps, float amplitude) {
    if (!GridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _jumps = jumps;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const {
    return create(_duration, _gridSize, _jumps, _amplitude);
}

void JumpTiles3D::update(float t) {
    TiledGrid3D* grid = currentGrid();
    if (grid == nullptr) {
        return;
    }
    const auto jumps = static_cast<float>(_jumps);
    const float sinz = std::sin(t * kGridPi * jumps * 2.0f);
    const float sinz2 = std::sin((jumps * t * 2.0f + 1.0f) * kGridPi);
    for (int32_t i = 0; i < gridColumns(); ++i) {
        for (int32_t j = 0; j < gridRows(); ++j) {
            TileQuad q = grid->restTileAt(i, j);
            const float height = _amplitudeRate * (_amplitude * ((i + j) % 2 == 0 ? sinz : sinz2));
            q.bottomLeft.z += height;
            q.bottomRight.z += height;
            q.topLeft.z += height;
            q.topRight.z += height;
            grid->setTileAt(i, j, q);
        }
    }
}

}  // namespace lark
