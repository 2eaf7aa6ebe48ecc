// Cost of one visit over 10k and 100k sprites on one texture: drawing
// themselves (one triangles command each) or through batch nodes of 10k
// (one quad each in an atlas), with the sprites static (nothing to recompute)
// or all moving (every sprite changes its position before each visit).
// The renderer has no GL view, so it forgets the queued commands: this
// measures the scene side only, not GL.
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
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"

namespace {

using lark::Mat4;
using lark::Node;
using lark::Sprite;

constexpr int64_t kSpritesPerBatch = 10000;

// Seconds per sprite, shown as ns in the report.
benchmark::Counter perSprite(int64_t sprites) {
    return benchmark::Counter(static_cast<double>(sprites),
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpriteVisit(benchmark::State& state) {
    lark::Texture2D* texture = lark::bench::headlessTexture();
    if (texture == nullptr) {
        state.SkipWithError("no headless GL context (EGL/Mesa)");
        return;
    }
    const int64_t count = state.range(0);
    const bool batched = state.range(1) != 0;
    const bool moving = state.range(2) != 0;
    lark::Director::getInstance();

    Node* root = Node::create();
    root->retain();
    Node* parent = root;
    std::vector<Sprite*> sprites;
    sprites.reserve(static_cast<std::size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        if (batched && i % kSpritesPerBatch == 0) {
            // An atlas holds at most 16384 quads.
            parent = lark::SpriteBatchNode::createWithTexture(texture, kSpritesPerBatch);
            root->addChild(parent);
        }
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(static_cast<float>(i % 64), static_cast<float>(i / 64 % 64));
        sprite->setRotation(static_cast<float>(i % 360));
        parent->addChild(sprite);
        sprites.push_back(sprite);
    }
    lark::PoolManager::getInstance()->getCurrentPool()->clear();

    lark::Renderer renderer;
    root->visit(&renderer, Mat4::IDENTITY, 0);
    renderer.render();
    float offset = 0.0f;
    for (auto _ : state) {
        if (moving) {
            offset += 1.0f;
            for (Sprite* sprite : sprites) {
                sprite->setPosition(offset, 1.0f);
            }
        }
        root->visit(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
    }
    state.counters["per_sprite"] = perSprite(state.iterations() * count);
    root->release();
}

// Arguments: sprite count, batched, moving.
BENCHMARK(BM_SpriteVisit)
    ->ArgNames({"sprites", "batched", "moving"})
    ->Args({10000, 0, 0})
    ->Args({10000, 0, 1})
    ->Args({10000, 1, 0})
    ->Args({10000, 1, 1})
    ->Args({100000, 0, 0})
    ->Args({100000, 0, 1})
    ->Args({100000, 1, 0})
    ->Args({100000, 1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
