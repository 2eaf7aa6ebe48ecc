// Seeded damage to encoder-made files for the software texture decoders:
// the generated files the mutations start from, the mutation itself, and a
// decoder run on exact-size copies where a refusal must leave the output
// untouched.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <random>

#include "tests/platform/ExactCopy.h"
#include "tests/platform/TextureBlocks.h"
#include "tests/support/GeneratedFixtures.h"

namespace lark {
namespace test {

struct EncodedFiles {
    Bytes pkm;
    Bytes dxt1;
    Bytes dxt5;
};

// etc1tool's and ImageMagick's files of one 24 x 16 picture.
inline const EncodedFiles* encodedFiles() {
    static const EncodedFiles files{readFixture("decoders/mutation.pkm"),
                                    readFixture("decoders/mutation-dxt1.dds"),
                                    readFixture("decoders/mutation-dxt5.dds")};
    return &files;
}

// Flips a few bytes and sometimes cuts the end off.
inline Bytes mutate(const Bytes& original, std::mt19937& random) {
    Bytes bytes = original;
    if (bytes.empty()) return bytes;
    const int flips = 1 + int(random() % 8);
    for (int i = 0; i < flips; ++i) {
        bytes[random() % bytes.size()] ^= static_cast<unsigned char>(1 + random() % 255);
    }
    if (random() % 3 == 0) bytes.resize(random() % (bytes.size() + 1));
    return bytes;
}

// Tallies of a mutation run: both outcomes must have occurred.
struct Outcomes {
    int decoded = 0;
    int refused = 0;
    ~Outcomes() {
        EXPECT_GT(decoded, 0);
        EXPECT_GT(refused, 0);
    }
};

// Runs a decoder on an exact-size copy of the input with an exact-size
// output; a refusal must leave the output untouched.
template <typename Decode>
inline void decodeMutated(const Bytes& input, size_t outputSize, Outcomes& outcomes, Decode decode) {
    auto in = exactCopy(input.data(), input.size());
    std::unique_ptr<unsigned char[]> out(new unsigned char[outputSize > 0 ? outputSize : 1]);
    std::memset(out.get(), kUntouched, outputSize > 0 ? outputSize : 1);
    if (decode(in.get(), input.size(), out.get())) {
        ++outcomes.decoded;
        return;
    }
    ++outcomes.refused;
    for (size_t i = 0; i < outputSize; ++i) ASSERT_EQ(out[i], kUntouched);
}

constexpr int kMutationRounds = 2000;

}  // namespace test
}  // namespace lark
