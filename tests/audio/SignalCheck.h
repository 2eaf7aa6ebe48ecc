// Measures of a rendered channel: its frequency from zero crossings, its
// RMS level, its largest step between neighbouring samples and whether it
// is silent.
#pragma once

#include <cmath>
#include <vector>

namespace lark {
namespace test {

inline double frequencyOf(const std::vector<float>& samples, int rate) {
    int crossings = 0;
    int first = -1;
    int last = -1;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            if (first < 0) {
                first = static_cast<int>(i);
            }
            last = static_cast<int>(i);
            ++crossings;
        }
    }
    if (crossings < 2) {
        return 0.0;
    }
    return double(crossings - 1) * rate / (last - first);
}

inline double rmsOf(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples) {
        sum += double(s) * s;
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

inline double largestStep(const std::vector<float>& samples) {
    double step = 0.0;
    for (size_t i = 1; i < samples.size(); ++i) {
        step = std::max(step, double(std::fabs(samples[i] - samples[i - 1])));
    }
    return step;
}

inline bool isSilent(const std::vector<float>& samples) {
    for (float s : samples) {
        if (std::fabs(s) > 1e-6f) {
            return false;
        }
    }
    return true;
}

}  // namespace test
}  // namespace lark
