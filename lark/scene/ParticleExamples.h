// The eleven built-in particle effects: ParticleSystemQuads whose only own
// behaviour is a default particle count and fixed emitter parameters, drawn
// with the shared built-in texture (a soft white spot, cached under
// "/__firePngData"). Positions depend on the window size when initialised.
#pragma once

#include <cstdint>

#include "lark/scene/ParticleSystemQuad.h"

namespace lark {

// create() and createWithTotalParticles() of every effect; init() uses the
// effect's default count.
template <typename Effect, int32_t DefaultCount>
class BuiltInParticleEffect : public ParticleSystemQuad {
public:
    static constexpr int32_t kDefaultCount = DefaultCount;

    static Effect* create() { return createAutoreleased<Effect>(); }
    static Effect* createWithTotalParticles(int32_t count) {
        return createAutoreleased<Effect>(&Effect::initWithTotalParticles, count);
    }

    bool init() override { return this->initWithTotalParticles(DefaultCount); }
};

#define LARK_BUILT_IN_PARTICLE_EFFECT(Name, DefaultCount)           \
    class Name : public BuiltInParticleEffect<Name, DefaultCount> { \
    public:                                                         \
        bool initWithTotalParticles(int32_t count) override;        \
    }

LARK_BUILT_IN_PARTICLE_EFFECT(ParticleFire, 250);
LARK_BUILT_IN_PARTICLE_EFFECT(ParticleFireworks, 1500);
LARK_BUILT_IN_PARTICLE_EFFECT(ParticleSun, 350);
LARK_BUILT_IN_PARTICLE_EFFECT(ParticleGalaxy, 200);
LARK_BUILT_IN_PARTICLE_EFFECT(ParticleFlower, 250);
LARK_BUILT_IN_PARTICLE_EFFECT(ParticleMeteor, 150);
LARK_BUILT_IN_PARTICLE_EFFECT(ParticleSpiral, 500);
LARK_BUILT_IN_PARTICLE_EFFECT(ParticleExplosion, 700);
LARK_BUILT_IN_PARTICLE_EFFECT(ParticleSmoke, 200);
LARK_BUILT_IN_PARTICLE_EFFECT(ParticleSnow, 700);
LARK_BUILT_IN_PARTICLE_EFFECT(ParticleRain, 1000);

#undef LARK_BUILT_IN_PARTICLE_EFFECT

// The shared built-in texture, decoded and cached on first use; null when
// it cannot be made (the effects then draw without texture).
Texture2D* builtInParticleTexture();

}  // namespace lark
