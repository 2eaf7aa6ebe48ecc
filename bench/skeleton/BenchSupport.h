// What the skeleton benchmarks share: median timing, the fixtures written
// by tests/fixtures/make_skeleton_fixtures.py, and counting heap blocks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lark {
namespace bench {

// The median of `runs` timings of body, in seconds.
double medianSeconds(int runs, const std::function<void()>& body);
// The median of the values.
double median(std::vector<double> values);

// The bytes of a generated fixture ("skeleton/large.json"); empty, with a
// message, when it is missing.
std::string readSkeletonFixture(const std::string& name);

// Heap blocks asked for since the counter was made: through operator new
// and through the skeletal runtime's memory functions.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;
    int64_t count() const;

private:
    int64_t _start;
};

}  // namespace bench
}  // namespace lark
