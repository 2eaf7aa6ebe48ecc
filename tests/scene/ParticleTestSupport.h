// Shared pieces of the particle tests: the emitter's random sequence written
// again from its definition, so that a test can tell which value each
// attribute of a new particle must get after srand(seed).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lark {
namespace test {

// The values an emission batch draws after srand(seed): one rand() for the
// seed, then seed * 134775813 + 1 per value, the 15 low bits placed in a
// float in [2, 4) and shifted down by 3.
class ParticleRandom {
public:
    explicit ParticleRandom(unsigned seed) {
        std::srand(seed);
        _state = static_cast<uint32_t>(std::rand());
        std::srand(seed);
    }

    float next() {
        _state = _state * 134775813u + 1u;
        const uint32_t bits = 0x40000000u | ((_state & 0x7FFFu) << 8);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value - 3.0f;
    }

private:
    uint32_t _state;
};

}  // namespace test
}  // namespace lark
