/*
 * Runs the Base64 decoder over fixed, broken, round-trip and random texts and checks its result,
 * its buffer and what it prints. The tests reach it through decode, which gathers all of that into
 * one Decoded value and frees the buffer. A null buffer stands for an error, and an empty result
 * still comes with a buffer. The last test also calls the decoder directly with null input.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lark/base/Base64.h"
#include "tests/support/Base64Text.h"

namespace {

struct Decoded {
    size_t length = 0;
    std::string bytes;
    bool nullBuffer = true;
    std::string out;
    std::string err;
};

// Copies everything out before freeing the buffer, so callers own nothing. The buffer starts out
// non-null, so nullBuffer is true only if the decoder itself wrote a null. Both captures must end
// here, because GoogleTest allows one capturer per stream at a time.
Decoded decode(const std::string& text) {
    Decoded result;
    unsigned char* buffer = reinterpret_cast<unsigned char*>(&result);  // must be overwritten
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    result.length =
        lark::base64Decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &buffer);
    result.err = testing::internal::GetCapturedStderr();
    result.out = testing::internal::GetCapturedStdout();
    result.nullBuffer = buffer == nullptr;
    if (buffer) result.bytes.assign(reinterpret_cast<char*>(buffer), result.length);
    std::free(buffer);
    return result;
}

std::string encode(const std::string& bytes) {
    return lark::test::base64Encode(bytes);
}

// Characters outside the alphabet are skipped wherever they stand, and the NUL case needs an
// explicit length to get past its zero byte. For "+/+/" the digits 62, 63, 62, 63 join into 24
// bits that read FB FF BF.
TEST(Base64Test, DecodesPaddedUnpaddedAndInterruptedText) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QUJ\nD", "ABC"},
        {"QUJDRA", "ABC"},  // an unpadded incomplete group is dropped
        {"QUJDR", "ABC"},
        {std::string("QU\0JD", 5), "ABC"},
        {"QU JD", "ABC"},
        {"QU-JD", "ABC"},
        {"Q\r\nU\tJ*D", "ABC"},
        {"QQ==QUJD", "A"},  // the first '=' ends the text
        {"QUJD=", "ABC"},
        {"=QUJD", ""},
        {"", ""},
        {"////", "\xFF\xFF\xFF"},
        {"+/+/", "\xFB\xFF\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Decoded result = decode(c.text);
        EXPECT_EQ(result.length, c.bytes.size());
        EXPECT_EQ(result.bytes, c.bytes);
        EXPECT_FALSE(result.nullBuffer);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
}

// One digit carries 6 bits, 2 short of a byte, hence the message. Whole groups before it do not
// rescue the result: "QUJDQ=" gives length 0 and no buffer, while the unpadded "QUJDR" above is
// accepted.
TEST(Base64Test, SingleCharacterBeforePaddingIsAnError) {
    for (const std::string text : {"Q===", "Q=", "QUJDQ=", "QUJD\nR==="}) {
        SCOPED_TRACE(text);
        const Decoded result = decode(text);
        EXPECT_EQ(result.length, 0u);
        EXPECT_TRUE(result.nullBuffer);
        EXPECT_EQ(result.err, "base64Decode: encoding incomplete: at least 2 bits missing\n");
        EXPECT_EQ(result.out, "Base64Utils: error decoding\n");
    }
}

TEST(Base64Test, RoundTripsEveryByteValueAtEveryTailLength) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (size_t size = 0; size <= all.size(); ++size) {
        // Takes the tail of the table, so even short inputs hold high byte values, and sizes 0 to
        // 256 pass through each remainder modulo 3.
        const std::string bytes = all.substr(all.size() - size);
        const Decoded result = decode(encode(bytes));
        ASSERT_EQ(result.bytes, bytes) << size;
    }
}

// Arbitrary bytes, '=' included, must never write past the buffer (the
// sanitizer build checks) or report more bytes than the text can carry.
TEST(Base64Test, HostileTextNeverOverrunsTheBuffer) {
    // A fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 random(42);
    const char* biased = "QUJD=\n =A/+";
    for (int round = 0; round < 4000; ++round) {
        std::string text(random() % 40, '\0');
        // Odd rounds use arbitrary bytes; even rounds draw from 11 characters, two of them '=', so
        // that padding turns up in odd places often.
        for (char& ch : text) ch = round % 2 ? static_cast<char>(random()) : biased[random() % 11];
        const Decoded result = decode(text);
        // With 7 characters the bound is 1 * 3 + 1 = 4: one whole group and a byte from a padded
        // remainder.
        ASSERT_LE(result.length, text.size() / 4 * 3 + 1);
        ASSERT_EQ(result.nullBuffer, !result.err.empty());
    }
    unsigned char* buffer = nullptr;
    EXPECT_EQ(lark::base64Decode(nullptr, 12, &buffer), 0u);
    std::free(buffer);
}

}  // namespace
