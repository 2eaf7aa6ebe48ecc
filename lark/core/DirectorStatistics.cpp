// Director: the statistics measured while the statistics display is on.
#include <chrono>

#include "lark/core/Director.h"

namespace lark {

void Director::updateSecondsPerFrame() {
    // Measures the work of this frame (from its start to now), not the
    // interval between frames.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now() - _lastUpdate).count();
    const float elapsed = static_cast<float>(micros) / 1000000.0f;
    _smoothedSecondsPerFrame = _smoothedSecondsPerFrame * 0.9f + elapsed * 0.1f;
    _secondsPerFrame = _smoothedSecondsPerFrame;
}

}  // namespace lark
