// The built-in effects: their counts, rates, positions and blend modes, and
// the one cached built-in texture they share.
#include <gtest/gtest.h>

#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/ParticleExamples.h"
#include "lark/scene/TextureCache.h"
#include "tests/support/DirectorGLTest.h"

namespace lark {
namespace {

using ParticleExamplesTest = test::DirectorGLTest;

// One row of the table. The expected position is the window size times `position`, plus `offset`:
// fire sits 60 above the middle of the bottom edge, snow 10 above the top edge.
struct Expected {
    const char* name;
    ParticleSystemQuad* (*create)();
    int32_t total;
    float rate;
    float duration;
    Vec2 position;  // in units of the window size, plus the offset below
    Vec2 offset;
    float life, startSize;
    bool additive;
    Color4F startColor;
};

// Gives all effects one function type for the table. Each create returns a pointer to its own
// class, so its address would not fit the `create` field directly.
template <typename Effect>
ParticleSystemQuad* make() {
    return Effect::create();
}

TEST_F(ParticleExamplesTest, EachEffectHasItsValues) {
    const Size w = Director::getInstance()->getWinSize();
    // With an empty window the part of the position that scales with it would be zero, and the
    // comparison would prove little.
    ASSERT_GT(w.width, 0.0f);
    // Most rates are the total over the life, such as 200 / 4 = 50 for galaxy. The explosion
    // divides by its duration instead, 700 / 0.1 = 7000, and snow and rain have fixed rates of 10
    // and 20.
    const Expected table[] = {
        {"fire", make<ParticleFire>, 250, 250 / 3.0f, -1, Vec2(0.5f, 0), Vec2(0, 60), 3, 54, true,
         Color4F(0.76f, 0.25f, 0.12f, 1)},
        {"fireworks", make<ParticleFireworks>, 1500, 1500 / 3.5f, -1, Vec2(0.5f, 0.5f), Vec2(), 3.5f, 8,
         false, Color4F(0.5f, 0.5f, 0.5f, 1)},
        {"sun", make<ParticleSun>, 350, 350, -1, Vec2(0.5f, 0.5f), Vec2(), 1, 30, true,
         Color4F(0.76f, 0.25f, 0.12f, 1)},
        {"galaxy", make<ParticleGalaxy>, 200, 50, -1, Vec2(0.5f, 0.5f), Vec2(), 4, 37, true,
         Color4F(0.12f, 0.25f, 0.76f, 1)},
        {"flower", make<ParticleFlower>, 250, 62.5f, -1, Vec2(0.5f, 0.5f), Vec2(), 4, 30, true,
         Color4F(0.5f, 0.5f, 0.5f, 1)},
        {"meteor", make<ParticleMeteor>, 150, 75, -1, Vec2(0.5f, 0.5f), Vec2(), 2, 60, true,
         Color4F(0.2f, 0.4f, 0.7f, 1)},
        {"spiral", make<ParticleSpiral>, 500, 500 / 12.0f, -1, Vec2(0.5f, 0.5f), Vec2(), 12, 20, false,
         Color4F(0.5f, 0.5f, 0.5f, 1)},
        {"explosion", make<ParticleExplosion>, 700, 7000, 0.1f, Vec2(0.5f, 0.5f), Vec2(), 5, 15, false,
         Color4F(0.7f, 0.1f, 0.2f, 1)},
        {"smoke", make<ParticleSmoke>, 200, 50, -1, Vec2(0.5f, 0), Vec2(), 4, 60, false,
         Color4F(0.8f, 0.8f, 0.8f, 1)},
        {"snow", make<ParticleSnow>, 700, 10, -1, Vec2(0.5f, 1), Vec2(0, 10), 45, 10, false,
         Color4F(1, 1, 1, 1)},
        {"rain", make<ParticleRain>, 1000, 20, -1, Vec2(0.5f, 1), Vec2(), 4.5f, 4, false,
         Color4F(0.7f, 0.8f, 1, 1)},
    };
    Texture2D* shared = nullptr;
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        ParticleSystemQuad* s = e.create();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getTotalParticles(), e.total);
        // Rates such as 1500 / 3.5 have no exact float value, hence the tolerance.
        EXPECT_NEAR(s->getEmissionRate(), e.rate, 1e-3);
        EXPECT_FLOAT_EQ(s->getDuration(), e.duration);
        EXPECT_EQ(s->getPosition(),
                  Vec2(e.position.x * w.width + e.offset.x, e.position.y * w.height + e.offset.y));
        EXPECT_EQ(s->getSourcePosition(), Vec2::ZERO);
        EXPECT_FLOAT_EQ(s->getLife(), e.life);
        EXPECT_FLOAT_EQ(s->getStartSize(), e.startSize);
        EXPECT_FLOAT_EQ(s->getEndSize(), -1.0f);
        EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
        EXPECT_EQ(s->isBlendAdditive(), e.additive);
        EXPECT_EQ(s->getStartColor(), e.startColor);
        ASSERT_NE(s->getTexture(), nullptr);
        // The first effect sets the texture that the others are compared with by pointer; an equal
        // copy would fail.
        if (shared == nullptr) {
            shared = s->getTexture();
        }
        EXPECT_EQ(s->getTexture(), shared);
    }
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey("/__firePngData"), shared);
    EXPECT_EQ(shared->getPixelsWide(), 32);
}

TEST_F(ParticleExamplesTest, BlendOrderDecidesOpacityModifyRGB) {
    ParticleSun* sun = ParticleSun::create();
    ParticleFire* fire = ParticleFire::create();
    // Both effects end up additive on the same texture, as the table test shows. Even so, sun
    // reports false in any case, while fire follows the texture's premultiplied alpha.
    EXPECT_FALSE(sun->isOpacityModifyRGB());
    EXPECT_EQ(fire->isOpacityModifyRGB(), fire->getTexture()->hasPremultipliedAlpha());
}

TEST_F(ParticleExamplesTest, ExplosionBurstsThenOnlyLetsParticlesDie) {
    ParticleExplosion* explosion = ParticleExplosion::create();
    // 7000 particles a second for 0.05 seconds make 350.
    explosion->update(0.05f);
    EXPECT_EQ(explosion->getParticleCount(), 350);
    // Another 0.06 seconds would add 420, but the total of 700 caps the count. The elapsed 0.11
    // seconds are past the duration of 0.1, so the system is no longer active although its
    // particles still live.
    explosion->update(0.06f);
    EXPECT_EQ(explosion->getParticleCount(), 700);
    EXPECT_FALSE(explosion->isActive());
    // Snow's rate does not follow its count.
    EXPECT_FLOAT_EQ(ParticleSnow::createWithTotalParticles(50)->getEmissionRate(), 10.0f);
}

}  // namespace
}  // namespace lark
