// The workload's median: the middle value, or the mean of the two middle
// ones for an even count (as the raw loop reports it); 0 for none.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lark {
namespace bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 != 0 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

}  // namespace bench
}  // namespace lark
