// What work keeps on the heap against what it charged the thread's
// allocation allowance (lark/base/AllocationAllowance.h): for tests that
// hold a charge against the memory it stands for.
//
// RecordingAllowance records each charge and refuses past a limit. Measure
// runs the work under one, keeps the objects it makes (retained past the
// autorelease pool), and gives the heap they keep, the heap the work
// peaked at and what it charged. Work that warms a cache up (a program, a
// font's file) should run once before it is measured.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Ref.h"
#include "tests/support/HeapInUse.h"
#include "tests/support/HeapPeak.h"

namespace lark {
namespace test {

class RecordingAllowance : public AllocationAllowance {
public:
    explicit RecordingAllowance(int64_t limit = std::numeric_limits<int64_t>::max()) : _limit(limit) {}

    bool charge(int64_t bytes, const char* what) override {
        _whats.emplace_back(what != nullptr ? what : "");
        if (_refused || bytes > _limit - _charged) {
            _refused = true;
            return false;
        }
        _charged += bytes;
        _peak = std::max(_peak, _charged);
        return true;
    }
    bool refused() const override { return _refused; }
    void refund(int64_t bytes) override { _charged -= std::min(bytes, _charged); }

    // What is charged now, refunds taken off, and the most it ever was.
    int64_t charged() const { return _charged; }
    int64_t peakCharged() const { return _peak; }
    // What each charge named, refused ones included, in order.
    const std::vector<std::string>& whats() const { return _whats; }
    bool named(const std::string& what) const {
        for (const std::string& each : _whats) {
            if (each == what) return true;
        }
        return false;
    }

private:
    int64_t _limit;
    int64_t _charged = 0;
    int64_t _peak = 0;
    bool _refused = false;
    std::vector<std::string> _whats;
};

struct ChargedHeap {
    int64_t charged = 0;
    // The most charged at once: what was made only on the way (a text's
    // bitmap) is given back once it is freed.
    int64_t peakCharged = 0;
    int64_t kept = 0;
    int64_t peak = 0;
};

// Makes `count` objects with make(i) under a recording allowance; what
// they keep once the pool is drained, what the work peaked at above where
// it started, and what it charged at the end and at most.
template <typename Make>
ChargedHeap measureCharged(int count, Make&& make) {
    RecordingAllowance allowance;
    std::vector<Ref*> made;
    ChargedHeap result;
    const auto start = static_cast<int64_t>(heapBytesInUse());
    {
        HeapPeak peak;
        const AllocationAllowance::Scope scope(allowance);
        for (int i = 0; i < count; ++i) {
            if (Ref* object = make(i)) {
                object->retain();
                made.push_back(object);
            }
        }
        result.peak = peak.bytes();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    result.kept = static_cast<int64_t>(heapBytesInUse()) - start;
    result.charged = allowance.charged();
    result.peakCharged = allowance.peakCharged();
    for (Ref* object : made) {
        object->release();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    return result;
}

}  // namespace test
}  // namespace lark
