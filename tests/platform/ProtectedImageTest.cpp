// Protected images: signature + masked image file, possibly inside gzip or
// LKZ, possibly wrapping them; the keys are guarded settings.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/ScriptEngineProtocol.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/platform/ProtectedImage.h"
#include "tests/platform/ContainerBytes.h"
#include "tests/platform/WrappedImages.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using namespace test;
using Format = Image::Format;

// Checks that an image file hidden behind a signature and a repeating XOR key decodes to the same
// pixels as the plain file. The signature and key live in the shared FileUtils object, so each
// image test installs its own pair through a scoped Keys object. It then builds input with the
// protect, gzip and lkz helpers and hands the bytes to Image, comparing the result with a raw
// fixture or expecting a refusal. The last test calls the unmasking step directly, without those
// shared settings.
constexpr const char* kSignature = "TestSig-0042";
constexpr const char* kKey = "k3y-for-the-test-images-only-0123456789ab";

// Installs a signature and key for one test and restores the previous ones.
class Keys {
public:
    // Both old values are read before either setter runs, so the destructor can put back exactly
    // what was there, even when a test ends early on a failed ASSERT.
    Keys(const std::string& signature, const std::string& key) {
        FileUtils* files = FileUtils::getInstance();
        _signature = files->getPreKey();
        _key = files->getEncryKey();
        files->setPreKey(signature);
        files->setEncryKey(key);
    }
    ~Keys() {
        FileUtils* files = FileUtils::getInstance();
        files->setPreKey(_signature);
        files->setEncryKey(_key);
    }

private:
    std::string _signature;
    std::string _key;
};

class ProtectedImageTest : public ::testing::Test {
protected:
    // Premultiplication would scale colours by alpha during decoding, and the result could then
    // differ from the raw fixture. It is a static setting, so TearDown turns it on again for other
    // tests.
    void SetUp() override {
        Image::setPNGPremultipliedAlphaEnabled(false);
        // An 11 x 7 picture and ImageMagick's PNG of it.
        pixels = readFixture("protected/plain.raw");
        png = readFixture("protected/plain.png");
    }
    void TearDown() override { Image::setPNGPremultipliedAlphaEnabled(true); }

    void expectDecodesAsThePng(const Bytes& data) {
        Image image;
        // A failing ASSERT leaves only this helper, so a test that calls it several times still
        // runs its later cases.
        ASSERT_TRUE(image.initWithImageData(data.data(), ssize_t(data.size())));
        EXPECT_EQ(image.getFileType(), Format::PNG);
        EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), pixels);
    }

    Bytes pixels;
    Bytes png;
};

TEST_F(ProtectedImageTest, MaskedPngDecodesAndReportsPng) {
    Keys keys(kSignature, kKey);
    expectDecodesAsThePng(protect(png, kSignature, kKey));
}

TEST_F(ProtectedImageTest, WrappersNestBothWays) {
    Keys keys(kSignature, kKey);
    expectDecodesAsThePng(protect(gzip(png), kSignature, kKey));
    expectDecodesAsThePng(gzip(protect(png, kSignature, kKey)));
    expectDecodesAsThePng(lkz(protect(png, kSignature, kKey)));
    expectDecodesAsThePng(protect(lkz(png), kSignature, kKey));
    // Read from the inside out, this is mask, gzip, mask, gzip: four layers that the decoder must
    // peel in turn, with the same keys used twice.
    expectDecodesAsThePng(gzip(protect(gzip(protect(png, kSignature, kKey)), kSignature, kKey)));
}

TEST_F(ProtectedImageTest, EmptyKeyLeavesTheBytesAsTheyAre) {
    Keys keys(kSignature, "");
    expectDecodesAsThePng(concat(Bytes(kSignature, kSignature + std::strlen(kSignature)), png));
}

TEST_F(ProtectedImageTest, KeyIsUsedUpToItsFirstNul) {
    // The explicit length of 7 matters, because building the string from the literal alone would
    // stop at the NUL and drop "def".
    const std::string withNul("abc\0def", 7);
    Keys keys(kSignature, withNul);
    expectDecodesAsThePng(protect(png, kSignature, "abc"));
    // Masked with all seven bytes it is not the same file.
    Bytes seven(kSignature, kSignature + std::strlen(kSignature));
    // The two maskings agree for the first three bytes only. At i = 3 this loop XORs with 0, while
    // the key "abc" has already wrapped round to 'a', so unmasking with "abc" garbles the PNG from
    // there on.
    for (size_t i = 0; i < png.size(); ++i) {
        seven.push_back(static_cast<unsigned char>(png[i] ^ static_cast<unsigned char>(withNul[i % 7])));
    }
    Image image;
    EXPECT_FALSE(image.initWithImageData(seven.data(), ssize_t(seven.size())));
}

TEST_F(ProtectedImageTest, DataNoLongerThanTheSignatureIsNotProtected) {
    Keys keys(kSignature, kKey);
    // These 12 bytes match the signature completely but leave nothing to unmask, so the type stays
    // UNKNOWN.
    const Bytes exact(kSignature, kSignature + std::strlen(kSignature));
    Image image;
    EXPECT_FALSE(image.initWithImageData(exact.data(), ssize_t(exact.size())));
    EXPECT_EQ(image.getFileType(), Format::UNKNOWN);
}

TEST_F(ProtectedImageTest, EmptySignatureNeverMatchesAndNeverLoops) {
    // An empty prefix matches any data, and stripping it would never shorten the input. The plain
    // PNG must decode although a key is set, which shows that no XOR was applied.
    Keys keys("", kKey);
    expectDecodesAsThePng(png);
    Image image;
    const Bytes junk(64, 0x5A);
    EXPECT_FALSE(image.initWithImageData(junk.data(), ssize_t(junk.size())));
}

TEST_F(ProtectedImageTest, NestingIsBounded) {
    Keys keys(kSignature, "");
    // Each protection layer is the signature again; a few decode ...
    Bytes data = png;
    // The two loops bracket the limit without pinning it: 4 layers must decode and 104 must not.
    for (int i = 0; i < 4; ++i) data = protect(data, kSignature, "");
    expectDecodesAsThePng(data);
    // ... deeper nesting is refused rather than followed without end.
    for (int i = 0; i < 100; ++i) data = protect(data, kSignature, "");
    LogCapture logs;
    Image image;
    EXPECT_FALSE(image.initWithImageData(data.data(), ssize_t(data.size())));
    EXPECT_TRUE(logs.contains("nested"));
}

TEST_F(ProtectedImageTest, FailureLogsNeitherSignatureNorKey) {
    Keys keys(kSignature, kKey);
    Bytes broken = protect(png, kSignature, kKey);
    // Half the file still starts with the whole signature, so the failure comes after the keys
    // have been used, where a message could leak them.
    broken.resize(broken.size() / 2);
    LogCapture logs;
    Image image;
    EXPECT_FALSE(image.initWithImageData(broken.data(), ssize_t(broken.size())));
    // Without this check the two below would pass trivially if nothing were logged.
    EXPECT_GT(logs.count(), 0u);
    EXPECT_FALSE(logs.contains(kSignature));
    EXPECT_FALSE(logs.contains(kKey));
}

TEST_F(ProtectedImageTest, KeysMayChangeWhileOtherThreadsDecode) {
    Keys keys(kSignature, kKey);
    const Bytes data = protect(png, kSignature, kKey);
    // Every Ref destructor looks up the script engine manager, created on
    // first use; create it here, on the main thread, before the loaders.
    ScriptEngineManager::getInstance();
    std::atomic<bool> stop{false};
    // The main thread keeps replacing both settings (with the same values,
    // so every decode must still succeed) while loaders read them.
    std::thread setter([&] {
        FileUtils* files = FileUtils::getInstance();
        while (!stop.load()) {
            files->setPreKey(std::string(kSignature));
            files->setEncryKey(std::string(kKey));
        }
    });
    // The workers only count failures, and the main thread asserts on the total once all 3 x 40
    // decodes are done.
    std::atomic<int> failures{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 3; ++t) {
        loaders.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                Image image;
                if (!image.initWithImageData(data.data(), ssize_t(data.size())) ||
                    image.getFileType() != Format::PNG) {
                    ++failures;
                }
            }
        });
    }
    // Loaders are joined before stop is set, so the setter keeps writing for as long as any of
    // them decodes. The setter must be joined before Keys is destroyed, or it could overwrite the
    // restored settings.
    for (std::thread& loader : loaders) loader.join();
    stop = true;
    setter.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(ProtectedImageUnmaskTest, XorsWithTheKeyFromTheFirstByteAfterTheSignature) {
    const ProtectedImage::Keys keys{"SIG", "ab"};
    // The key starts afresh after the signature: byte 3 of the file pairs with 'a'. Indexing the
    // key by file position would give 3 % 2 = 1 and start with 'b'.
    const Bytes data{'S', 'I', 'G', 1, 2, 3, 4, 5};
    size_t length = 0;
    unsigned char* out = ProtectedImage::unmask(data.data(), data.size(), keys, &length);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Bytes(out, out + length), Bytes({1 ^ 'a', 2 ^ 'b', 3 ^ 'a', 4 ^ 'b', 5 ^ 'a'}));
    // The caller owns the returned buffer and releases it with free, not delete. The EXPECT above
    // does not return on failure, so this line is still reached.
    std::free(out);
}

}  // namespace
}  // namespace lark
