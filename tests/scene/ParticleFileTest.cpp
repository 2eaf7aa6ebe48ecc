// Particle files (written by tests/fixtures/particle_files.py): every key
// into its field, defaults for missing keys, textures named beside the file
// or embedded, and hostile files refused with a log line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lark/platform/FileUtils.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/ParticleSystemQuad.h"
#include "lark/scene/TextureCache.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// Lets the tests name particle files relative to the fixture directory by adding it to the search
// paths, which belong to the shared FileUtils instance and so have to be put back after each test.
class ParticleFileTest : public test::SpriteGLTest {
protected:
    void SetUp() override {
        test::SpriteGLTest::SetUp();
        // A skip or fatal failure in the base set-up does not end this function by itself, so it
        // has to be asked for before going on.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(test::fixtureDirectory(), true);
    }
    void TearDown() override {
        // Without a context SetUp has left early and savedPaths is still empty; writing that back
        // would wipe the search paths for the tests that follow.
        if (context != nullptr) {
            FileUtils::getInstance()->setSearchPaths(savedPaths);
        }
        test::SpriteGLTest::TearDown();
    }

    std::vector<std::string> savedPaths;
};

TEST_F(ParticleFileTest, EveryKeyReachesItsField) {
    // Both files have to give the same values, so how a file is stored must not show in the
    // fields. No base value equals its variance, which makes a mix-up of the two visible.
    for (const char* name : {"particles/full.plist", "particles/full-binary.plist"}) {
        SCOPED_TRACE(name);
        ParticleSystemQuad* s = ParticleSystemQuad::create(name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getTotalParticles(), 40);
        EXPECT_EQ(s->getConfigName(), "");
        EXPECT_FLOAT_EQ(s->getAngle(), 33.0f);
        EXPECT_FLOAT_EQ(s->getAngleVar(), 3.5f);
        EXPECT_FLOAT_EQ(s->getDuration(), 2.5f);
        EXPECT_EQ(s->getBlendFunc(), BlendFunc::ADDITIVE);
        EXPECT_EQ(s->getStartColor(), Color4F(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(s->getStartColorVar(), Color4F(0.01f, 0.02f, 0.03f, 0.04f));
        EXPECT_EQ(s->getEndColor(), Color4F(0.5f, 0.6f, 0.7f, 0.8f));
        EXPECT_EQ(s->getEndColorVar(), Color4F(0.05f, 0.06f, 0.07f, 0.08f));
        EXPECT_FLOAT_EQ(s->getStartSize(), 12.0f);
        EXPECT_FLOAT_EQ(s->getStartSizeVar(), 1.5f);
        EXPECT_FLOAT_EQ(s->getEndSize(), 6.0f);
        EXPECT_FLOAT_EQ(s->getEndSizeVar(), 0.5f);
        // The file's source position moves the node itself; the emitter's own source position
        // stays at zero, or the shift would count twice.
        EXPECT_EQ(s->getPosition(), Vec2(100, 200));
        EXPECT_EQ(s->getSourcePosition(), Vec2::ZERO);
        EXPECT_EQ(s->getPosVar(), Vec2(7, 8));
        EXPECT_FLOAT_EQ(s->getStartSpin(), 10.0f);
        EXPECT_FLOAT_EQ(s->getStartSpinVar(), 11.0f);
        EXPECT_FLOAT_EQ(s->getEndSpin(), 12.0f);
        EXPECT_FLOAT_EQ(s->getEndSpinVar(), 13.0f);
        EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
        EXPECT_EQ(s->getGravity(), Vec2(-5, -9));
        EXPECT_FLOAT_EQ(s->getSpeed(), 55.0f);
        EXPECT_FLOAT_EQ(s->getSpeedVar(), 5.5f);
        EXPECT_FLOAT_EQ(s->getRadialAccel(), 21.0f);
        EXPECT_FLOAT_EQ(s->getRadialAccelVar(), 2.1f);
        EXPECT_FLOAT_EQ(s->getTangentialAccel(), 31.0f);
        EXPECT_FLOAT_EQ(s->getTangentialAccelVar(), 3.1f);
        EXPECT_TRUE(s->getRotationIsDir());
        EXPECT_FLOAT_EQ(s->getLife(), 4.0f);
        EXPECT_FLOAT_EQ(s->getLifeVar(), 0.25f);
        // Follows from two other fields: 40 particles over a life of 4 seconds.
        EXPECT_FLOAT_EQ(s->getEmissionRate(), 10.0f);
        EXPECT_EQ(s->getYCoordFlipped(), -1);
        // The stored name is the full path that the search found, not the relative one passed to
        // create.
        EXPECT_EQ(s->getResourceFile(), test::fixtureDirectory() + "/" + name);
        // "spot.png" is looked up beside the file: the 2 x 2 blue one.
        ASSERT_NE(s->getTexture(), nullptr);
        EXPECT_EQ(s->getTexture()->getPixelsWide(), 2);
    }
}

TEST_F(ParticleFileTest, RadiusKeysAndTheConfigNameReading) {
    ParticleSystemQuad* plain = ParticleSystemQuad::create("particles/radius.plist");
    ParticleSystemQuad* config = ParticleSystemQuad::create("particles/radius-config.plist");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(plain->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_FLOAT_EQ(plain->getStartRadius(), 12.7f);
    EXPECT_FLOAT_EQ(plain->getEndRadius(), 3.9f);
    EXPECT_FLOAT_EQ(plain->getRotatePerSecond(), 45.6f);
    EXPECT_FLOAT_EQ(plain->getStartRadiusVar(), 1.25f);
    EXPECT_FLOAT_EQ(plain->getRotatePerSecondVar(), 4.5f);
    EXPECT_EQ(plain->getEndRadiusVar(), 0.0f);
    // Gravity keys of a radius file are not read.
    EXPECT_EQ(plain->getSpeed(), 0.0f);
    EXPECT_EQ(plain->getGravity(), Vec2::ZERO);

    EXPECT_EQ(config->getConfigName(), "swirl");
    // The three values come out whole, where the plain file gives 12.7, 3.9 and 45.6. They equal
    // those numbers cut towards zero; rounding would give 13, 4 and 46.
    EXPECT_FLOAT_EQ(config->getStartRadius(), 12.0f);
    EXPECT_FLOAT_EQ(config->getEndRadius(), 3.0f);
    EXPECT_FLOAT_EQ(config->getRotatePerSecond(), 45.0f);
    EXPECT_EQ(config->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

TEST_F(ParticleFileTest, MissingKeysReadAsDefaults) {
    // A file that does not exist acts like an empty one: the result is a system without particles,
    // not null.
    for (const char* name : {"particles/empty.plist", "particles/no-such-file.plist"}) {
        SCOPED_TRACE(name);
        ParticleSystemQuad* s = ParticleSystemQuad::create(name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getTotalParticles(), 0);
        EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
        EXPECT_EQ(s->getTexture(), nullptr);
        EXPECT_EQ(s->getYCoordFlipped(), 1);
        EXPECT_EQ(s->getLife(), 0.0f);
        // Total and life are both zero, so a rate of total over life would be 0 / 0. A whole
        // second of updating must still emit nothing.
        s->update(1.0f);
        EXPECT_EQ(s->getParticleCount(), 0);
    }
    // Numbers written as text are converted.
    ParticleSystemQuad* text = ParticleSystemQuad::create("particles/text-values.plist");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getTotalParticles(), 12);
    EXPECT_FLOAT_EQ(text->getAngle(), 45.5f);
    EXPECT_FLOAT_EQ(text->getEmissionRate(), 4.0f);
}

TEST_F(ParticleFileTest, EmbeddedTexturesGzipAndZlib) {
    struct Case {
        const char* name;
        Color4B texel;
    };
    // The two images differ in colour, so the texel read back tells which one was really decoded.
    for (const Case& c : {Case{"particles/embedded-gzip.plist", Color4B(255, 0, 0, 255)},
                          Case{"particles/embedded-zlib.plist", Color4B(0, 255, 0, 255)}}) {
        SCOPED_TRACE(c.name);
        ParticleSystemQuad* s = ParticleSystemQuad::create(c.name);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->getTexture(), nullptr);
        EXPECT_EQ(s->getTexture()->getPixelsWide(), 4);
        // The cache key is the particle file's full path with the texture name directly behind it,
        // no separator between. Both files use the same texture name, and a key made of the name
        // alone would hand the second file the first one's red image.
        const std::string key = test::fixtureDirectory() + "/" + c.name + "particles/embedded.png";
        EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(key), s->getTexture());
        // Reads the pixels back from GL, which proves that the decoded image was uploaded and not
        // merely that a texture object exists.
        const test::PixelRect texels = test::PixelRect::readTexture(s->getTexture()->getName(), 4, 4);
        EXPECT_EQ(texels.at(1, 1), c.texel);
    }
    // A texture file that exists wins over the embedded data.
    ParticleSystemQuad* shadowed = ParticleSystemQuad::create("particles/embedded-shadowed.plist");
    ASSERT_NE(shadowed, nullptr);
    // A width of 2 is that of the image on disk.
    EXPECT_EQ(shadowed->getTexture()->getPixelsWide(), 2);
    // No data is no texture, and no error.
    ParticleSystemQuad* none = ParticleSystemQuad::create("particles/embedded-empty.plist");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getTexture(), nullptr);
}

TEST_F(ParticleFileTest, TexturePathsFollowTheFilesDirectory) {
    // Whether the file names its texture with another directory or its own, the one beside the
    // file has to be found. The width tells them apart: 4 for the texture in sub, 2 for the one of
    // the same name a level up.
    for (const char* name : {"particles/sub/named-elsewhere.plist", "particles/sub/named-here.plist"}) {
        SCOPED_TRACE(name);
        ParticleSystemQuad* s = ParticleSystemQuad::create(name);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->getTexture(), nullptr);
        EXPECT_EQ(s->getTexture()->getPixelsWide(), 4);  // particles/sub/spot.png
    }
}

TEST_F(ParticleFileTest, HostileFilesAreRefusedWithALogLine) {
    struct Case {
        const char* name;
        const char* logged;
    };
    // The first three are totals outside 0 to 65536; 1048576 appears as 1.04858e+06 because the
    // log prints six significant digits. The embedded textures fail at successive stages: Base64,
    // inflating, then reading the image.
    const Case cases[] = {
        {"particles/huge.plist", "asks for 1e+09 particles"},
        {"particles/negative.plist", "asks for -3 particles"},
        {"particles/million.plist", "asks for 1.04858e+06 particles (0 to 65536)"},
        {"particles/bad-emitter.plist", "emitter type 2"},
        {"particles/embedded-not-base64.plist", "not Base64"},
        {"particles/embedded-not-inflating.plist", "does not inflate"},
        {"particles/embedded-not-image.plist", "not an image"},
        {"particles/embedded-lying.plist", "not an image"},
        {"particles/embedded-twice.plist", "its own bytes buy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each file, so that a line logged for an earlier one cannot satisfy the
        // check.
        test::LogCapture logs;
        // Refusal means null, in contrast to a missing file, which still yields an empty system.
        EXPECT_EQ(ParticleSystemQuad::create(c.name), nullptr);
        EXPECT_TRUE(logs.contains(c.logged));
    }
}

TEST_F(ParticleFileTest, TheMostParticlesASystemHoldsLoadAndRun) {
    ParticleSystemQuad* most = ParticleSystemQuad::create("particles/most.plist");
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(most->getTotalParticles(), ParticleSystem::kMaxTotalParticles);
    most->update(0.5f);
    // Half of 65536 after half a second: the limit itself is accepted, and the system emits at a
    // rate of one full total per second.
    EXPECT_EQ(most->getParticleCount(), 32768);
}

}  // namespace
}  // namespace lark
