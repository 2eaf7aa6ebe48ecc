// The primitive codings of builder documents: bytes laid out by hand read
// as the values they stand for, and the fixture writer's codings of the
// same values are those very bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "lark/builder/LKBByteCursor.h"
#include "tests/builder/BuilderTestSupport.h"
#include "tests/support/GeneratedFixtures.h"

namespace larkbuilder {
namespace test {
namespace {

using Bytes = std::vector<unsigned char>;

struct IntegerCase {
    const char* fixture;
    bool isSigned;
    int32_t value;
    Bytes bytes;
};

const IntegerCase kIntegerCases[] = {
    {"unsigned-0", false, 0, {0x01}}, {"unsigned-1", false, 1, {0x02}},
    {"unsigned-2", false, 2, {0x06}}, {"unsigned-3", false, 3, {0x04}},
    {"unsigned-4", false, 4, {0x14}}, {"unsigned-100", false, 100, {0xC0, 0x14}},
    {"signed-0", true, 0, {0x01}},    {"signed-1", true, 1, {0x06}},
    {"signed--1", true, -1, {0x02}},  {"signed-2", true, 2, {0x14}},
    {"signed--2", true, -2, {0x04}},
};

TEST(PackedCodingTest, HandLaidIntegersReadAsTheirValuesAndTheWriterLaysThemTheSame) {
    for (const IntegerCase& c : kIntegerCases) {
        LKBByteCursor cursor(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(cursor.readPackedInt(c.isSigned), c.value) << c.fixture;
        EXPECT_FALSE(cursor.failed()) << c.fixture;
        EXPECT_EQ(cursor.bytePosition(), c.bytes.size()) << c.fixture;
        EXPECT_EQ(lark::test::readFixture(std::string("builder/codings/") + c.fixture + ".bin"), c.bytes)
            << c.fixture;
    }
}

// Integers of every width, laid out after their definition: read alone at
// the end of the data and read among others with more bytes behind them,
// each gives its value and ends on its own last byte.
TEST(PackedCodingTest, IntegersOfEveryWidthReadAloneOrAmongOthers) {
    std::vector<int64_t> values;
    for (int k = 0; k < 32; ++k) {
        values.push_back((int64_t(1) << k) - 1);
        values.push_back((int64_t(1) << k) + k);
        values.push_back(-(int64_t(1) << k) + 1);
    }
    for (int64_t value : values) {
        const bool isSigned = value < 0 || value % 3 == 0;
        if ((isSigned && (value > INT32_MAX || value < -INT32_MAX)) || (!isSigned && value > 0xFFFFFFFEll)) {
            continue;
        }
        HandBytes alone;
        HandBytes among;
        if (isSigned) {
            alone.signedInt(int32_t(value));
            among.unsignedInt(5).signedInt(int32_t(value));
        } else {
            alone.unsignedInt(uint32_t(value));
            among.unsignedInt(5).unsignedInt(uint32_t(value));
        }
        among.signedInt(-3).raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        const int32_t expected = int32_t(uint32_t(value));
        LKBByteCursor single(alone.bytes().data(), alone.bytes().size());
        EXPECT_EQ(single.readPackedInt(isSigned), expected) << value;
        EXPECT_EQ(single.bytePosition(), alone.bytes().size()) << value;
        EXPECT_FALSE(single.failed()) << value;
        LKBByteCursor cursor(among.bytes().data(), among.bytes().size());
        EXPECT_EQ(cursor.readPackedInt(false), 5) << value;
        EXPECT_EQ(cursor.readPackedInt(isSigned), expected) << value;
        EXPECT_EQ(cursor.bytePosition(), 1 + alone.bytes().size()) << value;
        EXPECT_EQ(cursor.readPackedInt(true), -3) << value;
        EXPECT_EQ(cursor.readByte(), 0xFF) << value;
        EXPECT_FALSE(cursor.failed()) << value;
    }
}

// Every byte that holds a whole integer reads the same alone at the end of
// the data (bit by bit) and with bytes of either kind behind it.
TEST(PackedCodingTest, OneByteIntegersReadTheSameWhateverFollows) {
    int wholeIntegers = 0;
    for (int byte = 0; byte < 256; ++byte) {
        const Bytes alone{static_cast<unsigned char>(byte)};
        LKBByteCursor bitByBit(alone.data(), alone.size());
        const int32_t expected = bitByBit.readPackedInt(false);
        if (bitByBit.failed()) {
            continue;
        }
        ++wholeIntegers;
        for (unsigned char filler : {0x00, 0xFF}) {
            Bytes followed(9, filler);
            followed[0] = static_cast<unsigned char>(byte);
            LKBByteCursor cursor(followed.data(), followed.size());
            EXPECT_EQ(cursor.readPackedInt(false), expected) << byte;
            EXPECT_FALSE(cursor.failed()) << byte;
            EXPECT_EQ(cursor.bytePosition(), 1u) << byte;
        }
    }
    // One, three, five or seven bits: the bytes whose lowest one bit is
    // among their lowest four.
    EXPECT_EQ(wholeIntegers, 128 + 64 + 32 + 16);
}

TEST(PackedCodingTest, TwoIntegersNeverShareAByte) {
    // Unsigned 0 is one bit; the 2 after it starts at the next byte.
    const Bytes bytes = {0x01, 0x06};
    LKBByteCursor cursor(bytes.data(), bytes.size());
    EXPECT_EQ(cursor.readPackedInt(false), 0);
    EXPECT_EQ(cursor.bytePosition(), 1u);
    EXPECT_EQ(cursor.bitPosition(), 0);
    EXPECT_EQ(cursor.readPackedInt(false), 2);
}

TEST(PackedCodingTest, FloatsOfEveryType) {
    struct FloatCase {
        Bytes bytes;
        float value;
    };
    const FloatCase cases[] = {
        {{0}, 0.0f},
        {{1}, 1.0f},
        {{2}, -1.0f},
        {{3}, 0.5f},
        {{4, 0x04}, -2.0f},
        {{7, 0x00, 0x00, 0x80, 0x3F}, 1.0f},
        {{255, 0x00, 0x00, 0x20, 0xC1}, -10.0f},
    };
    for (const FloatCase& c : cases) {
        LKBByteCursor cursor(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(cursor.readPackedFloat(), c.value) << int(c.bytes[0]);
        EXPECT_EQ(cursor.bytePosition(), c.bytes.size());
    }
    EXPECT_EQ(lark::test::readFixture("builder/codings/float-minus-2.bin"), (Bytes{4, 0x04}));
    EXPECT_EQ(lark::test::readFixture("builder/codings/float-raw-one.bin"),
              (Bytes{7, 0x00, 0x00, 0x80, 0x3F}));
}

TEST(PackedCodingTest, TextStopsAtAZeroByteAndAdvancesByItsWholeLength) {
    const Bytes bytes = {0x00, 0x05, 0x61, 0x62, 0x00, 0x63, 0x64};
    LKBByteCursor cursor(bytes.data(), bytes.size());
    EXPECT_EQ(cursor.readUTF8(), "ab");
    EXPECT_EQ(cursor.bytePosition(), 7u);
    EXPECT_EQ(lark::test::readFixture("builder/codings/text-ab.bin"), bytes);
}

TEST(PackedCodingTest, ReadsPastTheEndOrWiderThan32BitsFail) {
    const Bytes zeros(8, 0x00);  // 64 zero bits and no one bit
    LKBByteCursor wide(zeros.data(), zeros.size());
    EXPECT_EQ(wide.readPackedInt(false), 0);
    EXPECT_TRUE(wide.failed());

    // 32 zero bits, a one and 32 bits more: a 33-bit v.
    const Bytes tooWide = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    LKBByteCursor thirtyThree(tooWide.data(), tooWide.size());
    thirtyThree.readPackedInt(false);
    EXPECT_TRUE(thirtyThree.failed());

    const Bytes shortText = {0x00, 0x09, 0x61};
    LKBByteCursor text(shortText.data(), shortText.size());
    EXPECT_EQ(text.readUTF8(), "");
    EXPECT_TRUE(text.failed());

    const Bytes shortFloat = {7, 0x00, 0x00};
    LKBByteCursor floatCursor(shortFloat.data(), shortFloat.size());
    EXPECT_EQ(floatCursor.readPackedFloat(), 0.0f);
    EXPECT_TRUE(floatCursor.failed());
    // A failed cursor reads nothing more.
    EXPECT_EQ(floatCursor.readByte(), 0);

    LKBByteCursor empty(nullptr, 0);
    EXPECT_EQ(empty.readPackedInt(true), 0);
    EXPECT_TRUE(empty.failed());
}

TEST(PackedCodingTest, TheWidestIntegerStillReads) {
    // 31 zero bits, a one and 31 ones: v = 2^32 - 1, unsigned 2^32 - 2.
    std::vector<int> bits(31, 0);
    bits.push_back(1);
    bits.insert(bits.end(), 31, 1);
    Bytes bytes((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i) bytes[i / 8] |= static_cast<unsigned char>(bits[i] << (i % 8));
    LKBByteCursor cursor(bytes.data(), bytes.size());
    EXPECT_EQ(static_cast<uint32_t>(cursor.readPackedInt(false)), 0xFFFFFFFEu);
    EXPECT_FALSE(cursor.failed());
}

}  // namespace
}  // namespace test
}  // namespace larkbuilder
