// The texture cache's synchronous half: one texture per full path, lookups
// by relative and full path, removal, reload and rename, ETC alpha files,
// nine-patch insets and the report of what it holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lark/base/AllocationAllowance.h"
#include "lark/platform/Image.h"
#include "lark/platform/TextureMemory.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/TextureCache.h"
#include "tests/scene/TextureCacheFixture.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::kBlueTexel;
using test::kGreenTexel;
using test::kRedTexel;
using test::sameColor;
using test::TextureCacheTest;
using test::texturePixel;

// The cache is keyed by the resolved full path, not by the name asked for. Both names lead to the
// one file under img, so the second addImage finds the entry made by the first.
TEST_F(TextureCacheTest, OneFileReachedByTwoRelativePathsIsOneTexture) {
    const std::string full = png("img/a.png", kRedTexel);
    // There is no a.png directly under the root, so the bare name is found only through the img
    // entry.
    files->setSearchPaths({"", "img"});

    Texture2D* viaFolder = cache->addImage("img/a.png");
    ASSERT_NE(viaFolder, nullptr);
    EXPECT_EQ(cache->addImage("a.png"), viaFolder);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
    EXPECT_EQ(cache->getTextureFilePath(viaFolder), full);
    EXPECT_TRUE(sameColor(texturePixel(viaFolder, 1, 1), kRedTexel));
}

TEST_F(TextureCacheTest, OneFileNamedManyWaysIsOneTexture) {
    const std::string full = png("img/z.png", kRedTexel);
    // On a POSIX file system a path through img/x/.. opens only if img/x exists, so the folder is
    // made for the names below that step through it.
    std::filesystem::create_directories(tmp / "img/x");
    // Two spellings of one folder: a bare z.png found through either must still end at the same
    // key.
    files->setSearchPaths({"", "img/./", "img"});

    Texture2D* texture = cache->addImage("img/z.png");
    ASSERT_NE(texture, nullptr);
    for (const char* name : {"img/./z.png", "img/././z.png", "img//z.png", "./img/z.png", "img/x/../z.png",
                             "img/./x/.././z.png", "z.png", "./z.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cache->addImage(name), texture);
        EXPECT_EQ(cache->getTextureForKey(name), texture);
    }
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
    EXPECT_EQ(cache->getTextureFilePath(texture), full);
    // Read once, by its one name.
    size_t reads = 0;
    // The journal is kept by RecordingFileUtils and notes whole-file reads only. Eight names, each
    // added and looked up, must leave the count at the 1 read of the first load.
    for (const auto& read : files->reads()) {
        reads += read.path.find("z.png") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reads, 1u);
}

TEST_F(TextureCacheTest, NamesStillResolveThroughSearchPathsAndResolutionOrder) {
    // Each copy has its own colour, so the pixel read back tells which file won: blue would mean
    // the hd folder of a later search path was tried before sd's own file, red that the root copy
    // was taken.
    png("hd/z.png", kBlueTexel);
    png("sd/z.png", kGreenTexel);
    const std::string plain = png("z.png", kRedTexel);
    files->setSearchPaths({"./sd/", ""});
    files->setSearchResolutionsOrder({"./hd/", ""});
    // The first search path and resolution that hold the file win, as
    // before: "sd/hd/z.png" is not there, "sd/z.png" is.
    Texture2D* resolved = cache->addImage("z.png");
    ASSERT_NE(resolved, nullptr);
    EXPECT_TRUE(sameColor(texturePixel(resolved, 1, 1), kGreenTexel));
    // A leading dot does not pin the name to the root: it still goes through the search paths and
    // reaches the green file.
    EXPECT_EQ(cache->addImage("./z.png"), resolved);
    // A name that says its folder names that file, whatever the order.
    Texture2D* root = cache->addImage(plain);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, resolved);
    EXPECT_TRUE(sameColor(texturePixel(root, 1, 1), kRedTexel));
    EXPECT_EQ(cache->addImage(tmp / "./z.png"), root);
}

TEST_F(TextureCacheTest, TexturesHoldTheirMemoryUntilTheyGo) {
    png("a.png", kRedTexel, 8, 4);
    // The counter is static and may already include other textures, so the test compares against
    // this starting value and not against zero.
    const uint64_t before = TextureMemory::getHeldBytes();
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getHeldBytes(), 8u * 4u * 4u);
    EXPECT_EQ(TextureMemory::getHeldBytes(), before + 8 * 4 * 4);
    // The cache holds the only reference, so this frees the texture and its 8 x 4 x 4 = 128 bytes.
    // The pointer must not be used after this.
    cache->removeAllTextures();
    EXPECT_EQ(TextureMemory::getHeldBytes(), before);
}

// An allowance of a read that may make nothing more.
class SpentAllowance : public AllocationAllowance {
public:
    // A charge of zero bytes passes as long as nothing was refused. The first positive charge is
    // refused, and from then on every charge is, with lastRefused naming the latest one.
    bool charge(int64_t bytes, const char* what) override {
        _refused = _refused || bytes > 0;
        if (_refused) {
            lastRefused = what;
        }
        return !_refused;
    }
    bool refused() const override { return _refused; }
    std::string lastRefused;

private:
    bool _refused = false;
};

TEST_F(TextureCacheTest, AReadPaysForImageTexturesPastOneImage) {
    png("one.png", kRedTexel);
    png("two.png", kGreenTexel);
    png("three.png", kBlueTexel);
    // One image may take 100 bytes: the read's first texture (64 bytes) is
    // free, the second is paid for the 28 bytes past that.
    TextureMemory::setImageLimit(100);
    // Declared outside the block so that it outlives the scope that refers to it.
    SpentAllowance allowance;
    {
        const AllocationAllowance::Scope scope(allowance);
        EXPECT_NE(cache->addImage("one.png"), nullptr);
        EXPECT_FALSE(allowance.refused());
        EXPECT_EQ(cache->addImage("two.png"), nullptr);
        EXPECT_TRUE(allowance.refused());
        EXPECT_EQ(allowance.lastRefused, "an image file's texture");
        // Cached textures cost a read nothing.
        EXPECT_NE(cache->addImage("one.png"), nullptr);
    }
    // The limit is static and would carry over into later tests. The checks above are EXPECTs,
    // which go on after a failure, so this line is still reached.
    TextureMemory::setImageLimit(TextureMemory::kDefaultImageLimit);
    // Outside the read the texture is made.
    EXPECT_NE(cache->addImage("three.png"), nullptr);
    // The two are one.png and three.png; the refused two.png left no entry behind.
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 2>");
}

TEST_F(TextureCacheTest, ATextureIsFoundByItsRelativeAndItsFullPath) {
    const std::string full = png("ui/b.png", kGreenTexel);
    Texture2D* texture = cache->addImage("ui/b.png");
    ASSERT_NE(texture, nullptr);

    EXPECT_EQ(cache->getTextureForKey("ui/b.png"), texture);
    EXPECT_EQ(cache->getTextureForKey(full), texture);
    EXPECT_EQ(cache->getTextureForKey("ui/missing.png"), nullptr);

    // Removal resolves the relative name to the same key, so the lookup by full path misses as
    // well.
    cache->removeTextureForKey("ui/b.png");
    EXPECT_EQ(cache->getTextureForKey(full), nullptr);
}

TEST_F(TextureCacheTest, MissingAndUndecodableFilesGiveNull) {
    tmp.write("broken.png", "not an image at all");
    EXPECT_EQ(cache->addImage("absent.png"), nullptr);
    // This file is found and read but cannot be decoded, unlike the absent one. Neither may leave
    // an entry.
    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, UnusedTexturesGoAndRetainedOnesStay) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to plain function pointers, which is why the director
        // is passed in as an argument.
        void (*purge)(Director*);
        bool reported;
    };
    const Case cases[] = {
        {"removeUnusedTextures", [](Director* d) { d->getTextureCache()->removeUnusedTextures(); }, false},
        {"the director's purge", [](Director* d) { d->purgeCachedData(); }, true},
    };
    png("kept.png", kRedTexel);
    png("dropped.png", kGreenTexel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D* kept = cache->addImage("kept.png");
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(cache->addImage("dropped.png"), nullptr);
        // Unused means that nobody but the cache holds a reference. This second one is what keeps
        // kept.png through the purge.
        kept->retain();  // as a sprite showing it would

        // Capturing starts after the loads, so the log holds what the purge wrote. The report
        // counts 1 texture because dropped.png has gone by then.
        test::LogCapture log;
        c.purge(director);
        EXPECT_EQ(cache->getTextureForKey("kept.png"), kept);
        EXPECT_EQ(cache->getTextureForKey("dropped.png"), nullptr);
        EXPECT_EQ(log.contains("TextureCache dumpDebugInfo: 1 textures"), c.reported);
        // Balances the retain of this round. The texture stays cached, and the next round gets it
        // again from addImage.
        kept->release();
    }
}

TEST_F(TextureCacheTest, RemovingATextureOrEverything) {
    png("a.png", kRedTexel);
    png("b.png", kGreenTexel);
    Texture2D* a = cache->addImage("a.png");
    ASSERT_NE(cache->addImage("b.png"), nullptr);

    cache->removeTexture(nullptr);
    // The cache's reference was the only one, so the pointer is dead from here on and the checks
    // go by key.
    cache->removeTexture(a);
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    EXPECT_NE(cache->getTextureForKey("b.png"), nullptr);
    cache->removeAllTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, AnInMemoryImageIsCachedUnderItsKeyUnchanged) {
    // Four RGBA pixels of opaque blue: 2 x 2 x 4 = 16 bytes.
    const unsigned char pixels[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels, sizeof pixels, 2, 2, 8));
    Texture2D* texture = cache->addImage(image, "memory:blue");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->addImage(image, "memory:blue"), texture);
    // The key comes back as given; it is not resolved to a path as a file name would be.
    EXPECT_EQ(cache->getTextureFilePath(texture), "memory:blue");
    EXPECT_TRUE(sameColor(texturePixel(texture, 0, 0), kBlueTexel));
    image->release();
    EXPECT_EQ(cache->addImage(nullptr, "memory:none"), nullptr);
}

TEST_F(TextureCacheTest, ReloadingDecodesTheFileAgainIntoTheSameTexture) {
    const std::string full = png("r.png", kRedTexel);
    EXPECT_FALSE(cache->reloadTexture("absent.png"));
    // Not cached yet: loaded.
    ASSERT_TRUE(cache->reloadTexture("r.png"));
    Texture2D* texture = cache->getTextureForKey("r.png");
    ASSERT_NE(texture, nullptr);

    // Both size and colour change, so a reload that kept the old storage or the old pixels would
    // show.
    png("r.png", kGreenTexel, 8, 8);
    ASSERT_TRUE(cache->reloadTexture("r.png"));
    EXPECT_EQ(cache->getTextureForKey("r.png"), texture);
    EXPECT_EQ(texture->getPixelsWide(), 8);
    EXPECT_TRUE(sameColor(texturePixel(texture, 3, 3), kGreenTexel));

    tmp.write("r.png", "garbage");
    EXPECT_FALSE(cache->reloadTexture("r.png"));
}

TEST_F(TextureCacheTest, RenamingMovesTheTextureToTheNewFile) {
    png("old.png", kRedTexel);
    const std::string newFull = png("new.png", kBlueTexel, 8, 8);
    png("taken.png", kGreenTexel);
    Texture2D* texture = cache->addImage("old.png");
    ASSERT_NE(texture, nullptr);

    // Renaming a key that is not cached must do nothing. An entry made for new.png here would turn
    // the next rename into the case of a name already taken.
    cache->renameTextureWithKey("absent.png", "new.png");
    // The texture object stays the same but takes its content from the new file: the width goes
    // from 4 to 8 and red becomes blue.
    cache->renameTextureWithKey("old.png", "new.png");
    EXPECT_EQ(cache->getTextureForKey("old.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey(newFull), texture);
    EXPECT_EQ(texture->getPixelsWide(), 8);
    EXPECT_TRUE(sameColor(texturePixel(texture, 1, 1), kBlueTexel));

    // Onto a name already cached: the source entry goes, the other stays.
    Texture2D* taken = cache->addImage("taken.png");
    // The cache drops its reference to the renamed texture here, so the checks after this use keys
    // and the other pointer.
    cache->renameTextureWithKey("new.png", "taken.png");
    EXPECT_EQ(cache->getTextureForKey("new.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("taken.png"), taken);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(TextureCacheTest, TheReportListsEveryTextureAndTheTotal) {
    png("big.png", kRedTexel, 64, 32);
    Texture2D* texture = cache->addImage("big.png");
    ASSERT_NE(texture, nullptr);
    char expected[512];
    // 64 x 32 pixels at 4 bytes are 8192 bytes, or 8 KB; 8 / 1024 is 0.0078, printed as 0.01 MB.
    // The count rc=1 is the cache's own reference. The id is assigned by GL, so it is read from
    // the texture.
    std::snprintf(expected, sizeof expected,
                  "\"%s\" rc=1 id=%u 64 x 32 @ 32 bpp => 8 KB\n"
                  "TextureCache dumpDebugInfo: 1 textures, for 8 KB (0.01 MB)\n",
                  (tmp / "big.png").c_str(), texture->getName());
    EXPECT_EQ(cache->getCachedTextureInfo(), expected);
}

// ETC has no alpha channel; the alpha comes from a second ETC file.
TEST_F(TextureCacheTest, TheAlphaFileBecomesTheAlphaTextureUnlessTheSuffixIsEmpty) {
    copyEtcPair();
    struct Case {
        const char* suffix;
        bool hasAlpha;
    };
    for (const Case& c : {Case{"@alpha", true}, Case{"", false}}) {
        SCOPED_TRACE(std::string("suffix \"") + c.suffix + "\"");
        // The suffix is static and outlives the loop; the fixture's TearDown sets it back for the
        // next test.
        TextureCache::setETC1AlphaFileSuffix(c.suffix);
        Texture2D* texture = cache->addImage("tex.pkm");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getAlphaTexture() != nullptr, c.hasAlpha);
        EXPECT_EQ(texture->hasPremultipliedAlpha(), c.hasAlpha);
        if (c.hasAlpha) {
            EXPECT_EQ(texture->getAlphaTexture()->getPixelsWide(), 16);
        }
        // Without this the second round would get the cached texture of the first, alpha included,
        // and the new suffix would never be tried.
        cache->removeAllTextures();
    }
}

TEST_F(TextureCacheTest, ANinePatchFileGivesTheTextureItsInsets) {
    ASSERT_TRUE(test::writeNinePatchPng(tmp / "button.9.png"));
    // The same size as the nine-patch file but with neither markers nor the .9 in its name, so it
    // must come out without insets.
    png("button.png", kRedTexel, 10, 10);

    // The insets follow from the marked runs: 3..5 starts at 3 and is 3 wide, 2..6 starts at 2 and
    // is 5 high.
    test::expectNinePatchInsets(cache->addImage("button.9.png"));
    Texture2D* plain = cache->addImage("button.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isContain9PatchInfo());
}

}  // namespace
}  // namespace lark
