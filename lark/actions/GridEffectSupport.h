// Pieces shared by the grid effects: the single-precision constants their
// formulas use, the amplitude and amplitude rate that wave-like effects
// carry, and the random offset of the shaking effects.
#pragma once

#include <cstdint>
#include <cstdlib>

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

}  // namespace lark
