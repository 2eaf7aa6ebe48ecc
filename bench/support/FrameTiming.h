// Timing of whole director frames, and the median the benchmarks report
// (the upper middle value for an even count; 0 for none).
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include "lark/scene/Director.h"

namespace lark {
namespace bench {

// Milliseconds of one frame of the director.
inline double frameMilliseconds(Director* director) {
    const auto start = std::chrono::steady_clock::now();
    director->mainLoop();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace bench
}  // namespace lark
