// Pieces shared by the grid effects: the single-precision constants their
// formulas use, the random offset of the shaking effects, and the bases of
// the effect families whose creation and copying are alike (an amplitude
// with its rate; a count of waves with an amplitude; a shaking range).
#pragma once

#include <cstdint>
#include <cstdlib>

#include "lark/actions/GridAction.h"
#include "lark/base/Ref.h"

namespace lark {

constexpr float kGridPi = 3.1415927f;
constexpr float kGridHalfPi = 1.5707964f;

// An offset in [-range, range - 1] from the standard generator. A range of
// 0 or below displaces nothing and draws no number (the modulus would be
// zero or negative); the span is formed in 64 bits so no range overflows.
inline float gridRandomOffset(int32_t range) {
    if (range <= 0) {
        return 0.0f;
    }
    const int64_t span = 2 * static_cast<int64_t>(range);
    return static_cast<float>(static_cast<int64_t>(std::rand()) % span - range);
}

// An effect with an amplitude and a rate that scales it (1 after creation
// and after a copy); they hide the interval's placeholders.
template <typename Base>
class AmplitudeGridAction : public Base {
public:
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { _amplitudeRate = amplitudeRate; }

protected:
    float _amplitude = 0.0f;
    float _amplitudeRate = 1.0f;
};

// An effect made of a duration, a grid size, a count of waves (or jumps)
// and an amplitude; Derived adds only its update.
template <typename Derived, typename Base>
class WaveGridAction : public AmplitudeGridAction<Base> {
public:
    static Derived* create(float duration, const Size& gridSize, uint32_t waves, float amplitude) {
        return createAutoreleased<Derived>(&WaveGridAction::initWithDuration, duration, gridSize, waves,
                                           amplitude);
    }

    bool initWithDuration(float duration, const Size& gridSize, uint32_t waves, float amplitude) {
        if (!GridAction::initWithDuration(duration, gridSize)) {
            return false;
        }
        _waves = waves;
        this->_amplitude = amplitude;
        this->_amplitudeRate = 1.0f;
        return true;
    }

    // The same class with the same duration, size, count and amplitude.
    GridAction* clone() const override {
        return create(this->_duration, this->_gridSize, _waves, this->_amplitude);
    }

protected:
    // The phase of time t: t x pi x waves x 2, left to right.
    float wavePhase(float t) const { return t * kGridPi * static_cast<float>(_waves) * 2.0f; }

    uint32_t _waves = 0;
};

// An effect made of a duration, a grid size, a shaking range and whether
// depth shakes too; Derived adds only its update.
template <typename Derived, typename Base>
class ShakeGridAction : public Base {
public:
    static Derived* create(float duration, const Size& gridSize, int32_t range, bool shakeZ) {
        return createAutoreleased<Derived>(&ShakeGridAction::initWithDuration, duration, gridSize, range,
                                           shakeZ);
    }

    bool initWithDuration(float duration, const Size& gridSize, int32_t range, bool shakeZ) {
        if (!GridAction::initWithDuration(duration, gridSize)) {
            return false;
        }
        _randrange = range;
        _shakeZ = shakeZ;
        return true;
    }

    GridAction* clone() const override {
        return create(this->_duration, this->_gridSize, _randrange, _shakeZ);
    }

protected:
    int32_t _randrange = 0;
    bool _shakeZ = false;
};

}  // namespace lark
