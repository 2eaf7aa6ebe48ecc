/*
 * Checks the TGA loader with files put together in memory, files written by ImageMagick and
 * randomly damaged copies of such files. The in-memory tests join an 18-byte header and pixel
 * bytes, parse them through Parsed, and look at the status and the decoded pixels. A loaded record
 * holds its rows in bottom-up order without padding, with blue and red swapped for 24-bit and
 * 32-bit pixels. A refused record still exists and carries a status, but has no pixels. Parsed
 * frees the record at the end of its scope, while the file-loading test frees its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lark/platform/TGAParser.h"
#include "tests/platform/ExactCopy.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using lark::test::Bytes;
using lark::test::LogCapture;
using lark::test::readFixture;

// Width and height are stored low byte first: a width of 0x1234 puts 0x34 at index 12 and 0x12 at
// index 13. Sizes above 65535 do not fit the two bytes and lose their upper bits. The bytes that
// are not set here stay 0.
Bytes tgaHeader(unsigned type, unsigned width, unsigned height, unsigned depth, unsigned descriptor = 0,
                unsigned idLength = 0, unsigned colourMapType = 0) {
    Bytes h(18, 0);
    h[0] = static_cast<unsigned char>(idLength);
    h[1] = static_cast<unsigned char>(colourMapType);
    h[2] = static_cast<unsigned char>(type);
    h[12] = static_cast<unsigned char>(width & 0xFF);
    h[13] = static_cast<unsigned char>(width >> 8);
    h[14] = static_cast<unsigned char>(height & 0xFF);
    h[15] = static_cast<unsigned char>(height >> 8);
    h[16] = static_cast<unsigned char>(depth);
    h[17] = static_cast<unsigned char>(descriptor);
    return h;
}

// The left operand is taken by value, so a header can be extended without changing the caller's
// copy.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The length must not be greater than the size of the input.
Bytes prefix(const Bytes& bytes, size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + length);
}

// Owns a parsed record for the length of a test.
struct Parsed {
    // The parser reads from a copy made to the length of the input and not from the test's own
    // vector. The copy is kept as a member, so it lives as long as the record does.
    explicit Parsed(const Bytes& bytes) {
        copy = lark::test::exactCopy(bytes.data(), bytes.size());
        info = lark::loadTGAFromBuffer(copy.get(), bytes.size());
    }
    // The record is freed after a refusal as well. Copying is deleted because two owners would
    // free the same record twice.
    ~Parsed() { lark::tgaFree(info); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    // Valid only for a record that loaded, since a refused one has null imageData. The cast comes
    // first so that the product is computed as size_t: 2 x 1 pixels of 24 bits give 2 * 1 * 3 = 6
    // bytes.
    Bytes pixels() const {
        const size_t size = size_t(info->width) * info->height * (info->pixelDepth / 8);
        return Bytes(info->imageData, info->imageData + size);
    }

    std::unique_ptr<unsigned char[]> copy;
    lark::TGAImage* info = nullptr;
};

TEST(TGAParserTest, StatusCodes) {
    struct Case {
        const char* what;
        Bytes bytes;
        int status;
    };
    // The short cases miss by a single byte: 2 x 2 pixels of 32 bits need 16 bytes and get 15, and
    // 3 x 3 grey pixels need 9 and get 8. The 65535 x 65535 image would need 17179344900 bytes,
    // more than 32 bits can count, while its one packet covers 128 pixels.
    const Case cases[] = {
        {"plain 24-bit", tgaHeader(2, 2, 1, 24) + Bytes(6, 1), lark::TGA_OK},
        {"empty", Bytes(), lark::TGA_ERROR_HEADER},
        {"2 bytes", Bytes(2, 0), lark::TGA_ERROR_HEADER},
        {"no depth", prefix(tgaHeader(2, 2, 1, 24), 16), lark::TGA_ERROR_HEADER},
        {"no descriptor", prefix(tgaHeader(2, 2, 1, 24), 17), lark::TGA_ERROR_HEADER},
        {"colour-mapped", tgaHeader(1, 2, 1, 8, 0, 0, 1) + Bytes(800, 0), lark::TGA_ERROR_COLOR_MAPPED},
        {"type 0", tgaHeader(0, 2, 1, 24) + Bytes(6, 0), lark::TGA_ERROR_UNSUPPORTED},
        {"run-length colour-mapped", tgaHeader(9, 2, 1, 8) + Bytes(6, 0), lark::TGA_ERROR_UNSUPPORTED},
        {"run-length grey", tgaHeader(11, 2, 1, 8) + Bytes(6, 0), lark::TGA_ERROR_UNSUPPORTED},
        {"plain, one byte short", tgaHeader(2, 2, 2, 32) + Bytes(15, 0), lark::TGA_ERROR_SHORT_DATA},
        {"grey, one byte short", tgaHeader(3, 3, 3, 8) + Bytes(8, 0), lark::TGA_ERROR_SHORT_DATA},
        {"header only", tgaHeader(2, 1, 1, 24), lark::TGA_ERROR_SHORT_DATA},
        {"zero width", tgaHeader(2, 0, 4, 24) + Bytes(12, 0), lark::TGA_ERROR_HEADER},
        {"zero height", tgaHeader(10, 4, 0, 24) + Bytes(12, 0), lark::TGA_ERROR_HEADER},
        {"15 bits", tgaHeader(2, 2, 1, 15) + Bytes(4, 0), lark::TGA_ERROR_UNSUPPORTED},
        {"0 bits", tgaHeader(2, 2, 1, 0) + Bytes(4, 0), lark::TGA_ERROR_UNSUPPORTED},
        {"run-length, 65535 x 65535 from a few bytes",
         tgaHeader(10, 65535, 65535, 32) + Bytes{0xFF, 1, 2, 3, 4}, lark::TGA_ERROR_SHORT_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed parsed(c.bytes);
        // Even an empty input has to give a record, because the status is the only place where the
        // reason for a refusal is kept.
        ASSERT_NE(parsed.info, nullptr);
        EXPECT_EQ(parsed.info->status, c.status);
        // A refused file must not leave a partly filled picture behind.
        if (c.status != lark::TGA_OK) {
            EXPECT_EQ(parsed.info->imageData, nullptr);
        }
    }
}

TEST(TGAParserTest, NullBytesGiveNoRecordAndFreeingNullIsHarmless) {
    // A null pointer gives no record at all, unlike an empty input, which gives one with the
    // header status.
    EXPECT_EQ(lark::loadTGAFromBuffer(nullptr, 100), nullptr);
    lark::tgaFree(nullptr);
}

TEST(TGAParserTest, RefusalsAreLogged) {
    for (const Bytes& bytes : {Bytes(5, 0), tgaHeader(2, 0, 1, 24), tgaHeader(2, 1, 1, 12) + Bytes(3, 0),
                               tgaHeader(10, 65535, 65535, 8) + Bytes{0x81, 1}}) {
        // A new capture in each pass, so a message from one refusal cannot count for the next. The
        // four inputs fail on header length, zero width, pixel depth and missing run-length data.
        LogCapture logs;
        Parsed parsed(bytes);
        EXPECT_NE(parsed.info->status, lark::TGA_OK);
        EXPECT_GE(logs.count(), 1u);
    }
}

TEST(TGAParserTest, HeaderReaderNeedsEveryField) {
    // The height 0xBEEF is 48879, too large for a signed 16-bit number. The descriptor 0x28 has
    // bit 0x20 set, which marks the top row as first, and a further bit that must not disturb that
    // reading.
    const Bytes full = tgaHeader(10, 0x1234, 0xBEEF, 32, 0x28);
    // These lengths stop just before a field the reader needs: the type is at index 2, the depth
    // at 16 and the descriptor at 17, so 18 bytes are the least that can work.
    for (size_t length : {0, 2, 3, 16, 17}) {
        lark::TGAImage info{};
        EXPECT_FALSE(lark::readTGAHeader(full.data(), length, &info)) << length;
    }
    lark::TGAImage info{};
    ASSERT_TRUE(lark::readTGAHeader(full.data(), full.size(), &info));
    EXPECT_EQ(info.type, 10);
    EXPECT_EQ(info.width, 0x1234);
    EXPECT_EQ(info.height, 0xBEEF);  // sizes are unsigned
    EXPECT_EQ(info.pixelDepth, 32);
    EXPECT_EQ(info.topDown, 1);
}

TEST(TGAParserTest, WidthsAbove32767AreRead) {
    // Read as a signed 16-bit number, 40000 would become -25536.
    const unsigned width = 40000;
    Bytes data(width);
    for (unsigned i = 0; i < width; ++i) data[i] = static_cast<unsigned char>(i * 7);
    Parsed parsed(tgaHeader(3, width, 1, 8) + data);
    ASSERT_EQ(parsed.info->status, lark::TGA_OK);
    EXPECT_EQ(parsed.info->width, width);
    EXPECT_EQ(parsed.pixels(), data);
}

TEST(TGAParserTest, PlainPixelsSwapBlueAndRedOnlyForWidePixels) {
    struct Case {
        unsigned type, depth;
        Bytes stored, expected;
    };
    // The swap exchanges the first and third byte of each pixel and leaves the fourth in place, so
    // 1, 2, 3, 4 becomes 3, 2, 1, 4. Pixels of 16 bits pack their colours across two bytes, so
    // exchanging bytes would not swap red and blue there.
    const Case cases[] = {
        {2, 24, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {2, 32, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
        {2, 16, {0x1F, 0x7C, 0xE0, 0x03}, {0x1F, 0x7C, 0xE0, 0x03}},  // kept as stored
        {3, 8, {9, 200}, {9, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        Parsed parsed(tgaHeader(c.type, 2, 1, c.depth) + c.stored);
        ASSERT_EQ(parsed.info->status, lark::TGA_OK);
        EXPECT_EQ(parsed.pixels(), c.expected);
        EXPECT_EQ(parsed.info->type, c.type);
        EXPECT_EQ(parsed.info->pixelDepth, c.depth);
    }
}

TEST(TGAParserTest, ImageIdFieldIsSkipped) {
    const Bytes id = {'h', 'e', 'l', 'l', 'o'};
    // With a five-byte ID the pixels start at 18 + 5 = 23. If the ID were not skipped, its letters
    // would be decoded as the first colours.
    Parsed plain(tgaHeader(2, 2, 1, 24, 0, 5) + id + Bytes{1, 2, 3, 4, 5, 6});
    ASSERT_EQ(plain.info->status, lark::TGA_OK);
    EXPECT_EQ(plain.pixels(), (Bytes{3, 2, 1, 6, 5, 4}));

    // The ID field counts against the data a plain image needs.
    Parsed shortData(tgaHeader(2, 2, 1, 24, 0, 5) + id + Bytes(5, 0));
    // Ten bytes follow the header and the image needs six, but five of the ten belong to the ID,
    // which leaves one too few.
    EXPECT_EQ(shortData.info->status, lark::TGA_ERROR_SHORT_DATA);

    // 0x81 is a repeat packet of two pixels, so three stored bytes fill the whole image.
    Parsed rle(tgaHeader(10, 2, 1, 24, 0, 5) + id + Bytes{0x81, 1, 2, 3});
    ASSERT_EQ(rle.info->status, lark::TGA_OK);
    EXPECT_EQ(rle.pixels(), (Bytes{3, 2, 1, 3, 2, 1}));
}

TEST(TGAParserTest, RunLengthPackets) {
    // A raw packet of 2, a repeat packet of 3, a raw packet cut by the image's end.
    const Bytes data = {0x01, 1, 2, 3, 4, 5, 6, 0x82, 7, 8, 9, 0x7F, 10, 11, 12, 13, 14, 15};
    // The low seven bits of a packet header plus one give its pixel count, and the top bit marks a
    // repeat. The 3 x 2 image needs six pixels: 0x01 gives two, 0x82 gives three and runs on into
    // the second row, and 0x7F announces 128 of which one is used. The bytes 13, 14, 15 are left
    // over and do no harm.
    Parsed parsed(tgaHeader(10, 3, 2, 24) + data);
    ASSERT_EQ(parsed.info->status, lark::TGA_OK);
    EXPECT_EQ(parsed.pixels(), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 9, 8, 7, 9, 8, 7, 12, 11, 10}));

    // A repeat packet longer than the image stops at its last pixel.
    Parsed repeat(tgaHeader(10, 2, 1, 16) + Bytes{0xFF, 0x34, 0x12});
    ASSERT_EQ(repeat.info->status, lark::TGA_OK);
    EXPECT_EQ(repeat.pixels(), (Bytes{0x34, 0x12, 0x34, 0x12}));  // 16-bit: no swap
}

TEST(TGAParserTest, RunLengthDataEndingEarlyIsShortData) {
    struct Case {
        const char* what;
        Bytes data;
    };
    // Four 32-bit pixels wanted; the data ends after the first.
    const Case cases[] = {
        {"after one packet", {0x80, 1, 2, 3, 4}},
        {"inside a raw packet", {0x03, 1, 2, 3, 4, 5, 6}},
        {"inside a repeat pixel", {0x80, 1, 2, 3, 4, 0x82, 9, 9}},
        {"after a packet header", {0x80, 1, 2, 3, 4, 0x00}},
        {"one pixel short", {0x02, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        // Part of the picture could be decoded in these cases, but the record must not offer it:
        // the status is an error and imageData is null.
        Parsed parsed(tgaHeader(10, 2, 2, 32) + c.data);
        EXPECT_EQ(parsed.info->status, lark::TGA_ERROR_SHORT_DATA);
        EXPECT_EQ(parsed.info->imageData, nullptr);
        EXPECT_TRUE(logs.contains("run-length data ends"));
    }
    // The last pixel present: loaded.
    Parsed whole(tgaHeader(10, 2, 2, 32) + Bytes{0x83, 1, 2, 3, 4});
    ASSERT_EQ(whole.info->status, lark::TGA_OK);
    EXPECT_EQ(whole.pixels(), (Bytes{3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4}));
}

TEST(TGAParserTest, TopDownImagesAreReversed) {
    const Bytes rows = {1, 2, 3, 4, 5, 6};  // three rows of one 16-bit pixel
    // Descriptor 0x20 marks the top row as first, so the loader turns the rows round. Whole pixels
    // move and their bytes keep their order: 1, 2 goes to the end as 1, 2.
    Parsed topDown(tgaHeader(2, 1, 3, 16, 0x20) + rows);
    ASSERT_EQ(topDown.info->status, lark::TGA_OK);
    EXPECT_EQ(topDown.pixels(), (Bytes{5, 6, 3, 4, 1, 2}));
    // The flag describes the rows as they now lie in memory, so it is cleared once they have been
    // reversed.
    EXPECT_EQ(topDown.info->topDown, 0);

    Parsed bottomUp(tgaHeader(2, 1, 3, 16) + rows);
    EXPECT_EQ(bottomUp.pixels(), rows);

    // Flipping by hand reverses again.
    lark::flipTGAImage(topDown.info);
    EXPECT_EQ(topDown.pixels(), rows);
    // A null record is accepted and nothing happens.
    lark::flipTGAImage(nullptr);
}

TEST(TGAParserTest, LoadFileReadsThroughTheFileUtilities) {
    lark::test::TempDir scratch;
    const std::string& dir = scratch.path();
    lark::test::writeFile(dir + "/small.tga", tgaHeader(2, 1, 1, 24) + Bytes{1, 2, 3});
    lark::test::writeFile(dir + "/empty.tga", Bytes());
    lark::TGAImage* info = lark::loadTGAFile(dir + "/small.tga");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->status, lark::TGA_OK);
    // The file holds a single 24-bit pixel, so three bytes are all there is to read.
    EXPECT_EQ(Bytes(info->imageData, info->imageData + 3), (Bytes{3, 2, 1}));
    lark::tgaFree(info);
    // An empty file gives null here, whereas empty bytes passed to loadTGAFromBuffer give a record
    // with the header status.
    EXPECT_EQ(lark::loadTGAFile(dir + "/empty.tga"), nullptr);
    EXPECT_EQ(lark::loadTGAFile(dir + "/missing.tga"), nullptr);
}

// ------------------------------------------------ files written by ImageMagick

// The generated fixtures tga/<file>.tga (23 x 9, with ImageMagick's
// decoding) and tga/small-<file>.tga (17 x 11): an RGBA picture that
// ImageMagick wrote as a TGA file with these options.
struct MagickCase {
    const char* what;
    const char* file;
    // No command is run with these. The tests search the text for "TopLeft" and "comment" to learn
    // what the fixture's header should contain.
    const char* options;
    int type;
    int depth;
};

const MagickCase kMagickCases[] = {
    {"24-bit", "24-bit", "-alpha off", 2, 24},
    {"32-bit", "32-bit", "", 2, 32},
    {"24-bit run-length", "24-bit-rle", "-alpha off -compress RLE", 10, 24},
    {"32-bit run-length", "32-bit-rle", "-compress RLE", 10, 32},
    {"grey", "grey", "-colorspace gray -type Grayscale", 3, 8},
    {"top row first", "top-row-first", "-orient TopLeft", 2, 32},
    {"run-length top row first", "rle-top-row-first", "-orient TopLeft -compress RLE", 10, 32},
    {"with an image ID", "image-id", "-set comment lark-id -alpha off", 2, 24},
    {"run-length with an image ID", "rle-image-id", "-set comment lark-id -compress RLE", 10, 32},
};

TEST(TGAParserTest, ReadsImageMagickFiles) {
    const int width = 23;
    const int height = 9;
    for (const MagickCase& c : kMagickCases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("tga/") + c.file;
        const Bytes file = readFixture(name + ".tga");
        // The header is read directly further down, up to index 17, so a missing or cut fixture
        // has to stop the test here.
        ASSERT_GE(file.size(), 18u);
        Parsed parsed(file);
        ASSERT_EQ(parsed.info->status, lark::TGA_OK);
        EXPECT_EQ(parsed.info->type, c.type);
        EXPECT_EQ(parsed.info->pixelDepth, c.depth);
        EXPECT_EQ(parsed.info->width, width);
        EXPECT_EQ(parsed.info->height, height);
        // Holds for files of both row orders, because the loader reverses those marked top row
        // first and then clears the flag.
        EXPECT_EQ(parsed.info->topDown, 0);

        // ImageMagick writes and reads rows in its own order whatever the
        // descriptor says, so its decode lists the rows as stored. The record
        // keeps that order for files marked bottom row first and reverses it
        // for files marked top row first.
        const bool storedTopDown = (file[17] & 0x20) != 0;
        EXPECT_EQ(storedTopDown, std::string(c.options).find("TopLeft") != std::string::npos);
        // This and the check before it look at the fixture and not at the loader. They make sure
        // that the file really has the row order or the ID that its case is meant to cover.
        EXPECT_EQ(file[0] != 0, std::string(c.options).find("comment") != std::string::npos);
        const Bytes reference = readFixture(name + ".reference.rgba");
        // The reference has four channels whatever the depth of the TGA file: 23 * 9 * 4 = 828
        // bytes.
        ASSERT_EQ(reference.size(), size_t(width) * height * 4);
        const Bytes ours = parsed.pixels();
        // Gives 1, 3 or 4. For grey only the red byte of the reference is compared, and for 24-bit
        // files its alpha is left out.
        const int channels = c.depth / 8;
        int mismatches = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* mine = &ours[(size_t(y) * width + x) * channels];
                // For a file stored top row first, row 0 of the record is row 8 of the reference,
                // the last of the nine.
                const int row = storedTopDown ? height - 1 - y : y;
                const unsigned char* theirs = &reference[(size_t(row) * width + x) * 4];
                // Differences are counted and checked once at the end, so a wrong picture gives
                // one failure and not hundreds.
                for (int ch = 0; ch < channels; ++ch) mismatches += mine[ch] != theirs[ch];
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(TGAParserTest, RefusesImageMagickColourMappedAndRunLengthGrey) {
    // The generated fixtures tga/refused-<file>.tga, 8 x 8.
    struct Case {
        MagickCase magick;
        int status;
    };
    const Case cases[] = {
        {{"run-length grey", "rle-grey", "-colorspace gray -type Grayscale -compress RLE", 11, 8},
         lark::TGA_ERROR_UNSUPPORTED},
        {{"palette", "palette", "-alpha off -type Palette", 1, 8}, lark::TGA_ERROR_COLOR_MAPPED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magick.what);
        Parsed parsed(readFixture(std::string("tga/refused-") + c.magick.file + ".tga"));
        // The type is filled in although the file is refused, so a caller can still see what kind
        // of file it was.
        EXPECT_EQ(parsed.info->type, c.magick.type);
        EXPECT_EQ(parsed.info->status, c.status);
    }
}

// Seeded random damage to encoder-made files: any outcome but a crash or an
// out-of-bounds access (which the sanitizers report) is acceptable, and a
// loaded record always owns width x height x depth / 8 bytes.
TEST(TGAParserTest, SurvivesMutatedFiles) {
    std::vector<Bytes> files;
    for (const MagickCase& c : kMagickCases) {
        files.push_back(readFixture(std::string("tga/small-") + c.file + ".tga"));
        // The damage below takes a remainder by the file's size, which must not be zero.
        ASSERT_FALSE(files.back().empty()) << c.file;
    }
    // The seed is fixed and the standard defines the sequence of mt19937, so a failing round comes
    // back in the next run.
    std::mt19937 random(4242);
    int loaded = 0;
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes = files[random() % files.size()];
        const int flips = 1 + int(random() % 6);
        for (int i = 0; i < flips; ++i) {
            // Mostly the header, where sizes and types live.
            const size_t at = random() % 2 ? random() % 18 : random() % bytes.size();
            // The value is between 1 and 255 and so never 0, which means that each step really
            // changes the byte it hits.
            bytes[at] ^= static_cast<unsigned char>(1 + random() % 255);
        }
        // About one round in three also cuts the file, to any length from zero up to its full
        // size.
        if (random() % 3 == 0) bytes.resize(random() % (bytes.size() + 1));
        Parsed parsed(bytes);
        ASSERT_NE(parsed.info, nullptr);
        if (parsed.info->status == lark::TGA_OK) {
            ++loaded;
            ASSERT_NE(parsed.info->imageData, nullptr);
            ASSERT_GT(parsed.info->width, 0);
            ASSERT_GT(parsed.info->height, 0);
            unsigned sum = 0;
            // The size comes from the record's own fields, so pixels that were allocated too small
            // for them show up as an access out of bounds.
            for (unsigned char b : parsed.pixels()) sum += b;  // touches every byte
            (void)sum;
        } else {
            ASSERT_EQ(parsed.info->imageData, nullptr);
        }
    }
    // If damage made the loader refuse every file, the checks on loaded records would not have run
    // at all.
    EXPECT_GT(loaded, 0);
}

}  // namespace
