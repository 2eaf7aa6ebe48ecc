/*
 * Computes one depth per tile from the time and gives it to all four corners, so tiles move
 * without tilting.
 */
#include "lark/actions/TiledGridWaveEffects.h"

#include <cmath>

namespace lark {

// --- WavesTiles3D

void WavesTiles3D::update(float t) {
    const float phase = wavePhase(t);
    changeEveryTile([&](int32_t /*i*/, int32_t /*j*/, TileQuad& q) {
        // The bottom-left corner sets the phase for the whole tile; 100 units along x or y shift
        // it by one radian.
        const float z =
            std::sin(phase + (q.bottomLeft.y + q.bottomLeft.x) * 0.01f) * _amplitude * _amplitudeRate;
        q.bottomLeft.z = z;
        q.bottomRight.z = z;
        q.topLeft.z = z;
        q.topRight.z = z;
    });
}

// --- JumpTiles3D

void JumpTiles3D::update(float t) {
    const auto jumps = static_cast<float>(_waves);
    const float sinz = std::sin(wavePhase(t));
    // The added 1 puts these tiles a further kGridPi along in phase.
    const float sinz2 = std::sin((jumps * t * 2.0f + 1.0f) * kGridPi);
    changeEveryTile([&](int32_t i, int32_t j, TileQuad& q) {
        const float height = _amplitudeRate * (_amplitude * ((i + j) % 2 == 0 ? sinz : sinz2));
        q.bottomLeft.z += height;
        q.bottomRight.z += height;
        q.topLeft.z += height;
        q.topRight.z += height;
    });
}

}  // namespace lark
