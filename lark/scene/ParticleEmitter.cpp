// Emission and the per-frame step of ParticleSystem: one loop per attribute,
// random values from an inline linear congruential generator seeded by one
// rand() per batch.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/math/MathBase.h"
#include "lark/scene/ParticleBatchNode.h"
#include "lark/scene/ParticleSystem.h"

namespace lark {

namespace {

// A value in [-1, 1 - 2^-14] in steps of 2^-14, from a float whose exponent
// puts the 15 random bits in [2, 4).
class RandomMinus1To1 {
public:
    explicit RandomMinus1To1(uint32_t seed) : _seed(seed) {}

    // The low 15 bits of the state fill the top of the float's mantissa. Bits of 0 give 2.0 and so
    // -1, 0x4000 gives 3.0 and so 0, and 0x7FFF gives the largest result, just below 1. The memcpy
    // reads the bits as a float without breaking the aliasing rules.
    float next() {
        _seed = _seed * 134775813u + 1u;
        const uint32_t bits = 0x40000000u | ((_seed & 0x7FFFu) << 8);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value - 3.0f;
    }

private:
    uint32_t _seed;
};

// 1 / life, or 0 for a particle that will not see another update: its rates
// never matter, and no division by zero reaches them.
inline float perSecond(float timeToLive) {
    return timeToLive > 0.0f ? 1.0f / timeToLive : 0.0f;
}

inline float clamp01(float value) {
    return std::min(1.0f, std::max(0.0f, value));
}

}  // namespace

// Appends the new particles behind the live ones, in the index range from start to end. Lifetimes
// are drawn first because the later loops divide by them to get rates per second.
void ParticleSystem::addParticles(int32_t count) {
    if (_paused || count <= 0) {
        return;
    }
    // The arrays end at the allocated capacity whatever totalParticles says.
    const int32_t room = std::min(_totalParticles, _allocatedParticles) - _particleCount;
    // With a total of 200, 100 allocated and 90 alive, the room is 10 and a request for 25 is cut
    // to 10. The room can be negative when the total was lowered below the live count, hence the
    // clamp in the log line.
    if (count > room) {
        log("ParticleSystem::addParticles: room for %d of %d particles", std::max(room, 0), count);
        count = room;
        if (count <= 0) {
            return;
        }
    }
    RandomMinus1To1 random(static_cast<uint32_t>(std::rand()));
    const int32_t start = _particleCount;
    _particleCount += count;
    const int32_t end = _particleCount;
    ParticleData& p = _particleData;

    for (int32_t i = start; i < end; ++i) {
        p.timeToLive[i] = std::max(0.0f, _life + _lifeVar * random.next());
    }
    for (int32_t i = start; i < end; ++i) {
        p.posX[i] = _sourcePosition.x + _posVar.x * random.next();
    }
    for (int32_t i = start; i < end; ++i) {
        p.posY[i] = _sourcePosition.y + _posVar.y * random.next();
    }

    float* const colors[4] = {p.colorR, p.colorG, p.colorB, p.colorA};
    float* const deltas[4] = {p.deltaColorR, p.deltaColorG, p.deltaColorB, p.deltaColorA};
    const float startBase[4] = {_startColor.r, _startColor.g, _startColor.b, _startColor.a};
    const float startVar[4] = {_startColorVar.r, _startColorVar.g, _startColorVar.b, _startColorVar.a};
    const float endBase[4] = {_endColor.r, _endColor.g, _endColor.b, _endColor.a};
    const float endVar[4] = {_endColorVar.r, _endColorVar.g, _endColorVar.b, _endColorVar.a};
    for (int c = 0; c < 4; ++c) {
        for (int32_t i = start; i < end; ++i) {
            colors[c][i] = clamp01(startBase[c] + startVar[c] * random.next());
        }
    }
    // The delta arrays hold the end colours for a moment; the next loop turns them into rates.
    // From 1 to 0 over a life of 2 seconds gives -0.5 per second.
    for (int c = 0; c < 4; ++c) {
        for (int32_t i = start; i < end; ++i) {
            deltas[c][i] = clamp01(endBase[c] + endVar[c] * random.next());
        }
    }
    for (int c = 0; c < 4; ++c) {
        for (int32_t i = start; i < end; ++i) {
            deltas[c][i] = (deltas[c][i] - colors[c][i]) * perSecond(p.timeToLive[i]);
        }
    }

    for (int32_t i = start; i < end; ++i) {
        p.size[i] = std::max(0.0f, _startSize + _startSizeVar * random.next());
    }
    // An end size of exactly -1 means the particle keeps its start size; the end variance is then
    // ignored.
    if (_endSize == -1.0f) {
        std::fill(p.deltaSize + start, p.deltaSize + end, 0.0f);
    } else {
        for (int32_t i = start; i < end; ++i) {
            const float endSize = std::max(0.0f, _endSize + _endSizeVar * random.next());
            p.deltaSize[i] = (endSize - p.size[i]) * perSecond(p.timeToLive[i]);
        }
    }

    for (int32_t i = start; i < end; ++i) {
        p.rotation[i] = _startSpin + _startSpinVar * random.next();
    }
    for (int32_t i = start; i < end; ++i) {
        const float endSpin = _endSpin + _endSpinVar * random.next();
        p.deltaRotation[i] = (endSpin - p.rotation[i]) * perSecond(p.timeToLive[i]);
    }

    // Records where the node was at emission: its origin in world space for FREE, its position in
    // the parent for RELATIVE, and zero for other position types.
    Vec2 reference = Vec2::ZERO;
    if (_positionType == PositionType::FREE) {
        reference = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        reference = _position;
    }
    std::fill(p.startPosX + start, p.startPosX + end, reference.x);
    std::fill(p.startPosY + start, p.startPosY + end, reference.y);

    // Radius mode fills only its own arrays and returns, leaving the gravity arrays alone. Angles
    // are configured in degrees and stored in radians, ready for the sine and cosine in
    // moveParticles.
    if (_emitterMode == Mode::RADIUS) {
        for (int32_t i = start; i < end; ++i) {
            p.radius[i] = _startRadius + _startRadiusVar * random.next();
        }
        for (int32_t i = start; i < end; ++i) {
            p.angle[i] = (_angle + _angleVar * random.next()) * kDegreesToRadians;
        }
        for (int32_t i = start; i < end; ++i) {
            p.degreesPerSecond[i] =
                (_rotatePerSecond + _rotatePerSecondVar * random.next()) * kDegreesToRadians;
        }
        // As with the size, exactly -1 keeps the start radius for the whole life.
        if (_endRadius == -1.0f) {
            std::fill(p.deltaRadius + start, p.deltaRadius + end, 0.0f);
        } else {
            for (int32_t i = start; i < end; ++i) {
                const float endRadius = _endRadius + _endRadiusVar * random.next();
                p.deltaRadius[i] = (endRadius - p.radius[i]) * perSecond(p.timeToLive[i]);
            }
        }
        return;
    }
    for (int32_t i = start; i < end; ++i) {
        p.radialAccel[i] = _radialAccel + _radialAccelVar * random.next();
    }
    for (int32_t i = start; i < end; ++i) {
        p.tangentialAccel[i] = _tangentialAccel + _tangentialAccelVar * random.next();
    }
    for (int32_t i = start; i < end; ++i) {
        // Direction and speed are drawn separately and combined into a velocity: 90 degrees at
        // speed 10 gives about (0, 10).
        const float a = (_angle + _angleVar * random.next()) * kDegreesToRadians;
        const float s = _speed + _speedVar * random.next();
        p.dirX[i] = std::cos(a) * s;
        p.dirY[i] = std::sin(a) * s;
        // This replaces the start spin with the direction of flight, negated: a particle flying at
        // 90 degrees gets a rotation of -90. deltaRotation still applies to it afterwards.
        if (_rotationIsDir) {
            p.rotation[i] = std::atan2(p.dirY[i], p.dirX[i]) * -kRadiansToDegrees;
        }
    }
}

// Emission comes first, so new particles lose dt of their life in the same step. The dead are
// removed before anything moves, which lets the later loops run over live particles only.
void ParticleSystem::update(float dt) {
    if (_isActive && _emissionRate != 0.0f) {
        emitFor(dt);
    }
    if (_particleCount > 0) {
        float* ttl = _particleData.timeToLive;
        for (int32_t i = 0; i < _particleCount; ++i) {
            ttl[i] -= dt;
        }
    }
    // False means the system has just left its parent, so the rest of the step is skipped.
    if (!removeDeadParticles()) {
        return;
    }
    moveParticles(dt);
    ageAppearance(dt);
    updateParticleQuads();
    if (_visible && _batchNode == nullptr) {
        postStep();
    }
}

void ParticleSystem::emitFor(float dt) {
    const float rate = 1.0f / _emissionRate;
    const int32_t limit = std::min(_totalParticles, _allocatedParticles);
    // Time is not saved up while the system is full; otherwise a burst would follow as soon as
    // particles died.
    if (_particleCount < limit) {
        _emitCounter = std::max(0.0f, _emitCounter + dt);
    }
    // Computed in floating point: an infinite rate (life 0) fills the room,
    // an undefined one emits nothing.
    const float wanted = _emitCounter / rate;
    const int32_t room = std::max(0, limit - _particleCount);
    int32_t count = 0;
    if (wanted > 0.0f) {
        // The comparison is made in floating point before the cast, because converting a float too
        // large for int32_t is undefined.
        count = wanted >= static_cast<float>(room) ? room : static_cast<int32_t>(wanted);
    }
    addParticles(count);
    // The unused fraction carries over. At 50 particles per second, one takes 0.02 s, so a counter
    // of 0.05 emits 2 and keeps 0.01 for the next step.
    _emitCounter -= rate * static_cast<float>(count);
    _elapsed = std::max(0.0f, _elapsed + dt);
    // A duration of -1 never ends the emission by time.
    if (_duration != -1.0f && _duration < _elapsed) {
        stopSystem();
    }
}

void ParticleSystem::disableBatchQuad(int32_t particleIndex) {
    if (_batchNode != nullptr) {
        _batchNode->disableParticle(_atlasIndex + particleIndex);
    }
}

// Fills each gap with the last live particle, so the cost does not depend on how many follow, but
// the order of the particles is not kept.
bool ParticleSystem::removeDeadParticles() {
    ParticleData& p = _particleData;
    for (int32_t i = 0; i < _particleCount; ++i) {
        if (p.timeToLive[i] > 0.0f) {
            continue;
        }
        // Quad k of the block shows live particle k, so each quad at the
        // new count stops being written and is blanked.
        while (_particleCount - 1 > i && p.timeToLive[_particleCount - 1] <= 0.0f) {
            --_particleCount;
            disableBatchQuad(_particleCount);
        }
        if (i != _particleCount - 1) {
            p.copyParticle(i, _particleCount - 1);
        }
        --_particleCount;
        disableBatchQuad(_particleCount);
        // Tested only after a particle has died, so a system that was already empty does not
        // remove itself here.
        if (_particleCount == 0 && _autoRemoveOnFinish) {
            unscheduleUpdate();
            // The parent may hold the last reference: the pool keeps the
            // system alive until the frame ends, so this step and the
            // scheduler that called it never touch a dead object.
            retain();
            autorelease();
            if (_parent != nullptr) {
                _parent->removeChild(this, true);
            }
            return false;
        }
    }
    return true;
}

void ParticleSystem::moveParticles(float dt) {
    ParticleData& p = _particleData;
    const int32_t n = _particleCount;
    const float flip = static_cast<float>(_yCoordFlipped);
    if (_emitterMode == Mode::RADIUS) {
        // The position is computed afresh from angle and radius in each step, so the one set at
        // emission is overwritten. Angle 0 with radius 10 gives x = -10, y = 0.
        for (int32_t i = 0; i < n; ++i) {
            p.angle[i] += p.degreesPerSecond[i] * dt;
        }
        for (int32_t i = 0; i < n; ++i) {
            p.radius[i] += p.deltaRadius[i] * dt;
        }
        for (int32_t i = 0; i < n; ++i) {
            p.posX[i] = -std::cos(p.angle[i]) * p.radius[i];
        }
        for (int32_t i = 0; i < n; ++i) {
            p.posY[i] = -std::sin(p.angle[i]) * p.radius[i] * flip;
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        float rx = p.posX[i];
        float ry = p.posY[i];
        const float lengthSquared = rx * rx + ry * ry;
        if (lengthSquared != 1.0f) {
            const float length = std::sqrt(lengthSquared);
            // A particle on the origin has no outward direction; zeroing it avoids a division by
            // zero and leaves gravity as the only acceleration.
            if (length < 2e-37f) {
                rx = 0.0f;
                ry = 0.0f;
            } else {
                rx /= length;
                ry /= length;
            }
        }
        // The tangential direction is the outward one turned by 90 degrees. At (3, 4) the outward
        // unit vector is (0.6, 0.8), so a radial 10 accelerates by (6, 8) and a tangential 10 by
        // (-8, 6). The velocity changes before the positions do, so they already use the new one.
        p.dirX[i] += (rx * p.radialAccel[i] - ry * p.tangentialAccel[i] + _gravity.x) * dt;
        p.dirY[i] += (ry * p.radialAccel[i] + rx * p.tangentialAccel[i] + _gravity.y) * dt;
    }
    for (int32_t i = 0; i < n; ++i) {
        p.posX[i] += p.dirX[i] * dt * flip;
    }
    for (int32_t i = 0; i < n; ++i) {
        p.posY[i] += p.dirY[i] * dt * flip;
    }
}

void ParticleSystem::ageAppearance(float dt) {
    ParticleData& p = _particleData;
    const int32_t n = _particleCount;
    float* const colors[4] = {p.colorR, p.colorG, p.colorB, p.colorA};
    const float* const deltas[4] = {p.deltaColorR, p.deltaColorG, p.deltaColorB, p.deltaColorA};
    // Colours need no clamp here: removal has run, so a survivor has aged less than its life and
    // stays between its start and end colours, apart from rounding.
    for (int c = 0; c < 4; ++c) {
        for (int32_t i = 0; i < n; ++i) {
            colors[c][i] += deltas[c][i] * dt;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        p.size[i] = std::max(0.0f, p.size[i] + p.deltaSize[i] * dt);
    }
    for (int32_t i = 0; i < n; ++i) {
        p.rotation[i] += p.deltaRotation[i] * dt;
    }
}

}  // namespace lark
