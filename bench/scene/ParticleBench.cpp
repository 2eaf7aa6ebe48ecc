// Cost of one frame of particles: update (motion, ageing, quads) and visit
// of one system of 10k or 100k live particles in either motion model, and of
// 100 systems of 100 particles drawn through one batch node. The renderer
// draws into the headless context and each frame waits for the rasteriser
// (glFinish), so the figures hold the GL side too. That the batch node draws
// its systems in one call is pinned by the scene tests.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/HeadlessTexture.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/ParticleBatchNode.h"
#include "lark/scene/ParticleSystemQuad.h"

namespace {

using lark::Mat4;
using lark::ParticleSystem;
using lark::ParticleSystemQuad;

// A system full of long-lived particles that keep moving, turning and
// changing colour; nothing is emitted or dies while measured.
ParticleSystemQuad* fullSystem(lark::Texture2D* texture, int32_t count, bool radius) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(count);
    system->setTexture(texture);
    system->setEmitterMode(radius ? ParticleSystem::Mode::RADIUS : ParticleSystem::Mode::GRAVITY);
    system->setLife(1.0e6f);
    system->setAngleVar(180.0f);
    system->setSpeed(20.0f);
    system->setGravity(lark::Vec2(0, -5));
    system->setRadialAccel(3.0f);
    system->setTangentialAccel(2.0f);
    system->setStartRadius(30.0f);
    system->setEndRadius(5.0f);
    system->setRotatePerSecond(90.0f);
    system->setStartSize(4.0f);
    system->setEndSize(8.0f);
    system->setEndSpin(360.0f);
    system->setStartColor(lark::Color4F(1, 1, 1, 1));
    system->setEndColor(lark::Color4F(0, 0, 0, 0));
    system->setPosition(32, 32);
    system->addParticles(count);
    return system;
}

// Runs `frame` per iteration and reports the time per particle.
template <typename Frame>
void measure(benchmark::State& state, int64_t particles, Frame frame) {
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state) {
        frame();
    }
    state.counters["per_particle"] =
        benchmark::Counter(static_cast<double>(state.iterations() * particles),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ParticleSystemFrame(benchmark::State& state) {
    lark::Texture2D* texture = lark::bench::headlessTexture();
    if (texture == nullptr) {
        state.SkipWithError("no headless GL context (EGL/Mesa)");
        return;
    }
    lark::Director::getInstance();
    const auto count = static_cast<int32_t>(state.range(0));
    ParticleSystemQuad* system = fullSystem(texture, count, state.range(1) != 0);
    system->retain();
    lark::Renderer renderer;
    renderer.initGLView();
    measure(state, count, [&] {
        system->update(1.0f / 60.0f);
        system->visit(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
        glFinish();
    });
    system->release();
}

BENCHMARK(BM_ParticleSystemFrame)
    ->ArgNames({"particles", "radius"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_ParticleBatchFrame(benchmark::State& state) {
    lark::Texture2D* texture = lark::bench::headlessTexture();
    if (texture == nullptr) {
        state.SkipWithError("no headless GL context (EGL/Mesa)");
        return;
    }
    lark::Director::getInstance();
    constexpr int32_t kSystems = 100;
    constexpr int32_t kEach = 100;
    lark::ParticleBatchNode* batch = lark::ParticleBatchNode::createWithTexture(texture, kSystems * kEach);
    batch->retain();
    std::vector<ParticleSystemQuad*> systems;
    for (int32_t i = 0; i < kSystems; ++i) {
        ParticleSystemQuad* system = fullSystem(texture, kEach, false);
        batch->addChild(system, i);
        systems.push_back(system);
    }
    lark::Renderer renderer;
    renderer.initGLView();
    measure(state, kSystems * kEach, [&] {
        for (ParticleSystemQuad* system : systems) {
            system->update(1.0f / 60.0f);
        }
        batch->visit(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
        glFinish();
    });
    batch->release();
}

BENCHMARK(BM_ParticleBatchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
