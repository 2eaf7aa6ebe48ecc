// Image decoding through the libraries (PNG, JPEG, TIFF, WebP, TGA), format
// recognition, premultiplication and saving, checked against files made and
// read by ImageMagick.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/platform/ImageFormatDetector.h"
#include "tests/platform/ImageTestSupport.h"

namespace lark {
namespace {

using namespace imagetest;
using Format = Image::Format;

// Sets the static PNG switch of Image for one scope. The destructor turns it on rather than
// restoring the earlier value, so guards must not be nested: the end of an inner one would cancel
// an outer "off". Tests without a guard rely on the switch being on.
class PngPremultiplication {
public:
    explicit PngPremultiplication(bool enabled) { Image::setPNGPremultipliedAlphaEnabled(enabled); }
    ~PngPremultiplication() { Image::setPNGPremultipliedAlphaEnabled(true); }
};

// Zero-fills the prefix up to length: the 8 PNG signature bytes with length 9 gain one zero. A
// length below the prefix's own would cut it.
Bytes withPrefix(std::initializer_list<unsigned char> prefix, size_t length) {
    Bytes out(prefix);
    out.resize(length, 0);
    return out;
}

// Zeros with the text at offset, without its terminator. The caller must keep offset + text.size()
// within length, as the copy is not bounded: "PVR!" at 44 ends at 48 and fits in 51 or 52.
Bytes withAt(size_t length, size_t offset, const std::string& text) {
    Bytes out(length, 0);
    std::memcpy(out.data() + offset, text.data(), text.size());
    return out;
}

// ------------------------------------------------------------- recognition

struct DetectCase {
    const char* name;
    Bytes data;
    Format expected;
};

// Most kinds appear twice, at the shortest length that is recognised and one byte below it, where
// the answer must be UNKNOWN. For PNG that is 9 and 8: the 8-byte signature alone is not enough. A
// changed length comparison in the detector shows up here.
TEST(ImageFormatDetectorTest, RecognisesEachKindAtItsLengthBoundary) {
    // A whole 16-byte PKM header with big-endian sizes: the stored size 12 x 8 is the real size 9
    // x 8 rounded up to blocks of four. The case below with 15 bytes drops only the last byte.
    Bytes pkm{'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 12, 0, 8, 0, 9, 0, 8};
    const std::vector<DetectCase> cases = {
        {"png 9 bytes", withPrefix({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 9), Format::PNG},
        {"png 8 bytes", withPrefix({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 8), Format::UNKNOWN},
        {"jpg 5 bytes", withPrefix({0xFF, 0xD8}, 5), Format::JPG},
        {"jpg 4 bytes", withPrefix({0xFF, 0xD8}, 4), Format::UNKNOWN},
        {"tiff intel", withPrefix({'I', 'I', 0x2A, 0}, 5), Format::TIFF},
        {"tiff motorola", withPrefix({'M', 'M', 0, 0x2A}, 5), Format::TIFF},
        {"tiff 4 bytes", withPrefix({'I', 'I', 0x2A, 0}, 4), Format::UNKNOWN},
        {"tiff wrong order", withPrefix({'I', 'I', 0, 0x2A}, 8), Format::UNKNOWN},
        {"webp 13 bytes", concat(withAt(8, 0, "RIFF"), withAt(5, 0, "WEBP")), Format::WEBP},
        {"webp 12 bytes", concat(withAt(8, 0, "RIFF"), withAt(4, 0, "WEBP")), Format::UNKNOWN},
        {"pvr2 52 bytes", withAt(52, 44, "PVR!"), Format::PVR},
        {"pvr2 51 bytes", withAt(51, 44, "PVR!"), Format::UNKNOWN},
        {"pvr3", withPrefix({'P', 'V', 'R', 3}, 52), Format::PVR},
        {"pvr3 51 bytes", withPrefix({'P', 'V', 'R', 3}, 51), Format::UNKNOWN},
        {"pkm", pkm, Format::ETC},
        {"pkm 15 bytes", Bytes(pkm.begin(), pkm.begin() + 15), Format::UNKNOWN},
        {"dds", withAt(3, 0, "DDS"), Format::S3TC},
        {"ktx", withAt(4, 1, "KTX"), Format::ATITC},
        {"ktx 3 bytes", withAt(3, 1, "KT"), Format::UNKNOWN},
        // Order decides when two tests hold.
        {"tiff before pvr",
         [] {
             Bytes b = withAt(52, 44, "PVR!");
             // Four bytes are copied from a three-character literal, so its terminating zero
             // supplies the fourth byte of the TIFF mark, 49 49 2A 00.
             std::memcpy(b.data(), "II\x2A", 4);
             return b;
         }(),
         Format::TIFF},
        {"webp before pvr",
         [] {
             Bytes b = withAt(52, 44, "PVR!");
             // The marks sit at offsets 0, 8 and 44 and do not overlap, so the WebP and the PVR
             // test both hold and only their order decides.
             std::memcpy(b.data(), "RIFF", 4);
             std::memcpy(b.data() + 8, "WEBP", 4);
             return b;
         }(),
         Format::WEBP},
        {"pvr before dds",
         [] {
             Bytes b = withAt(52, 44, "PVR!");
             // Three bytes, without the terminator; the PVR mark at 44 stays intact.
             std::memcpy(b.data(), "DDS", 3);
             return b;
         }(),
         Format::PVR},
        {"empty", Bytes{}, Format::UNKNOWN},
    };
    for (const DetectCase& c : cases) {
        // None of the buffers begins with "SIG!", so the signature test, which comes first, does
        // not hide the format tests.
        EXPECT_EQ(ImageFormatDetector::detect(c.data.data(), c.data.size(), "SIG!"), c.expected) << c.name;
    }
}

// The comparison is strict: the data must hold at least one byte beyond the signature.
// "LkProtected!" has 12 bytes, so 28 bytes give PROTECTED, while exactly 12 or the first 11 give
// UNKNOWN.
TEST(ImageFormatDetectorTest, SignatureComesFirstOnlyWhenTheDataIsLonger) {
    const std::string signature = "LkProtected!";
    Bytes png = withPrefix({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 16);
    Bytes longer = concat(Bytes(signature.begin(), signature.end()), png);
    EXPECT_EQ(ImageFormatDetector::detect(longer.data(), longer.size(), signature), Format::PROTECTED);
    Bytes exact(signature.begin(), signature.end());
    EXPECT_EQ(ImageFormatDetector::detect(exact.data(), exact.size(), signature), Format::UNKNOWN);
    Bytes shorter(signature.begin(), signature.end() - 1);
    EXPECT_EQ(ImageFormatDetector::detect(shorter.data(), shorter.size(), signature), Format::UNKNOWN);
    // An empty signature never matches: it would match everything forever.
    EXPECT_EQ(ImageFormatDetector::detect(png.data(), png.size(), ""), Format::PNG);
    // A signature that looks like a PNG still wins over PNG.
    const std::string pngLike(reinterpret_cast<const char*>(png.data()), 8);
    // 16 bytes against a signature of 8, so the length rule holds and the signature test answers
    // before the PNG test is reached.
    EXPECT_EQ(ImageFormatDetector::detect(png.data(), png.size(), pngLike), Format::PROTECTED);
}

// Two leading bytes are enough to be taken for a JPEG, and the type is recorded before the library
// has its say. It therefore remains JPG after the failure, and callers cannot read the type as
// proof of success.
TEST(ImageTest, TenBytesBeginningFfD8AreJpegAndFailInTheLibrary) {
    LogCapture logs;
    Bytes data = withPrefix({0xFF, 0xD8}, 10);
    Image image;
    EXPECT_FALSE(image.initWithImageData(data.data(), ssize_t(data.size())));
    EXPECT_EQ(image.getFileType(), Format::JPG);
    EXPECT_TRUE(logs.contains("JPEG:"));

    // One byte below the JPEG minimum of 5, so no format claims the data and the type stays
    // UNKNOWN.
    Bytes four = withPrefix({0xFF, 0xD8}, 4);
    Image other;
    EXPECT_FALSE(other.initWithImageData(four.data(), ssize_t(four.size())));
    EXPECT_EQ(other.getFileType(), Format::UNKNOWN);
}

// The length is signed, so a negative one can arrive and must be refused before it is used as a
// size. The buffer is a single byte: nothing may be read from it on the strength of the length.
// The same image is used for the three calls and must still hold no pixels at the end.
TEST(ImageTest, NullOrEmptyDataFails) {
    Image image;
    const unsigned char byte = 0;
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
    EXPECT_FALSE(image.initWithImageData(&byte, 0));
    EXPECT_FALSE(image.initWithImageData(&byte, -1));
    EXPECT_EQ(image.getData(), nullptr);
}

// The getters have to work before any init call: the format NONE counts as 0 bits per pixel,
// without alpha and not compressed.
TEST(ImageTest, FreshImageReportsNothing) {
    Image image;
    EXPECT_EQ(image.getFileType(), Format::UNKNOWN);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::NONE);
    EXPECT_EQ(image.getBitPerPixel(), 0);
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_FALSE(image.isCompressed());
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    EXPECT_EQ(image.getNumberOfMipmaps(), 0);
}

// ---------------------------------------------------------------------- PNG

struct PngCase {
    const char* name;
    int channels;          // of the raw source
    const char* raw;       // ImageMagick raw format
    const char* options;   // conversion options
    const char* prefix;    // output format prefix
    PixelFormat expected;  // render format after decoding
};

// Each source is written by ImageMagick in one PNG colour type, decoded by Image, and compared
// with ImageMagick's own reading of the same file. The expected formats show the conversions:
// palettes expand to RGB888, or to RGBA8888 when they carry transparency, 16-bit channels shrink
// to 8, and 1-bit grey widens to I8.
TEST(ImageTest, PngFromImageMagickDecodesLosslesslyInEveryColourType) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    // With premultiplication on, the pixels with alpha would differ from the straight values
    // ImageMagick returns.
    PngPremultiplication off(false);
    const std::vector<PngCase> cases = {
        {"rgba", 4, "rgba", "", "PNG32:", PixelFormat::RGBA8888},
        {"rgb", 3, "rgb", "", "PNG24:", PixelFormat::RGB888},
        {"grey", 1, "gray", "-define png:color-type=0 -define png:bit-depth=8", "PNG:", PixelFormat::I8},
        {"grey-alpha", 2, "graya", "-define png:color-type=4", "PNG:", PixelFormat::AI88},
        {"palette", 3, "rgb", "-colors 50", "PNG8:", PixelFormat::RGB888},
        {"palette-trns", 4, "rgba", "-channel A -threshold 50% +channel -colors 60",
         "PNG8:", PixelFormat::RGBA8888},
        {"16-bit rgba", 4, "rgba", "-depth 16", "PNG64:", PixelFormat::RGBA8888},
        {"1-bit grey", 1, "gray", "-threshold 50% -define png:color-type=0 -define png:bit-depth=1",
         "PNG:", PixelFormat::I8},
        {"interlaced", 3, "rgb", "-interlace PNG", "PNG24:", PixelFormat::RGB888},
    };
    // Odd sizes reach the row ends: 37 pixels at 1 bit fill 5 bytes with 3 bits left over, and
    // those must not turn into pixels.
    const int width = 37;
    const int height = 23;
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is named by the case's index, since names such as "16-bit rgba" hold a space.
        // The subtraction needs c to be a reference into the vector; a copy would break it.
        const std::string file =
            encode(dir, std::string("png-") + std::to_string(&c - cases.data()),
                   picture(width, height, c.channels), width, height, c.raw, c.options, c.prefix, ".png");
        const Bytes bytes = readFile(file);
        Image image;
        ASSERT_TRUE(image.initWithImageData(bytes.data(), ssize_t(bytes.size())));
        EXPECT_EQ(image.getFileType(), Format::PNG);
        EXPECT_EQ(image.getRenderFormat(), c.expected);
        EXPECT_EQ(image.getWidth(), width);
        EXPECT_EQ(image.getHeight(), height);
        EXPECT_FALSE(image.hasPremultipliedAlpha());
        // Rows are packed without padding: RGB888 gives 37 x 23 x 24 / 8 = 2553 bytes, AI88 gives
        // 1702.
        EXPECT_EQ(image.getDataLen(), ssize_t(width) * height * image.getBitPerPixel() / 8);
        EXPECT_EQ(maxDifference(toRgba(image), referenceRgba(file)), 0);
    }
}

TEST(ImageTest, PngPremultipliesWithTheEngineRounding) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    // (255, 255, 255, 128) -> 128s; c = 4, a = 191 -> 3 (c x a / 255 gives 2).
    const Bytes pixels = {255, 255, 255, 128, 4, 4, 4, 191, 200, 100, 50, 0, 10, 20, 30, 255};
    const std::string file = encode(dir, "premultiply", pixels, 4, 1, "rgba", "", "PNG32:", ".png");
    const Bytes bytes = readFile(file);
    {
        // No guard here: this block checks the behaviour with the switch at its usual "on".
        Image image;
        ASSERT_TRUE(image.initWithImageData(bytes.data(), ssize_t(bytes.size())));
        EXPECT_TRUE(image.hasPremultipliedAlpha());
        // The values fit c x (a + 1) / 256 rounded down: 255 x 129 / 256 = 128, 4 x 192 / 256 = 3,
        // 200 x 1 / 256 = 0, and with a = 255 the colour is unchanged. Alpha itself is never
        // altered.
        const Bytes expected = {128, 128, 128, 128, 3, 3, 3, 191, 0, 0, 0, 0, 10, 20, 30, 255};
        EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), expected);
    }
    {
        // Its scope ends with this block, so the switch is on again for the RGB image below;
        // otherwise that check would prove nothing.
        PngPremultiplication off(false);
        Image image;
        ASSERT_TRUE(image.initWithImageData(bytes.data(), ssize_t(bytes.size())));
        EXPECT_FALSE(image.hasPremultipliedAlpha());
        EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), pixels);
    }
    // An RGB image is never premultiplied.
    const std::string rgb = encode(dir, "rgb", picture(5, 5, 3), 5, 5, "rgb", "", "PNG24:", ".png");
    const Bytes rgbBytes = readFile(rgb);
    Image image;
    ASSERT_TRUE(image.initWithImageData(rgbBytes.data(), ssize_t(rgbBytes.size())));
    EXPECT_FALSE(image.hasPremultipliedAlpha());
}

TEST(ImageTest, TruncatedPngFailsWithTheReaderMessage) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    const std::string file = encode(dir, "cut", picture(40, 40, 4), 40, 40, "rgba", "", "PNG32:", ".png");
    Bytes bytes = readFile(file);
    // Half the file keeps the signature and the header, so it is still recognised as PNG and fails
    // only when the library asks for more bytes than are left.
    bytes.resize(bytes.size() / 2);
    LogCapture logs;
    Image image;
    EXPECT_FALSE(image.initWithImageData(bytes.data(), ssize_t(bytes.size())));
    EXPECT_TRUE(logs.contains("pngReaderCallback failed"));
}

TEST(ImageTest, PngLargerThanTheLimitIsRefusedBeforeDecoding) {
    // A valid header claiming 20000 x 1 pixels; no image data follows.
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Big-endian width 0x4E20 = 20000 and height 1, then 8 bits per channel, colour type 6 (RGBA)
    // and zero for compression, filter and interlace. These are the 13 bytes announced by the
    // chunk length above.
    const unsigned char ihdr[] = {0, 0, 0x4E, 0x20, 0, 0, 0, 1, 8, 6, 0, 0, 0};
    png.insert(png.end(), ihdr, ihdr + sizeof(ihdr));
    // A PNG checksum covers the chunk type and its data but not the length, so it starts at offset
    // 12, after 8 signature and 4 length bytes. The inner call takes the 4 type bytes, the outer
    // one continues over the data. With a wrong checksum the file could be refused for damage
    // rather than for its size.
    const uLong crc = crc32(crc32(0, png.data() + 12, 4), ihdr, sizeof(ihdr));
    png.insert(png.end(), {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                           static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)});
    LogCapture logs;
    Image image;
    EXPECT_FALSE(image.initWithImageData(png.data(), ssize_t(png.size())));
    EXPECT_TRUE(logs.contains("PNG:"));
}

// Both wrappers must be removed before recognition, so the type reported is that of the inner
// file, PNG, and the pixels match the source byte for byte.
TEST(ImageTest, GzipAndLkzWrappedPngDecode) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    PngPremultiplication off(false);
    const Bytes pixels = picture(9, 7, 4);
    const Bytes png = readFile(encode(dir, "wrapped", pixels, 9, 7, "rgba", "", "PNG32:", ".png"));
    for (const Bytes& wrapped : {gzip(png), lkz(png)}) {
        Image image;
        ASSERT_TRUE(image.initWithImageData(wrapped.data(), ssize_t(wrapped.size())));
        EXPECT_EQ(image.getFileType(), Format::PNG);
        EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), pixels);
    }
    // A gzip stream that inflates to nothing usable fails.
    Bytes broken = gzip(png);
    // The fixed gzip header takes 10 bytes, so 2 bytes of compressed data remain: enough to be
    // taken for gzip, too little to inflate.
    broken.resize(12);
    LogCapture logs;
    Image image;
    EXPECT_FALSE(image.initWithImageData(broken.data(), ssize_t(broken.size())));
    EXPECT_TRUE(logs.contains("gzip"));
}

// --------------------------------------------------------------------- JPEG

TEST(ImageTest, JpegColourGivesRgb888AndGreyGivesI8) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    struct Case {
        const char* name;
        int channels;
        const char* raw;
        const char* options;
        PixelFormat expected;
    };
    // Grey files stay at one channel and are not widened to RGB; the progressive case sends the
    // library through its multi-scan path with the same expected layout.
    const Case cases[] = {
        {"colour", 3, "rgb", "-quality 92", PixelFormat::RGB888},
        {"grey", 1, "gray", "-quality 92 -colorspace Gray", PixelFormat::I8},
        {"progressive", 3, "rgb", "-quality 85 -interlace JPEG", PixelFormat::RGB888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 33 x 21 is no multiple of the 8-pixel JPEG block, so the blocks on the right and bottom
        // edges are only partly used and must be cropped.
        const std::string file =
            encode(dir, c.name, picture(33, 21, c.channels), 33, 21, c.raw, c.options, "JPEG:", ".jpg");
        const Bytes bytes = readFile(file);
        Image image;
        ASSERT_TRUE(image.initWithImageData(bytes.data(), ssize_t(bytes.size())));
        EXPECT_EQ(image.getFileType(), Format::JPG);
        EXPECT_EQ(image.getRenderFormat(), c.expected);
        // 33 x 21 = 693 pixels give 693 bytes in grey and 2079 in colour. Rows are not padded,
        // although 33 x 3 = 99 is no multiple of four.
        EXPECT_EQ(image.getDataLen(), ssize_t(33) * 21 * (c.expected == PixelFormat::I8 ? 1 : 3));
        // Same library underneath; the IDCT and upsampling choices may differ.
        EXPECT_LE(maxDifference(toRgba(image), referenceRgba(file)), 3);
    }
}

TEST(ImageTest, DamagedJpegFailsWithTheLibraryMessage) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    Bytes bytes = readFile(encode(dir, "bad", picture(16, 16, 3), 16, 16, "rgb", "", "JPEG:", ".jpg"));
    // Destroy the start-of-frame marker's length and everything after it.
    for (size_t i = 2; i < bytes.size(); ++i) {
        // Starting at index 2 keeps FF D8, so the data still counts as JPEG. A run of FF is only
        // filling before a marker code, so the library never finds a frame header.
        bytes[i] = 0xFF;
    }
    LogCapture logs;
    Image image;
    EXPECT_FALSE(image.initWithImageData(bytes.data(), ssize_t(bytes.size())));
    EXPECT_TRUE(logs.contains("JPEG:"));
}

// --------------------------------------------------------------------- TIFF

TEST(ImageTest, TiffDecodesToPremultipliedRgba) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    const Bytes pixels = picture(29, 17, 4);
    // All three settings are lossless, so whatever difference remains below comes from the
    // rounding of premultiplication and not from the coding.
    for (const char* compression : {"None", "LZW", "Zip"}) {
        SCOPED_TRACE(compression);
        const std::string file = encode(dir, std::string("tiff-") + compression, pixels, 29, 17, "rgba",
                                        std::string("-compress ") + compression, "TIFF:", ".tif");
        const Bytes bytes = readFile(file);
        Image image;
        ASSERT_TRUE(image.initWithImageData(bytes.data(), ssize_t(bytes.size())));
        EXPECT_EQ(image.getFileType(), Format::TIFF);
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_TRUE(image.hasPremultipliedAlpha());
        // libtiff rounds c x a / 255; the engine formula may differ by one.
        EXPECT_LE(maxDifference(toRgba(image), premultiplied(referenceRgba(file))), 1);
    }
    const std::string rgb = encode(dir, "tiff-rgb", picture(8, 8, 3), 8, 8, "rgb", "", "TIFF:", ".tif");
    const Bytes rgbBytes = readFile(rgb);
    Image image;
    ASSERT_TRUE(image.initWithImageData(rgbBytes.data(), ssize_t(rgbBytes.size())));
    // Without alpha there is nothing to multiply and no rounding, so the match must be exact here,
    // unlike the tolerance of one above.
    EXPECT_EQ(maxDifference(toRgba(image), referenceRgba(rgb)), 0);
}

TEST(ImageTest, TiffWhoseRasterCannotBeReadFails) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    // Uncompressed, strips first and the directory at the end (ImageMagick's
    // layout): cutting pixel bytes out of the middle keeps the directory
    // readable but leaves strips pointing past the data.
    const std::string file =
        encode(dir, "cut", picture(64, 64, 4), 64, 64, "rgba", "-compress None", "TIFF:", ".tif");
    const Bytes bytes = readFile(file);
    // The first 8 bytes are the TIFF header, which keeps the file recognisable as TIFF.
    Bytes cut(bytes.begin(), bytes.begin() + 8);
    // The min keeps the tail from overlapping the header already copied. The result has at most
    // 4008 bytes, while the pixels alone need 64 x 64 x 4 = 16384, so the raster cannot be
    // complete.
    cut.insert(cut.end(), bytes.end() - std::min<size_t>(bytes.size() - 8, 4000), bytes.end());
    LogCapture logs;
    Image image;
    EXPECT_FALSE(image.initWithImageData(cut.data(), ssize_t(cut.size())));
    // Any message will do; the wording is left open.
    EXPECT_GT(logs.count(), 0u);
}

// --------------------------------------------------------------------- WebP

TEST(ImageTest, WebpWithAlphaIsPremultipliedAndWithoutIsRgb) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    // Lossless coding leaves premultiplication as the only source of difference, hence the
    // tolerance of 1 below; the lossy opaque picture further down gets 3.
    const std::string lossless = encode(dir, "alpha", picture(31, 19, 4), 31, 19, "rgba",
                                        "-define webp:lossless=true", "WEBP:", ".webp");
    const Bytes alphaBytes = readFile(lossless);
    Image alpha;
    ASSERT_TRUE(alpha.initWithImageData(alphaBytes.data(), ssize_t(alphaBytes.size())));
    EXPECT_EQ(alpha.getFileType(), Format::WEBP);
    EXPECT_EQ(alpha.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(alpha.hasPremultipliedAlpha());
    EXPECT_LE(maxDifference(toRgba(alpha), premultiplied(referenceRgba(lossless))), 1);

    const std::string lossy =
        encode(dir, "opaque", picture(31, 19, 3), 31, 19, "rgb", "-quality 90", "WEBP:", ".webp");
    const Bytes opaqueBytes = readFile(lossy);
    Image opaque;
    ASSERT_TRUE(opaque.initWithImageData(opaqueBytes.data(), ssize_t(opaqueBytes.size())));
    EXPECT_EQ(opaque.getRenderFormat(), PixelFormat::RGB888);
    // Without an alpha channel the picture is stored as three bytes per pixel and the
    // premultiplied flag stays off, as for an RGB PNG.
    EXPECT_FALSE(opaque.hasPremultipliedAlpha());
    EXPECT_LE(maxDifference(toRgba(opaque), referenceRgba(lossy)), 3);

    // The leading RIFF and WEBP marks survive the cut, so the data still reaches the WebP decoder
    // and is refused there.
    Bytes cut(opaqueBytes.begin(), opaqueBytes.begin() + opaqueBytes.size() / 2);
    LogCapture logs;
    Image broken;
    EXPECT_FALSE(broken.initWithImageData(cut.data(), ssize_t(cut.size())));
    EXPECT_TRUE(logs.contains("WebP:"));
    // A failed decode must leave no half-filled buffer behind for the caller to find.
    EXPECT_EQ(broken.getData(), nullptr);
}

// ---------------------------------------------------------------------- TGA

TEST(ImageTest, TgaFromImageMagickKeepsTheBottomRowFirst) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    struct Case {
        const char* name;
        int channels;
        const char* raw;
        const char* options;
        PixelFormat expected;
    };
    // Covers four, three and one byte per pixel and the run-length coding, which must give the
    // same layout as the uncompressed form.
    const Case cases[] = {
        {"rgba", 4, "rgba", "-compress None", PixelFormat::RGBA8888},
        {"rgb", 3, "rgb", "-compress None -type TrueColor", PixelFormat::RGB888},
        {"rle", 4, "rgba", "-compress RLE", PixelFormat::RGBA8888},
        {"grey", 1, "gray", "-compress None -type Grayscale", PixelFormat::I8},
    };
    const int width = 13;
    const int height = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = encode(dir, c.name, picture(width, height, c.channels), width, height, c.raw,
                                        c.options, "TGA:", ".tga");
        const Bytes bytes = readFile(file);
        Image image;
        ASSERT_TRUE(image.initWithImageData(bytes.data(), ssize_t(bytes.size())));
        EXPECT_EQ(image.getFileType(), Format::TGA);
        EXPECT_EQ(image.getRenderFormat(), c.expected);
        // The picture top row first, as the file's orientation says.
        const Bytes reference = referenceRgba(file, "-auto-orient");
        Bytes flipped(reference.size());
        const size_t row = size_t(width) * 4;
        // Turns the upright reference over, as the engine is expected to hand out the bottom row
        // first. With 9 rows, row 0 takes reference row 8 and row 8 takes row 0; each is 13 x 4 =
        // 52 bytes.
        for (int y = 0; y < height; ++y) {
            std::memcpy(&flipped[y * row], &reference[(height - 1 - y) * row], row);
        }
        EXPECT_EQ(maxDifference(toRgba(image), flipped), 0);
    }
}

TEST(ImageTest, SixteenBitTgaKeepsItsOwnLayoutAndOtherDepthsFail) {
    // Builds a 2 x 1 file by hand: an 18-byte header with the image type at 2 (2 is colour, 3 is
    // grey), the low bytes of width and height at 12 and 14, and the bits per pixel at 16. The
    // remaining fields stay zero: no identifier, no colour map.
    auto tga = [](unsigned char type, unsigned char depth, const Bytes& pixels) {
        Bytes file(18, 0);
        file[2] = type;
        file[12] = 2;  // width 2
        file[14] = 1;  // height 1
        file[16] = depth;
        return concat(file, pixels);
    };
    const Bytes sixteen = tga(2, 16, {0x1F, 0x80, 0xE0, 0x03});
    Image image;
    ASSERT_TRUE(image.initWithImageData(sixteen.data(), ssize_t(sixteen.size())));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB5A1);
    EXPECT_EQ(image.getDataLen(), 4);
    // The stored bytes come back in file order with no bits rearranged. As little-endian words
    // they are 0x801F, top bit and lowest five bits set, and 0x03E0, the middle five bits set.
    EXPECT_EQ(Bytes(image.getData(), image.getData() + 4), Bytes({0x1F, 0x80, 0xE0, 0x03}));

    LogCapture logs;
    // Two pixels of 16 bits need 4 bytes and 4 are given, so the pair of grey and 16 bits is what
    // gets refused, not a short file.
    const Bytes grey16 = tga(3, 16, {1, 2, 3, 4});
    Image refused;
    EXPECT_FALSE(refused.initWithImageData(grey16.data(), ssize_t(grey16.size())));
    // A refused TGA leaves the type at UNKNOWN, unlike the JPEG case above, where the type is
    // recorded although decoding fails.
    EXPECT_EQ(refused.getFileType(), Format::UNKNOWN);
    EXPECT_TRUE(logs.contains("TGA"));
    const Bytes colour8 = tga(2, 8, {1, 2});
    // Uses the same image again after a failure. Two bytes are just enough for 2 pixels at 8 bits,
    // so again only the depth is at fault.
    EXPECT_FALSE(refused.initWithImageData(colour8.data(), ssize_t(colour8.size())));
}

// ----------------------------------------------------------------- raw data

TEST(ImageTest, RawDataChecksSizeAndLength) {
    // 3 x 2 pixels of 4 bytes make 24 bytes, the length every call below is measured against.
    const Bytes pixels = picture(3, 2, 4);
    Image image;
    EXPECT_FALSE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), 0, 2, 8));
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_FALSE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), 3, 0, 8));
    // A negative size has to be caught by itself, before it takes part in any size calculation.
    EXPECT_FALSE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), -3, 2, 8));
    // Capturing starts only now, after the size checks, so the message found below belongs to the
    // length check.
    LogCapture logs;
    // 23 bytes where 24 are needed: one byte short is already refused.
    EXPECT_FALSE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()) - 1, 3, 2, 8));
    EXPECT_TRUE(logs.contains("raw data"));
    EXPECT_EQ(image.getData(), nullptr);

    // The same image must accept good data after four refusals. The last argument is only recorded
    // as the premultiplied flag; the bytes are not multiplied, as the comparison at the end shows.
    ASSERT_TRUE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), 3, 2, 8, true));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(image.getBitPerPixel(), 32);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isCompressed());
    // The image holds its own copy, so the caller may release or change its buffer afterwards.
    EXPECT_NE(image.getData(), pixels.data());
    EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), pixels);
}

// ------------------------------------------------------------------- saving

TEST(ImageTest, SaveChoosesPngOrJpegByName) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    const Bytes pixels = picture(10, 6, 4);
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), 10, 6, 8, true));
    struct Case {
        const char* name;
        bool toRGB;
        bool png;
        int channels;
    };
    // The name counts as PNG when ".png" occurs in it in either case, not only at the end:
    // "a.png.jpg" is written as PNG. Other names, with or without an extension, become JPEG. The
    // flag removes alpha from a PNG and makes no difference to a JPEG, which has three channels
    // anyway.
    const Case cases[] = {
        {"upper.PNG", false, true, 4}, {"a.png.jpg", false, true, 4}, {"rgb.png", true, true, 3},
        {"a.jpg", false, false, 3},    {"a.jpeg", true, false, 3},    {"noextension", false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(image.saveToFile(path, c.toRGB));
        const Bytes written = readFile(path);
        ASSERT_GT(written.size(), 8u);
        if (c.png) {
            // Byte 0 of a PNG is 0x89 and byte 1 is 'P'. The colour type sits at 25: 8 signature
            // bytes, 4 length, 4 type, 4 width, 4 height and 1 depth come before it.
            EXPECT_EQ(written[1], 'P');
            // IHDR colour type: 6 RGBA, 2 RGB.
            EXPECT_EQ(written[25], c.channels == 4 ? 6 : 2);
        } else {
            // FF D8 is the start-of-image marker that opens a JPEG.
            EXPECT_EQ(written[0], 0xFF);
            EXPECT_EQ(written[1], 0xD8);
        }
    }
}

TEST(ImageTest, SavedJpegKeepsTheColoursAndDropsAlpha) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    // Smooth colours: what JPEG at full quality keeps closely.
    Bytes pixels;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The largest values are 240, 240, 188 and 120, so nothing wraps round in a byte.
            // Alpha varies and stays well below 255, so colours scaled by it would fall far
            // outside the tolerance.
            pixels.insert(pixels.end(),
                          {static_cast<unsigned char>(x * 16), static_cast<unsigned char>(y * 16),
                           static_cast<unsigned char>(128 + x * 4), static_cast<unsigned char>(x * 8)});
        }
    }
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), 16, 16, 8));
    ASSERT_TRUE(image.saveToFile(dir.file("smooth.jpg"), false));
    Bytes expected = pixels;
    // Sets every fourth byte, the alpha, to opaque, since a JPEG has none and reads back as 255.
    for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
    EXPECT_LE(maxDifference(referenceRgba(dir.file("smooth.jpg")), expected), 12);
}

TEST(ImageTest, Saved32BitPngHoldsStraightAlpha) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    // Four pixels: white at half alpha, an opaque one, a fully transparent one and one at low
    // alpha. Loading multiplies them, saving has to divide again. At alpha 64 one premultiplied
    // step is worth about 255 / 64 = 4 straight levels, which is why the last pixel is allowed a
    // difference of 4.
    const Bytes straight = {255, 255, 255, 128, 200, 100, 50, 255, 90, 60, 30, 0, 250, 128, 2, 64};
    const std::string source = encode(dir, "source", straight, 2, 2, "rgba", "", "PNG32:", ".png");
    const Bytes bytes = readFile(source);
    Image image;
    ASSERT_TRUE(image.initWithImageData(bytes.data(), ssize_t(bytes.size())));
    // If the image were not premultiplied here, the save would have nothing to undo and the
    // comparison would pass without testing it.
    ASSERT_TRUE(image.hasPremultipliedAlpha());
    const std::string saved = dir.file("saved.png");
    ASSERT_TRUE(image.saveToFile(saved, false));
    const Bytes back = referenceRgba(saved);
    ASSERT_EQ(back.size(), straight.size());
    // Fully transparent pixels lose their colour; the rest come back within
    // the rounding of premultiplication at low alpha.
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 8), Bytes(straight.begin(), straight.begin() + 8));
    // With alpha 0 the multiplied colour is 0, and no division can bring back 90, 60, 30; the
    // saved pixel must be all zero.
    EXPECT_EQ(Bytes(back.begin() + 8, back.begin() + 12), Bytes({0, 0, 0, 0}));
    EXPECT_LE(
        maxDifference(Bytes(back.begin() + 12, back.end()), Bytes(straight.begin() + 12, straight.end())), 4);
}

TEST(ImageTest, SaveRefusesFormatsOtherThanRgbaAndRgbAndKeepsOldFilesOnFailure) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    const std::string grey = encode(dir, "grey", picture(4, 4, 1), 4, 4, "gray",
                                    "-define png:color-type=0 -define png:bit-depth=8", "PNG:", ".png");
    const Bytes bytes = readFile(grey);
    Image image;
    ASSERT_TRUE(image.initWithImageData(bytes.data(), ssize_t(bytes.size())));
    // Makes sure the refusal below concerns the I8 format and not an image that failed to load.
    ASSERT_EQ(image.getRenderFormat(), PixelFormat::I8);
    LogCapture logs;
    EXPECT_FALSE(image.saveToFile(dir.file("grey-out.png"), false));
    EXPECT_TRUE(logs.contains("RGBA8888"));
    // A refused format must not leave a file behind; an absent file reads as empty here.
    EXPECT_TRUE(readFile(dir.file("grey-out.png")).empty());

    // An image that was never initialised has no pixels to write, so saving fails instead of
    // producing an empty file.
    Image empty;
    EXPECT_FALSE(empty.saveToFile(dir.file("empty.png"), false));

    // A directory that does not exist: nothing written, false.
    const Bytes pixels = picture(2, 2, 4);
    Image rgba;
    // RGBA8888 is a format that can be saved, so the only obstacle left is the missing directory,
    // which the save does not create.
    ASSERT_TRUE(rgba.initWithRawData(pixels.data(), ssize_t(pixels.size()), 2, 2, 8));
    EXPECT_FALSE(rgba.saveToFile(dir.file("missing/a.png"), false));
}

// -------------------------------------------------------------------- files

TEST(ImageTest, ImageFileAndFullPathRecordThePath) {
    if (!haveEncoders()) GTEST_SKIP() << "ImageMagick missing";
    ScratchDir dir;
    // Keeps the loaded bytes equal to the source pixels for the comparison below.
    PngPremultiplication off(false);
    const Bytes pixels = picture(6, 5, 4);
    const std::string file = encode(dir, "file", pixels, 6, 5, "rgba", "", "PNG32:", ".png");
    Image byName;
    ASSERT_TRUE(byName.initWithImageFile(file));
    // Loading by name records the path that FileUtils resolves, whereas initWithFullPath below
    // records its argument as given.
    EXPECT_EQ(byName.getFilePath(), FileUtils::getInstance()->fullPathForFilename(file));
    EXPECT_EQ(Bytes(byName.getData(), byName.getData() + byName.getDataLen()), pixels);

    Image byPath;
    ASSERT_TRUE(byPath.initWithFullPath(file));
    EXPECT_EQ(byPath.getFilePath(), file);

    Image missing;
    // A name that cannot be resolved fails and leaves the recorded path empty.
    EXPECT_FALSE(missing.initWithImageFile("no-such-image-anywhere.png"));
    EXPECT_EQ(missing.getFilePath(), "");
    EXPECT_FALSE(missing.initWithImageFile(dir.file("absent.png")));
    // The file exists but has no bytes, so the path is fine and the load must fail on the missing
    // data.
    writeFile(dir.file("empty.png"), Bytes{});
    Image empty;
    EXPECT_FALSE(empty.initWithFullPath(dir.file("empty.png")));
}

}  // namespace
}  // namespace lark
