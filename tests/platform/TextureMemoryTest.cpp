// The texture memory limits: every decoder refuses an image from its header
// when it is larger than one image may be, or than what the textures leave,
// with one line naming the file; what textures reserve is counted and given
// back. And the lexical normal form of paths that keys the texture cache.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/platform/NormalPath.h"
#include "lark/platform/TextureMemory.h"
#include "tests/platform/ContainerBytes.h"
#include "tests/platform/WrappedImages.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using namespace test;

// Sets the limits for a test and puts the defaults back.
class Limits {
public:
    Limits(uint64_t all, uint64_t image) {
        TextureMemory::setLimit(all);
        TextureMemory::setImageLimit(image);
    }
    ~Limits() {
        TextureMemory::setLimit(TextureMemory::kDefaultLimit);
        TextureMemory::setImageLimit(TextureMemory::kDefaultImageLimit);
    }
};

// Bytes the textures hold while it lives, as a texture would reserve them.
class Held {
public:
    explicit Held(uint64_t bytes) : _bytes(bytes) { EXPECT_TRUE(TextureMemory::reserve(bytes, "a test")); }
    ~Held() { TextureMemory::release(_bytes); }

private:
    uint64_t _bytes;
};

// Every captured line, for a failure's message.
std::string textOf(const LogCapture& logs) {
    std::string text;
    for (const std::string& line : logs.lines()) {
        text += line + "\n";
    }
    return text;
}

size_t linesHolding(const LogCapture& logs, const std::string& fragment) {
    size_t count = 0;
    for (const std::string& line : logs.lines()) {
        count += line.find(fragment) != std::string::npos ? 1 : 0;
    }
    return count;
}

// A 2 x 2 true-colour TGA of 32 bits.
Bytes tga() {
    Bytes file(18, 0);
    file[2] = 2;
    file[12] = 2;
    file[14] = 2;
    file[16] = 32;
    return concat(file, noise(16, 3));
}

struct Kind {
    const char* name;
    Bytes file;
    const char* codec;
};

// One small file of every kind an image decodes, each 16 to 64 KB decoded
// at most, wrapped or not.
std::vector<Kind> everyKind() {
    return {
        {"PNG", readFixture("image/wrapped.png"), "PNG"},
        {"gzip PNG", gzip(readFixture("image/wrapped.png")), "PNG"},
        {"LKZ PNG", lkz(readFixture("image/wrapped.png")), "PNG"},
        {"JPEG", readFixture("image/jpeg-colour.jpg"), "JPEG"},
        {"TIFF", readFixture("image/tiff-rgb.tif"), "TIFF"},
        {"WebP", readFixture("image/opaque.webp"), "WebP"},
        {"TGA", tga(), "TGA"},
        {"PVR v2", pvrV2(8, 8, 0x12, noise(8 * 8 * 4, 1)), "PVR"},
        {"PKM", readFixture("containers/pkm.pkm"), "PKM"},
        {"DDS", readFixture("containers/mips.dds"), "DDS"},
        {"KTX", ktx(0x8C92, 8, 8, {noise(32, 2)}), "KTX"},
    };
}

TEST(TextureMemoryTest, EveryKindIsRefusedFromItsHeaderPastTheOneImageLimit) {
    GpuFeatures gpu("");
    for (const Kind& kind : everyKind()) {
        SCOPED_TRACE(kind.name);
        {
            Image image;
            ASSERT_TRUE(image.initWithImageData(kind.file.data(), ssize_t(kind.file.size())));
        }
        Limits limits(TextureMemory::kDefaultLimit, 15);
        LogCapture logs;
        Image image;
        EXPECT_FALSE(image.initWithImageData(kind.file.data(), ssize_t(kind.file.size())));
        EXPECT_EQ(image.getData(), nullptr);
        EXPECT_TRUE(logs.contains(kind.codec)) << textOf(logs);
        // The limit named (libtiff, given it, names its own).
        EXPECT_TRUE(logs.contains("limit")) << textOf(logs);
    }
}

TEST(TextureMemoryTest, AnImageTheTexturesCannotTakeIsRefusedNamingItsFile) {
    GpuFeatures gpu("");
    TempDir dir;
    const std::string path = dir.path() + "/big.png";
    writeFile(path, readFixture("image/wrapped.png"));
    {
        Image fits;
        ASSERT_TRUE(fits.initWithImageFile(path));
    }
    Limits limits(uint64_t(1) << 20, uint64_t(1) << 20);
    Held held((uint64_t(1) << 20) - 8);
    LogCapture logs;
    Image image;
    EXPECT_FALSE(image.initWithImageFile(path));
    EXPECT_TRUE(logs.contains("Texture memory: the PNG image '" + path + "' needs")) << textOf(logs);
    EXPECT_TRUE(logs.contains("lark.texture.memory_limit_mb")) << textOf(logs);
    EXPECT_EQ(linesHolding(logs, "Texture memory:"), 1u);
}

TEST(TextureMemoryTest, ReservationsAreCountedAndGivenBack) {
    Limits limits(1000, 600);
    const uint64_t before = TextureMemory::getHeldBytes();
    ASSERT_EQ(before, 0u);
    EXPECT_TRUE(TextureMemory::reserve(600, "the first"));
    EXPECT_TRUE(TextureMemory::admits(400, "the second"));
    LogCapture logs;
    EXPECT_FALSE(TextureMemory::admits(401, "one too many"));
    EXPECT_FALSE(TextureMemory::reserve(601, "one too large"));
    EXPECT_FALSE(TextureMemory::reserve(401, "one past all"));
    EXPECT_TRUE(logs.contains("Texture memory: one too large needs 601 bytes, more than one image may take"));
    EXPECT_TRUE(
        logs.contains("Texture memory: one past all needs 401 bytes, and the textures already hold 600"));
    EXPECT_EQ(TextureMemory::getHeldBytes(), 600u);
    EXPECT_TRUE(TextureMemory::reserve(400, "the last"));
    TextureMemory::release(600);
    TextureMemory::release(400);
    EXPECT_EQ(TextureMemory::getHeldBytes(), 0u);
    // Giving back more than is held never wraps.
    TextureMemory::release(5);
    EXPECT_EQ(TextureMemory::getHeldBytes(), 0u);
}

TEST(TextureMemoryTest, AWrapperInflatesNoFurtherThanAnImageCanBe) {
    // 8 MiB of zeros behind gzip (some 8 KB): an image file inside can be
    // at most twice the one-image limit, and this one is more.
    Limits limits(TextureMemory::kDefaultLimit, uint64_t(1) << 20);
    const Bytes bomb = gzip(Bytes(size_t(8) << 20, 0));
    LogCapture logs;
    Image image;
    EXPECT_FALSE(image.initWithImageData(bomb.data(), ssize_t(bomb.size())));
    EXPECT_TRUE(logs.contains("gzip")) << textOf(logs);
}

TEST(TextureMemoryTest, AnImageWorthLessThanItsPixelsIsRefused) {
    const Bytes png = readFixture("image/wrapped.png");
    Image image;
    image.setDecodedLimit(64);
    LogCapture logs;
    EXPECT_FALSE(image.initWithImageData(png.data(), ssize_t(png.size())));
    EXPECT_TRUE(logs.contains("more than the 64 its own bytes buy")) << textOf(logs);
}

// A decoded image a game keeps counts against the limits like a texture:
// from its decode to its destruction, whichever way it was made.
TEST(TextureMemoryTest, AnImageHoldsItsPixelsInTheLimitsWhileItLives) {
    GpuFeatures gpu("");
    const Bytes png = readFixture("image/wrapped.png");
    const unsigned char raw[4 * 4 * 4] = {};
    struct Case {
        const char* name;
        bool (*make)(Image&, const Bytes&, const unsigned char*);
    };
    const Case cases[] = {
        {"a file's bytes",
         [](Image& i, const Bytes& b, const unsigned char*) {
             return i.initWithImageData(b.data(), ssize_t(b.size()));
         }},
        {"raw pixels",
         [](Image& i, const Bytes&, const unsigned char* r) { return i.initWithRawData(r, 64, 4, 4, 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = TextureMemory::getHeldBytes();
        uint64_t one = 0;
        {
            Image image;
            ASSERT_TRUE(c.make(image, png, raw));
            one = uint64_t(image.getDataLen());
            EXPECT_EQ(image.getHeldBytes(), one);
            EXPECT_EQ(TextureMemory::getHeldBytes(), before + one);
            // Made again, it holds once.
            ASSERT_TRUE(c.make(image, png, raw));
            EXPECT_EQ(TextureMemory::getHeldBytes(), before + one);
        }
        EXPECT_EQ(TextureMemory::getHeldBytes(), before);

        // Room for three: the fourth is refused with one line, and a place
        // given back is taken again.
        Limits limits(before + 3 * one + one / 2, TextureMemory::kDefaultImageLimit);
        std::vector<std::unique_ptr<Image>> kept;
        LogCapture logs;
        for (int i = 0; i < 4; ++i) {
            kept.push_back(std::make_unique<Image>());
            EXPECT_EQ(c.make(*kept.back(), png, raw), i < 3) << "image " << i;
        }
        EXPECT_EQ(kept.back()->getData(), nullptr);
        EXPECT_EQ(kept.back()->getHeldBytes(), 0u);
        EXPECT_EQ(linesHolding(logs, "Texture memory:"), 1u) << textOf(logs);
        EXPECT_EQ(TextureMemory::getHeldBytes(), before + 3 * one);
        kept.front().reset();
        EXPECT_TRUE(c.make(*kept.back(), png, raw));
        kept.clear();
        EXPECT_EQ(TextureMemory::getHeldBytes(), before);
    }
}

// Before bytes past the limit of all textures are refused, the relief the
// script host installs is asked once: what it gives back is taken into
// account; bytes past the one-image limit are refused without asking it.
int s_reliefCalls = 0;
uint64_t s_reliefGives = 0;

bool testRelief() {
    ++s_reliefCalls;
    TextureMemory::release(s_reliefGives);
    return s_reliefGives > 0;
}

TEST(TextureMemoryTest, ARefusalAsksTheReliefOnceFirst) {
    Limits limits(1000, 600);
    TextureMemory::setPressureRelief(&testRelief);
    struct Case {
        const char* name;
        uint64_t gives;
        uint64_t asked;
        bool taken;
        int calls;
    };
    const Case cases[] = {
        {"room given back", 300, 500, true, 1},
        {"nothing given back", 0, 500, false, 1},
        {"too little given back", 50, 500, false, 1},
        {"within the limit: not asked", 0, 200, true, 0},
        {"past one image: not asked", 600, 601, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TextureMemory::reserve(600, "held"));
        s_reliefCalls = 0;
        s_reliefGives = c.gives;
        LogCapture logs;
        const bool taken = TextureMemory::reserve(c.asked, "asked");
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(s_reliefCalls, c.calls);
        EXPECT_EQ(linesHolding(logs, "Texture memory:"), c.taken ? 0u : 1u) << textOf(logs);
        TextureMemory::release(taken ? c.asked : 0);
        TextureMemory::release(600 - (s_reliefCalls > 0 ? c.gives : 0));
        EXPECT_EQ(TextureMemory::getHeldBytes(), 0u);
    }
    TextureMemory::setPressureRelief(nullptr);
}

TEST(NormalPathTest, EveryNameOfAFileHasOneForm) {
    const struct {
        const char* path;
        const char* normal;
    } cases[] = {
        {"", ""},
        {"/", "/"},
        {"img/z.png", "img/z.png"},
        {"/res/img/z.png", "/res/img/z.png"},
        {"img/./z.png", "img/z.png"},
        {"img/././z.png", "img/z.png"},
        {"img//z.png", "img/z.png"},
        {"./img/z.png", "img/z.png"},
        {"img/x/../z.png", "img/z.png"},
        {"/res/img/../img/./z.png", "/res/img/z.png"},
        {"img/z.png/", "img/z.png"},
        {"../z.png", "../z.png"},
        {"a/../../z.png", "../z.png"},
        {"/../z.png", "/z.png"},
        {".", "."},
        {"./.", "."},
        {"a/..", "."},
        {"//res//img/", "/res/img"},
        {"img/.hidden.png", "img/.hidden.png"},
        {"img/..z.png", "img/..z.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lexicallyNormalPath(c.path), c.normal) << c.path;
    }
}

}  // namespace
}  // namespace lark
