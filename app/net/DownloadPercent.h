// The whole percent of a download the hot-update manager reports.
#pragma once

#include <cstdint>
#include <optional>

// received x 100 / expected, in double precision, truncated toward zero and
// held within 0..100. Nothing while the expected size is unknown (the
// downloader gives -1, or 0 before a reply says): a percent of an unknown
// whole would be negative or a division by zero.
inline std::optional<int32_t> downloadPercent(int64_t received, int64_t expected) {
    if (expected <= 0) return std::nullopt;
    const double percent = static_cast<double>(received) * 100.0 / static_cast<double>(expected);
    if (!(percent > 0.0)) return 0;
    if (percent >= 100.0) return 100;
    return static_cast<int32_t>(percent);
}
