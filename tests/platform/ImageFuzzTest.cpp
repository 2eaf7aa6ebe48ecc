// Hostile input: seeded random mutations of files made by the independent
// encoders (and of the containers built from their layouts), fed to every
// decoder entry point. Nothing may crash, hang or read out of bounds (the
// suite runs under AddressSanitizer); a refused file must say why in the log.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "lark/platform/DdsContainer.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/platform/KtxContainer.h"
#include "lark/platform/PkmContainer.h"
#include "lark/platform/PvrContainer.h"
#include "tests/platform/ContainerBytes.h"
#include "tests/platform/WrappedImages.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using namespace test;

// With the 16 seeds in kSeeds this makes 16 x 150 = 2400 mutated inputs per run.
constexpr int kIterations = 150;  // per file; 16 files
// The same pair wraps the protected seed and is installed in FileUtils by the test; if the two
// differed, that seed would fail its check before any mutation.
constexpr const char* kFuzzSignature = "FuzzSig";
constexpr const char* kFuzzKey = "fuzz-key";

// A seed file: a generated fixture (fuzz/<name>.<extension>, made by the
// independent encoders from a 24 x 16 picture) or a container built here.
struct Seed {
    const char* name;
    // Called inside the test body, so fixture files are read when a seed's test runs and not while
    // the table is set up.
    std::function<Bytes()> make;
};

Bytes fixture(const char* file) {
    return readFixture(std::string("fuzz/") + file);
}

// The name becomes the test's suffix and the seed of its random sequence. It must be unique, made
// of letters, digits and underscores as GoogleTest demands, and renaming an entry changes the
// mutations it gets.
const Seed kSeeds[] = {
    {"png_rgba", [] { return fixture("png_rgba.png"); }},
    {"png_palette", [] { return fixture("png_palette.png"); }},
    {"jpeg", [] { return fixture("jpeg.jpg"); }},
    {"jpeg_progressive", [] { return fixture("jpeg_progressive.jpg"); }},
    {"tiff", [] { return fixture("tiff.tif"); }},
    {"webp_lossy", [] { return fixture("webp_lossy.webp"); }},
    {"webp_lossless", [] { return fixture("webp_lossless.webp"); }},
    {"tga_rle", [] { return fixture("tga_rle.tga"); }},
    {"dds_dxt1", [] { return fixture("dds_dxt1.dds"); }},
    {"dds_dxt5", [] { return fixture("dds_dxt5.dds"); }},
    {"pkm", [] { return fixture("pkm.pkm"); }},
    {"pvr2_pvrtc", [] { return pvrV2(16, 16, 0x19, noise(192, 1)); }},
    {"pvr2_rgba", [] { return pvrV2(8, 4, 0x12, noise(128 + 32 + 16 + 16, 2)); }},
    {"pvr3_etc1", [] { return pvrV3(16, 8, 6, 2, noise(64 + 32, 3), 2, Bytes(8, 1)); }},
    {"ktx_atc",
     [] {
         // The two data sizes fit 8 x 8 and then 4 x 4 pixels at 16 bytes per 4 x 4 block: 4 x 16
         // = 64, then 16.
         return ktx(0x87EE, 8, 8, {noise(64, 4), noise(16, 5)}, Bytes(12, 2));
     }},
    {"protected_gzip_png", [] { return gzip(protect(fixture("png_rgba.png"), kFuzzSignature, kFuzzKey)); }},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Seed; without it a
// failure would print the struct as raw bytes.
void PrintTo(const Seed& seed, std::ostream* out) {
    *out << seed.name;
}

// Applies one of five kinds of damage to a copy, so damage does not pile up from one iteration to
// the next. The result may be empty, or even equal to the original.
Bytes mutate(const Bytes& original, std::mt19937& random) {
    Bytes data = original;
    // Gives an index in [0, n), or 0 when n is 0, which avoids a division by zero. That 0 is no
    // valid index into empty data, so callers guard for it.
    const auto pick = [&random](size_t n) { return n == 0 ? size_t(0) : size_t(random() % n); };
    switch (random() % 5) {
        case 0: {  // a few random bytes
            const int count = 1 + int(random() % 4);
            for (int i = 0; i < count && !data.empty(); ++i)
                data[pick(data.size())] = static_cast<unsigned char>(random());
            break;
        }
        case 1:  // truncation
            // The + 1 makes every length from 0 to the full size possible.
            data.resize(pick(data.size() + 1));
            break;
        case 2: {  // a 32-bit header field set to an extreme
            static const uint32_t extremes[] = {0,       1,      0x7FFFFFFF, 0xFFFFFFFF,
                                                0x10000, 0x4000, 17,         0x80000000};
            if (data.size() >= 4) {
                // Keeps the field inside both the data and the first 132 bytes, on a multiple of
                // four. With 10 bytes, pick(7) gives 0 to 6, rounded down to 0 or 4, so the last
                // byte written is at most 7.
                const size_t offset = pick(std::min<size_t>(data.size() - 3, 132)) & ~size_t(3);
                const uint32_t value = extremes[random() % (sizeof(extremes) / sizeof(extremes[0]))];
                // Lowest byte first: 0x4000 is written as 00 40 00 00.
                for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<unsigned char>(value >> (8 * i));
            }
            break;
        }
        case 3: {  // a chunk removed
            const size_t at = pick(data.size());
            // Removes 1 to 64 bytes but never past the end: at 90 of 100 bytes, a draw of 21 is
            // cut to 10. For empty data both terms lead to 0 and nothing is erased.
            const size_t count = std::min(data.size() - at, 1 + pick(64));
            data.erase(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + count));
            break;
        }
        default: {  // random bytes inserted
            // The + 1 lets the new bytes land after the last one as well.
            const size_t at = pick(data.size() + 1);
            const Bytes extra = noise(1 + pick(32), uint32_t(random()));
            data.insert(data.begin() + std::ptrdiff_t(at), extra.begin(), extra.end());
            break;
        }
    }
    return data;
}

class ImageFuzzTest : public ::testing::TestWithParam<Seed> {};

TEST_P(ImageFuzzTest, MutatedFilesFailCleanly) {
    const Seed& seed = GetParam();
    FileUtils* files = FileUtils::getInstance();
    // FileUtils is a singleton shared with other tests, so the old values are put back after the
    // loop.
    const std::string oldSignature = files->getPreKey();
    const std::string oldKey = files->getEncryKey();
    files->setPreKey(kFuzzSignature);
    files->setEncryKey(kFuzzKey);

    const Bytes original = seed.make();
    ASSERT_FALSE(original.empty());
    {
        Image image;
        // Checks the undamaged seed first; if it did not decode, refusals in the loop would say
        // nothing about the damage.
        ASSERT_TRUE(image.initWithImageData(original.data(), ssize_t(original.size())))
            << "the seed file decodes";
    }

    TextureSupport everything;
    everything.pvrtc = everything.etc = everything.s3tc = everything.atitc = everything.bgra8888 =
        everything.npot = true;
    // Hashes the text of the name, not its address, so a rerun with the same standard library
    // repeats the sequence. One generator serves the whole loop: iteration i can only be
    // reproduced by drawing the ones before it.
    std::mt19937 random(std::hash<std::string>()(seed.name) & 0xFFFFFFFF);
    for (int i = 0; i < kIterations; ++i) {
        const Bytes mutated = mutate(original, random);
        // An exactly sized heap block, so a read one byte past it is caught.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[mutated.size() + (mutated.empty() ? 1 : 0)]);
        std::copy(mutated.begin(), mutated.end(), exact.get());
        const auto start = std::chrono::steady_clock::now();
        // Created anew in each iteration, so the count below concerns this input alone.
        LogCapture logs;
        Image image;
        const bool ok = image.initWithImageData(exact.get(), ssize_t(mutated.size()));
        // Both outcomes are allowed, as some mutations leave a readable file. Success must come
        // with pixels and a positive size, refusal with a log line.
        if (ok) {
            EXPECT_NE(image.getData(), nullptr) << "iteration " << i;
            EXPECT_GT(image.getWidth(), 0) << "iteration " << i;
            EXPECT_GT(image.getHeight(), 0) << "iteration " << i;
        } else {
            EXPECT_GT(logs.count(), 0u) << "iteration " << i << ": refused without a log line";
        }
        // The hardware paths of the containers, which this GPU never takes.
        ImagePixels pixels;
        // Each container decoder gets the bytes whatever the seed's format, so its header checks
        // meet foreign files too. The results are ignored; only crashes, bad reads and time count
        // here.
        PvrContainer::decode(exact.get(), mutated.size(), pixels, everything, false);
        DdsContainer::decode(exact.get(), mutated.size(), pixels, everything);
        KtxContainer::decode(exact.get(), mutated.size(), pixels, everything);
        PkmContainer::decode(exact.get(), mutated.size(), pixels);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // The limit covers the image decode and the four container decodes together.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 5000)
            << "iteration " << i << " took too long";
    }
    files->setPreKey(oldSignature);
    files->setEncryKey(oldKey);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ImageFuzzTest, ::testing::ValuesIn(kSeeds),
                         [](const ::testing::TestParamInfo<Seed>& info) {
                             // Gives names such as
                             // Seeds/ImageFuzzTest.MutatedFilesFailCleanly/png_rgba, so one seed
                             // can be picked with a filter.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lark
