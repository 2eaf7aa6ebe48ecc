#include "lark/base/Utils.h"

#include <sys/time.h>

#include <cstdlib>
#include <cstring>

namespace lark {

int32_t nextPowerOfTwo(int32_t x) {
    // Done on unsigned bits so that the edges (0, negatives, values above
    // 2^30) wrap the way two's complement does instead of overflowing.
    uint32_t bits = static_cast<uint32_t>(x) - 1u;
    if (bits & 0x80000000u) return 0;  // arithmetic shifts would fill with ones
    bits |= bits >> 1;
    bits |= bits >> 2;
    bits |= bits >> 4;
    bits |= bits >> 8;
    bits |= bits >> 16;
    return static_cast<int32_t>(bits + 1u);
}

namespace utils {

double atof(const char* text) {
    if (!text) return 0.0;
    constexpr size_t kBufferSize = 256;
    constexpr size_t kPointSearchLimit = 248;
    constexpr size_t kDigitsAfterPoint = 7;

    char buffer[kBufferSize];
    std::strncpy(buffer, text, kBufferSize - 1);
    buffer[kBufferSize - 1] = '\0';

    const char* point = static_cast<const char*>(std::memchr(buffer, '.', kPointSearchLimit));
    if (point && static_cast<size_t>(point - buffer) < std::strlen(buffer)) {
        buffer[(point - buffer) + kDigitsAfterPoint + 1] = '\0';
    }
    return std::atof(buffer);
}

double gettime() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

int64_t getTimeInMilliseconds() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

}  // namespace utils
}  // namespace lark
