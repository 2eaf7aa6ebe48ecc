// The faces system-font renders keep: a reused face draws what a fresh one
// draws, after other sizes and fonts; one font is opened once for many
// texts; at most the capacity stays open, the least recently used going
// first; a purge lets everything go, faces lent at the time included once
// they come back; and threads rendering together, with purges between, get
// the bitmaps one thread gets.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/Configuration.h"
#include "lark/platform/ios/Device.h"
#include "lark/platform/ios/DeviceTextRenderer.h"
#include "lark/platform/ios/SystemFontFaceCache.h"
#include "lark/platform/ios/SystemFontLocator.h"

namespace lark {
namespace {

constexpr const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kNotoSansCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// The collection holds the Japanese, Korean, simplified and traditional
// Chinese and Hong Kong faces.
constexpr int kNotoSansCJKFaces = 5;

struct Bitmap {
    std::vector<unsigned char> bytes;
    int width = -1;
    int height = -1;

    bool operator==(const Bitmap& other) const {
        return width == other.width && height == other.height && bytes == other.bytes;
    }
};

struct TextCase {
    const char* name;
    const char* text;
    const char* font;
    int size;
    float width = 0.0f;
    float height = 0.0f;
    int overflow = 0;
    float stroke = 0.0f;
};

FontDefinition definitionOf(const TextCase& c) {
    FontDefinition definition;
    definition._fontName = c.font;
    definition._fontSize = c.size;
    definition._dimensions = Size(c.width, c.height);
    definition._overflow = c.overflow;
    definition._fontFillColor = Color3B(250, 200, 100);
    if (c.stroke > 0.0f) {
        definition._strokeEnabled = true;
        definition._strokeSize = c.stroke;
        definition._strokeColor = Color3B(0, 0, 255);
    }
    return definition;
}

Bitmap render(const TextCase& c) {
    Bitmap bitmap;
    bool premultiplied = false;
    const Data data = Device::getTextureDataForText(c.text, definitionOf(c), Device::TextAlign::CENTER,
                                                    bitmap.width, bitmap.height, premultiplied);
    bitmap.bytes.assign(data.getBytes(), data.getBytes() + data.getSize());
    return bitmap;
}

// The same fonts at other sizes, with outlines and shrinking, and other
// fonts, one of a collection.
const std::vector<TextCase>& textCases() {
    static const std::vector<TextCase> cases = {
        {"sans", "Hello, faces", "DejaVu Sans", 20},
        {"sans larger", "Hello, faces", "DejaVu Sans", 33},
        {"sans in a box", "wrapped words in a box", "DejaVu Sans", 14, 60.0f, 50.0f},
        {"sans shrunk", "shrinks to fit the box", "DejaVu Sans", 30, 80.0f, 16.0f, 2},
        {"sans outlined", "Outline", "DejaVu Sans", 24, 0.0f, 0.0f, 0, 2.0f},
        {"serif", "Hello, faces", "DejaVu Serif", 20},
        {"mono by its file's name", "Hello, faces", "fonts/DejaVuSansMono.ttf", 17},
        {"collection", "\xE4\xBD\xA0\xE5\xA5\xBD", "Noto Sans CJK JP", 22},
        {"unknown, the system font", "Hello, faces", "Nowhere Sans", 20},
    };
    return cases;
}

class SystemFontFaceCacheTest : public ::testing::Test {
protected:
    void SetUp() override { SystemFontFaceCache::purge(); }
    void TearDown() override {
        SystemFontFaceCache::purge();
        Configuration::destroyInstance();
    }

    static SystemFontFaceCache::Counts counts() { return SystemFontFaceCache::counts(); }
};

TEST_F(SystemFontFaceCacheTest, AReusedFaceDrawsWhatAFreshOneDrawsAfterOtherSizesAndFonts) {
    std::vector<Bitmap> fresh;
    for (const TextCase& c : textCases()) {
        SystemFontFaceCache::purge();
        fresh.push_back(render(c));
        ASSERT_GT(fresh.back().width, 0) << c.name;
    }
    // Every face kept, each one last used at another size or for another
    // case; twice round, the second in the other order.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < textCases().size(); ++k) {
            const size_t i = pass == 0 ? k : textCases().size() - 1 - k;
            SCOPED_TRACE(textCases()[i].name);
            EXPECT_TRUE(render(textCases()[i]) == fresh[i]);
        }
    }
}

TEST_F(SystemFontFaceCacheTest, ManyTextsOfOneFontOpenItsFaceOnce) {
    const SystemFontFaceCache::Counts before = counts();
    const uint64_t lookups = SystemFontLocator::lookupCount();
    const uint64_t renders = DeviceTextRenderer::renderCount();
    for (int i = 0; i < 50; ++i) {
        const std::string text = "label " + std::to_string(i);
        ASSERT_GT(render(TextCase{"label", text.c_str(), "DejaVu Sans", 10 + i % 7}).width, 0);
    }
    EXPECT_EQ(DeviceTextRenderer::renderCount() - renders, 50u);
    EXPECT_EQ(counts().faceOpens - before.faceOpens, 1u);
    EXPECT_EQ(counts().libraryStarts - before.libraryStarts, 1u);
    EXPECT_EQ(counts().facesKept, 1u);
    // The name was asked of fontconfig once too.
    EXPECT_EQ(SystemFontLocator::lookupCount() - lookups, 1u);

    // Measuring draws nothing and opens nothing more.
    int width = 0;
    int height = 0;
    EXPECT_TRUE(Device::getTextureSizeForText("label 0", definitionOf(TextCase{"", "", "DejaVu Sans", 10}),
                                              width, height));
    EXPECT_GT(width, 0);
    EXPECT_EQ(DeviceTextRenderer::renderCount() - renders, 50u);
    EXPECT_EQ(counts().faceOpens - before.faceOpens, 1u);
}

TEST_F(SystemFontFaceCacheTest, TheLeastRecentlyUsedFaceGoesFirstPastTheCapacity) {
    std::vector<std::pair<std::string, int>> faces;
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf",
                             "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}) {
        faces.emplace_back(std::string(kDejaVuDir) + file, 0);
    }
    for (int index = 0; index < kNotoSansCJKFaces; ++index) {
        faces.emplace_back(kNotoSansCJK, index);
    }
    ASSERT_GT(faces.size(), SystemFontFaceCache::kCapacity + 1);
    const auto lend = [](const std::pair<std::string, int>& face) {
        SystemFontFaceCache::Lease lease = SystemFontFaceCache::acquire(face.first, face.second);
        EXPECT_TRUE(lease) << face.first << " " << face.second;
    };
    const SystemFontFaceCache::Counts before = counts();
    for (const auto& face : faces) {
        lend(face);
    }
    EXPECT_EQ(counts().faceOpens - before.faceOpens, faces.size());
    EXPECT_EQ(counts().facesKept, SystemFontFaceCache::kCapacity);

    // The last kCapacity are kept, the earlier ones were let go.
    const size_t firstKept = faces.size() - SystemFontFaceCache::kCapacity;
    lend(faces[firstKept]);
    lend(faces.back());
    EXPECT_EQ(counts().faceOpens - before.faceOpens, faces.size());
    lend(faces[0]);
    EXPECT_EQ(counts().faceOpens - before.faceOpens, faces.size() + 1);
    // Opening the first again let go of the least recently used, which the
    // two uses above were not.
    lend(faces[firstKept]);
    lend(faces.back());
    EXPECT_EQ(counts().faceOpens - before.faceOpens, faces.size() + 1);
    lend(faces[firstKept + 1]);
    EXPECT_EQ(counts().faceOpens - before.faceOpens, faces.size() + 2);
    EXPECT_EQ(counts().facesKept, SystemFontFaceCache::kCapacity);

    // A file without such a face is refused and keeps nothing.
    EXPECT_FALSE(SystemFontFaceCache::acquire(kNotoSansCJK, 99));
    EXPECT_FALSE(SystemFontFaceCache::acquire("/no/such/font.ttf", 0));
    EXPECT_EQ(counts().facesKept, SystemFontFaceCache::kCapacity);
}

TEST_F(SystemFontFaceCacheTest, APurgeLetsGoOfEveryFaceAndLentOnesWhenTheyComeBack) {
    const TextCase hello{"hello", "Hello", "DejaVu Sans", 20};
    const Bitmap first = render(hello);
    ASSERT_EQ(counts().facesKept, 1u);
    const SystemFontFaceCache::Counts before = counts();

    SystemFontFaceCache::Lease lent =
        SystemFontFaceCache::acquire(std::string(kDejaVuDir) + "DejaVuSerif.ttf", 0);
    ASSERT_TRUE(lent);
    SystemFontFaceCache::purge();
    EXPECT_EQ(counts().facesKept, 0u);
    // The lent face still works while the next render starts FreeType
    // again and opens its font anew.
    EXPECT_NE(lent.face(), nullptr);
    EXPECT_TRUE(render(hello) == first);
    EXPECT_EQ(counts().libraryStarts - before.libraryStarts, 1u);
    EXPECT_EQ(counts().faceOpens - before.faceOpens, 2u);
    EXPECT_EQ(counts().facesKept, 1u);

    // Coming back, the face of the ended library is closed, not kept; the
    // library ends with it (the leak checker holds it to that).
    lent = SystemFontFaceCache::Lease();
    EXPECT_EQ(counts().facesKept, 1u);
    EXPECT_TRUE(render(hello) == first);
    EXPECT_EQ(counts().faceOpens - before.faceOpens, 2u);
}

TEST_F(SystemFontFaceCacheTest, ThreadsRenderingTogetherGetWhatOneThreadGetsThroughPurges) {
    const std::vector<TextCase>& cases = textCases();
    std::vector<Bitmap> expected;
    for (const TextCase& c : cases) {
        expected.push_back(render(c));
    }
    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    std::atomic<int> mismatches{0};
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (size_t i = 0; i < cases.size(); ++i) {
                    const size_t k = (i + static_cast<size_t>(t)) % cases.size();
                    if (!(render(cases[k]) == expected[k])) {
                        ++mismatches;
                    }
                }
            }
            --running;
        });
    }
    // Purges and name lookups forgotten while faces are lent.
    while (running.load() > 0) {
        SystemFontFaceCache::purge();
        std::this_thread::yield();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_LE(counts().facesKept, SystemFontFaceCache::kCapacity);
}

}  // namespace
}  // namespace lark
