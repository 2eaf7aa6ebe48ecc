/*
 * Turns each effect's fixed numbers into setter calls on its emitter. An effect's
 * initWithTotalParticles runs the quad base first, then reads the window size and hands one
 * Settings record and a Blend choice to apply. That order matters, because ParticleSystem's own
 * init resets the emitter mode and the blend function, which apply then sets. apply also fetches
 * the spot texture, decoded into the director's texture cache by the first effect that needs it
 * and shared by later ones. When the base init fails, the effect returns false before any setting
 * is changed.
 */
#include "lark/scene/ParticleExamples.h"

#include <new>

#include "lark/platform/Image.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"

namespace lark {

// Declared outside the unnamed namespace, which would give the names internal linkage and keep
// them from reaching their definitions. The array has no bound here, so sizeof cannot be used on
// it and the length needs its own constant.
extern const unsigned char kParticleSpotPng[];
extern const std::size_t kParticleSpotPngSize;

namespace {

// Only a label in the cache: no file is read under this name, as the pixels come from
// kParticleSpotPng.
constexpr const char* kBuiltInTextureKey = "/__firePngData";

// The emitter values every effect sets; the rest keep their defaults.
struct Settings {
    // The effects fill this record by position, so the field order is part of the contract.
    // Swapping two float fields would still compile and would quietly give every effect the wrong
    // values.
    float duration;
    Vec2 gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    float tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    Vec2 position;
    Vec2 posVar;
    float life, lifeVar;
    float startSize, startSizeVar;
    float emissionRate;
    Color4F startColor, startColorVar, endColor, endColorVar;
};

// ParticleSun alone uses the first; fire, galaxy, flower and meteor use the second; the other six
// blend normally.
enum class Blend { AdditiveBeforeTexture, AdditiveAfterTexture, Normal };

void apply(ParticleSystem* system, const Settings& s, Blend blend) {
    system->setDuration(s.duration);
    system->setEmitterMode(ParticleSystem::Mode::GRAVITY);
    system->setGravity(s.gravity);
    system->setSpeed(s.speed);
    system->setSpeedVar(s.speedVar);
    system->setRadialAccel(s.radialAccel);
    system->setRadialAccelVar(s.radialAccelVar);
    system->setTangentialAccel(s.tangentialAccel);
    system->setTangentialAccelVar(s.tangentialAccelVar);
    system->setAngle(s.angle);
    system->setAngleVar(s.angleVar);
    // Moves the node itself; the emitter's separate source position is not touched.
    system->setPosition(s.position.x, s.position.y);
    system->setPosVar(s.posVar);
    system->setLife(s.life);
    system->setLifeVar(s.lifeVar);
    system->setStartSize(s.startSize);
    system->setStartSizeVar(s.startSizeVar);
    // The same for all effects, so Settings has no field for it.
    system->setEndSize(-1.0f);
    system->setEmissionRate(s.emissionRate);
    system->setStartColor(s.startColor);
    system->setStartColorVar(s.startColorVar);
    system->setEndColor(s.endColor);
    system->setEndColorVar(s.endColorVar);
    // The order decides opacityModifyRGB: a blend function already additive
    // when the texture arrives is left alone by the texture's rule.
    if (blend == Blend::AdditiveBeforeTexture) {
        system->setBlendAdditive(true);
    }
    // Without a texture only setTexture is skipped; the blend choice around it still takes effect.
    if (Texture2D* texture = builtInParticleTexture()) {
        system->setTexture(texture);
    }
    if (blend != Blend::AdditiveBeforeTexture) {
        // This changes the blend function only, so an opacityModifyRGB that setTexture turned on
        // for a premultiplied texture stays on under additive blending. For Normal the argument is
        // false, and the function is picked to suit the texture's alpha.
        system->setBlendAdditive(blend == Blend::AdditiveAfterTexture);
    }
}

Size winSize() {
    return Director::getInstance()->getWinSize();
}

}  // namespace

// The caller gets no reference of its own. An effect takes one when ParticleSystem::setTexture
// retains the texture.
Texture2D* builtInParticleTexture() {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (cache == nullptr) {
        return nullptr;
    }
    // The cache is asked first, so the PNG is decoded again only if the entry is no longer there.
    if (Texture2D* texture = cache->getTextureForKey(kBuiltInTextureKey)) {
        return texture;
    }
    auto* image = new (std::nothrow) Image();
    if (image == nullptr) {
        return nullptr;
    }
    Texture2D* texture = nullptr;
    // If decoding fails, nothing is added to the cache and the result stays null, so the next
    // effect to be initialised tries again.
    if (image->initWithImageData(kParticleSpotPng, static_cast<ssize_t>(kParticleSpotPngSize))) {
        texture = cache->addImage(image, kBuiltInTextureKey);
    }
    // Gives up the reference held since new, whether or not the decoding worked.
    image->release();
    return texture;
}

bool ParticleFire::initWithTotalParticles(int32_t count) {
    if (!ParticleSystemQuad::initWithTotalParticles(count)) return false;
    const Size w = winSize();
    // The emission rate is count divided by the average life, so that births balance deaths near
    // full capacity: the default 250 gives 250 / 3 = 83.3, and 83.3 times a life of 3 is 250
    // again. Change the life and the divisor together. Most effects below follow the same rule.
    apply(this,
          {-1,
           Vec2(0, 0),
           60,
           20,
           0,
           0,
           0,
           0,
           90,
           10,
           Vec2(w.width / 2, 60),
           Vec2(40, 20),
           3,
           0.25f,
           54,
           10,
           count / 3.0f,
           Color4F(0.76f, 0.25f, 0.12f, 1),
           Color4F(0, 0, 0, 0),
           Color4F(0, 0, 0, 1),
           Color4F(0, 0, 0, 0)},
          Blend::AdditiveAfterTexture);
    return true;
}

bool ParticleFireworks::initWithTotalParticles(int32_t count) {
    if (!ParticleSystemQuad::initWithTotalParticles(count)) return false;
    const Size w = winSize();
    // Gravity works against the launch: a particle sent straight up at 180 under -90 stops rising
    // after 180 / 90 = 2 of its 3.5 life, then falls. The default 1500 gives a rate of about 429.
    apply(this,
          {-1,
           Vec2(0, -90),
           180,
           50,
           0,
           0,
           0,
           0,
           90,
           20,
           Vec2(w.width / 2, w.height / 2),
           Vec2(0, 0),
           3.5f,
           1,
           8,
           2,
           count / 3.5f,
           Color4F(0.5f, 0.5f, 0.5f, 1),
           Color4F(0.5f, 0.5f, 0.5f, 0.1f),
           Color4F(0.1f, 0.1f, 0.1f, 0.2f),
           Color4F(0.1f, 0.1f, 0.1f, 0.2f)},
          Blend::Normal);
    return true;
}

bool ParticleSun::initWithTotalParticles(int32_t count) {
    if (!ParticleSystemQuad::initWithTotalParticles(count)) return false;
    const Size w = winSize();
    // With a life of 1 the rate is the count itself. The cast is required, since brace
    // initialisation rejects an implicit int to float conversion of a variable. Setting the blend
    // before the texture leaves opacityModifyRGB false.
    apply(this,
          {-1,
           Vec2(0, 0),
           20,
           5,
           0,
           0,
           0,
           0,
           90,
           360,
           Vec2(w.width / 2, w.height / 2),
           Vec2(0, 0),
           1,
           0.5f,
           30,
           10,
           static_cast<float>(count),
           Color4F(0.76f, 0.25f, 0.12f, 1),
           Color4F(0, 0, 0, 0),
           Color4F(0, 0, 0, 1),
           Color4F(0, 0, 0, 0)},
          Blend::AdditiveBeforeTexture);
    return true;
}

bool ParticleGalaxy::initWithTotalParticles(int32_t count) {
    if (!ParticleSystemQuad::initWithTotalParticles(count)) return false;
    const Size w = winSize();
    // The negative radial acceleration pulls particles back to the centre while an equally strong
    // tangential one turns them, which makes the swirl. Multiplying by 0.25 is dividing by the
    // life of 4: 200 gives 50.
    apply(this,
          {-1,
           Vec2(0, 0),
           60,
           10,
           -80,
           0,
           80,
           0,
           90,
           360,
           Vec2(w.width / 2, w.height / 2),
           Vec2(0, 0),
           4,
           1,
           37,
           10,
           count * 0.25f,
           Color4F(0.12f, 0.25f, 0.76f, 1),
           Color4F(0, 0, 0, 0),
           Color4F(0, 0, 0, 1),
           Color4F(0, 0, 0, 0)},
          Blend::AdditiveAfterTexture);
    return true;
}

bool ParticleFlower::initWithTotalParticles(int32_t count) {
    if (!ParticleSystemQuad::initWithTotalParticles(count)) return false;
    const Size w = winSize();
    // Built like the galaxy, but the sideways push is only a quarter of the inward pull (15
    // against 60), so the paths curl less.
    apply(this,
          {-1,
           Vec2(0, 0),
           80,
           10,
           -60,
           0,
           15,
           0,
           90,
           360,
           Vec2(w.width / 2, w.height / 2),
           Vec2(0, 0),
           4,
           1,
           30,
           10,
           count * 0.25f,
           Color4F(0.5f, 0.5f, 0.5f, 1),
           Color4F(0.5f, 0.5f, 0.5f, 0.5f),
           Color4F(0, 0, 0, 1),
           Color4F(0, 0, 0, 0)},
          Blend::AdditiveAfterTexture);
    return true;
}

bool ParticleMeteor::initWithTotalParticles(int32_t count) {
    if (!ParticleSystemQuad::initWithTotalParticles(count)) return false;
    const Size w = winSize();
    // Gravity is far stronger than the starting speed of 15, so particles leaving in all
    // directions are soon swept up and to the left as one tail. The default 150 gives a rate of 75
    // for a life of 2.
    apply(this,
          {-1,
           Vec2(-200, 200),
           15,
           5,
           0,
           0,
           0,
           0,
           90,
           360,
           Vec2(w.width / 2, w.height / 2),
           Vec2(0, 0),
           2,
           1,
           60,
           10,
           count * 0.5f,
           Color4F(0.2f, 0.4f, 0.7f, 1),
           Color4F(0, 0, 0.2f, 0.1f),
           Color4F(0, 0, 0, 1),
           Color4F(0, 0, 0, 0)},
          Blend::AdditiveAfterTexture);
    return true;
}

bool ParticleSpiral::initWithTotalParticles(int32_t count) {
    if (!ParticleSystemQuad::initWithTotalParticles(count)) return false;
    const Size w = winSize();
    // Every variation except the start colour's is zero, so all particles follow one path and
    // their staggered births draw the spiral. Any variation in speed, angle or life would blur the
    // line.
    apply(this,
          {-1,
           Vec2(0, 0),
           150,
           0,
           -380,
           0,
           45,
           0,
           90,
           0,
           Vec2(w.width / 2, w.height / 2),
           Vec2(0, 0),
           12,
           0,
           20,
           0,
           count / 12.0f,
           Color4F(0.5f, 0.5f, 0.5f, 1),
           Color4F(0.5f, 0.5f, 0.5f, 0),
           Color4F(0.5f, 0.5f, 0.5f, 1),
           Color4F(0.5f, 0.5f, 0.5f, 0)},
          Blend::Normal);
    return true;
}

bool ParticleExplosion::initWithTotalParticles(int32_t count) {
    if (!ParticleSystemQuad::initWithTotalParticles(count)) return false;
    const Size w = winSize();
    // Used both as the duration and in the rate, so the burst always adds up to count: 700 / 0.1 =
    // 7000, and 7000 times 0.1 is 700.
    const float duration = 0.1f;
    apply(this,
          {duration,
           Vec2(0, 0),
           70,
           40,
           0,
           0,
           0,
           0,
           90,
           360,
           Vec2(w.width / 2, w.height / 2),
           Vec2(0, 0),
           5,
           2,
           15,
           10,
           count / duration,
           Color4F(0.7f, 0.1f, 0.2f, 1),
           Color4F(0.5f, 0.5f, 0.5f, 0),
           Color4F(0.5f, 0.5f, 0.5f, 0),
           Color4F(0.5f, 0.5f, 0.5f, 0)},
          Blend::Normal);
    return true;
}

bool ParticleSmoke::initWithTotalParticles(int32_t count) {
    if (!ParticleSystemQuad::initWithTotalParticles(count)) return false;
    const Size w = winSize();
    // Rises from the bottom edge in a narrow column, with an angle variation of only 5. The
    // default 200 gives a rate of 50 for a life of 4.
    apply(this,
          {-1,
           Vec2(0, 0),
           25,
           10,
           0,
           0,
           0,
           0,
           90,
           5,
           Vec2(w.width / 2, 0),
           Vec2(20, 0),
           4,
           1,
           60,
           10,
           count * 0.25f,
           Color4F(0.8f, 0.8f, 0.8f, 1),
           Color4F(0.02f, 0.02f, 0.02f, 0),
           Color4F(0, 0, 0, 1),
           Color4F(0, 0, 0, 0)},
          Blend::Normal);
    return true;
}

bool ParticleSnow::initWithTotalParticles(int32_t count) {
    if (!ParticleSystemQuad::initWithTotalParticles(count)) return false;
    const Size w = winSize();
    // The rate is fixed, so count is only a capacity: 10 times the average life of 45 is about 450
    // flakes, within the default 700. The source lies 10 above the window so that flakes do not
    // appear in view, and its centre and horizontal variation both follow the window width.
    apply(this,
          {-1,
           Vec2(0, -1),
           5,
           1,
           0,
           1,
           0,
           1,
           -90,
           5,
           Vec2(w.width / 2, w.height + 10),
           Vec2(w.width / 2, 0),
           45,
           15,
           10,
           5,
           10,
           Color4F(1, 1, 1, 1),
           Color4F(0, 0, 0, 0),
           Color4F(1, 1, 1, 0),
           Color4F(0, 0, 0, 0)},
          Blend::Normal);
    return true;
}

bool ParticleRain::initWithTotalParticles(int32_t count) {
    if (!ParticleSystemQuad::initWithTotalParticles(count)) return false;
    const Size w = winSize();
    // Also a fixed rate: 20 times a life of 4.5 keeps about 90 drops, far below the default 1000.
    // The sideways gravity of 10 slants the fall.
    apply(this,
          {-1,
           Vec2(10, -10),
           130,
           30,
           0,
           1,
           0,
           1,
           -90,
           5,
           Vec2(w.width / 2, w.height),
           Vec2(w.width / 2, 0),
           4.5f,
           0,
           4,
           2,
           20,
           Color4F(0.7f, 0.8f, 1, 1),
           Color4F(0, 0, 0, 0),
           Color4F(0.7f, 0.8f, 1, 0.5f),
           Color4F(0, 0, 0, 0)},
          Blend::Normal);
    return true;
}

}  // namespace lark
