// Editor timelines and skeletons beside the engine's own ways of doing the
// same, in one run each on the headless GL context (960 x 640):
//
// - Timelines: 1,000 sprites, each animated by four timelines (position,
//   scale, rotation, colour; linear key frames every 10 frames) of one
//   action timeline, stepped 600 frames; beside 1,000 sprites running the
//   same motion as interval actions (a spawn of four sequences of 60 moves,
//   scales, rotations and tints of 10 frames each). Each set has its own
//   action manager; the two are stepped in turn every frame, and the
//   counters are the median microseconds of one update of each and their
//   ratio (timelines over actions). The last frame's positions are checked
//   to agree.
// - Skeletons: 20 skeletons of 50 bones (chains of five) with one sprite
//   skin each, drawn through the director's frame beside the same 1,000
//   sprites as plain children at the same places; the sets take turns, and
//   the first turn checks that both draw the same pixels. Counters: median
//   milliseconds per frame of each, their ratio, and the draw calls the
//   racks add per skeleton when debug drawing is on (the one command of the
//   skeleton's own cross and its bones' racks, and the break it makes in
//   the sprites' batch: about 2).
//
// Measured without the client's allocator settings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/FramesInTurns.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/RotateActions.h"
#include "lark/actions/ScaleActions.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/Spawn.h"
#include "lark/actions/TintActions.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "lark/scene/Sprite.h"
#include "lark/studio/ComExtensionData.h"
#include "lark/studio/timeline/ActionTimeline.h"
#include "lark/studio/timeline/InterpolatedFrames.h"
#include "lark/studio/timeline/SkeletonNode.h"

namespace {

using namespace lark;
using namespace larkstudio::timeline;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kSprites = 1000;
constexpr int kFrames = 600;
constexpr int kKeyEvery = 10;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSkeletons = 20;
constexpr int kBonesPerSkeleton = 50;
constexpr int kChain = 5;

// The value of sprite i at key k, for each animated property.
Vec2 keyPosition(int i, int k) {
    return Vec2(static_cast<float>((i * 7 + k * 13) % kWidth),
                static_cast<float>((i * 11 + k * 17) % kHeight));
}
float keyScale(int i, int k) {
    return 0.5f + static_cast<float>((i + k) % 5) * 0.25f;
}
float keyRotation(int i, int k) {
    return static_cast<float>((i * 3 + k * 29) % 360);
}
Color3B keyColour(int i, int k) {
    return Color3B(static_cast<uint8_t>((i + k * 40) % 256), static_cast<uint8_t>((i * 2 + k * 70) % 256),
                   static_cast<uint8_t>((i * 3 + k * 90) % 256));
}

void endDirector() {
    Director* director = Director::getInstance();
    director->end();
    director->mainLoop();
}

Texture2D* newWhiteTexture() {
    const std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888, 4, 4,
                          Size(4, 4));
    return texture;
}

template <typename FrameKind, typename Fill>
Timeline* keyedTimeline(int tag, Fill fill) {
    Timeline* timeline = Timeline::create();
    timeline->setActionTag(tag);
    for (int k = 0; k * kKeyEvery <= kFrames; ++k) {
        FrameKind* frame = FrameKind::create();
        frame->setFrameIndex(static_cast<uint32_t>(k * kKeyEvery));
        fill(frame, k);
        timeline->addFrame(frame);
    }
    return timeline;
}

// One action timeline on a root of 1,000 tagged sprites.
Node* timelineSet(Texture2D* texture, ActionManager* manager) {
    Node* root = Node::create();
    ActionTimeline* timelines = ActionTimeline::create();
    timelines->setDuration(kFrames);
    for (int i = 0; i < kSprites; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        auto* data = larkstudio::ComExtensionData::create();
        data->setActionTag(i + 1);
        sprite->addComponent(data);
        root->addChild(sprite);
        timelines->addTimeline(keyedTimeline<PositionFrame>(
            i + 1, [i](PositionFrame* f, int k) { f->setPosition(keyPosition(i, k)); }));
        timelines->addTimeline(
            keyedTimeline<ScaleFrame>(i + 1, [i](ScaleFrame* f, int k) { f->setScale(keyScale(i, k)); }));
        timelines->addTimeline(keyedTimeline<RotationFrame>(
            i + 1, [i](RotationFrame* f, int k) { f->setRotation(keyRotation(i, k)); }));
        timelines->addTimeline(
            keyedTimeline<ColorFrame>(i + 1, [i](ColorFrame* f, int k) { f->setColor(keyColour(i, k)); }));
    }
    manager->addAction(timelines, root, false);
    timelines->gotoFrameAndPlay(0, kFrames, false);
    return root;
}

// The same motion as interval actions.
Node* actionSet(Texture2D* texture, ActionManager* manager) {
    Node* root = Node::create();
    const float segment = kKeyEvery * kStep;
    for (int i = 0; i < kSprites; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(keyPosition(i, 0));
        sprite->setScale(keyScale(i, 0));
        sprite->setRotation(keyRotation(i, 0));
        sprite->setColor(keyColour(i, 0));
        root->addChild(sprite);
        Vector<FiniteTimeAction*> moves, scales, turns, tints;
        for (int k = 1; k * kKeyEvery <= kFrames; ++k) {
            moves.pushBack(MoveTo::create(segment, keyPosition(i, k)));
            scales.pushBack(ScaleTo::create(segment, keyScale(i, k)));
            turns.pushBack(RotateTo::create(segment, keyRotation(i, k)));
            tints.pushBack(TintTo::create(segment, keyColour(i, k)));
        }
        manager->addAction(Spawn::create(Sequence::create(moves), Sequence::create(scales),
                                         Sequence::create(turns), Sequence::create(tints)),
                           sprite, false);
    }
    return root;
}

double microsecondsOf(ActionManager* manager) {
    const auto start = std::chrono::steady_clock::now();
    manager->update(kStep);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_TimelinesBesideIntervalActions(benchmark::State& state) {
    Scene* scene = nullptr;
    std::unique_ptr<HeadlessGLContext> context = bench::startPbufferDirector(state, kWidth, kHeight, &scene);
    if (!context) {
        return;
    }
    Texture2D* texture = newWhiteTexture();
    std::vector<double> timelineTimes;
    std::vector<double> actionTimes;
    for (auto _ : state) {
        auto* timelineManager = new ActionManager();
        auto* actionManager = new ActionManager();
        Node* timelines = timelineSet(texture, timelineManager);
        Node* actions = actionSet(texture, actionManager);
        timelines->retain();
        actions->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();
        double total = 0.0;
        for (int frame = 0; frame < kFrames; ++frame) {
            const double timelineTime = microsecondsOf(timelineManager);
            timelineTimes.push_back(timelineTime);
            actionTimes.push_back(microsecondsOf(actionManager));
            total += timelineTime;
        }
        state.SetIterationTime(total / 1e6);
        // Both sets end where the last key frame puts them (the actions a
        // few frames later: 600 float steps of 1/60 s fall just short of
        // their 10 s).
        for (int frame = 0; frame < 5; ++frame) {
            timelineManager->update(kStep);
            actionManager->update(kStep);
        }
        const Vec2 a = timelines->getChildren().at(kSprites - 1)->getPosition();
        const Vec2 b = actions->getChildren().at(kSprites - 1)->getPosition();
        if (std::fabs(a.x - b.x) > 0.5f || std::fabs(a.y - b.y) > 0.5f) {
            state.SkipWithError("the timelines and the actions ended in different places");
        }
        timelineManager->release();
        actionManager->release();
        timelines->release();
        actions->release();
    }
    const double timelineMedian = bench::medianOf(timelineTimes);
    const double actionMedian = bench::medianOf(actionTimes);
    state.counters["timelines_us"] = timelineMedian;
    state.counters["actions_us"] = actionMedian;
    state.counters["timelines_over_actions"] = actionMedian > 0.0 ? timelineMedian / actionMedian : 0.0;
    texture->release();
    endDirector();
}

BENCHMARK(BM_TimelinesBesideIntervalActions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Where skeleton s's bone b sits: chains of five bones, each 6 points on
// from the one before, the chains side by side.
Vec2 chainOrigin(int s, int chain) {
    return Vec2(20.0f + static_cast<float>(s % 5) * 190.0f + static_cast<float>(chain) * 18.0f,
                40.0f + static_cast<float>(s / 5) * 150.0f);
}

Node* skeletonSet(Texture2D* texture, std::vector<SkeletonNode*>* skeletons) {
    Node* set = Node::create();
    for (int s = 0; s < kSkeletons; ++s) {
        SkeletonNode* skeleton = SkeletonNode::create();
        for (int chain = 0; chain < kBonesPerSkeleton / kChain; ++chain) {
            BoneNode* parent = skeleton;
            for (int link = 0; link < kChain; ++link) {
                BoneNode* bone = BoneNode::create(6);
                bone->setName("bone" + std::to_string(chain * kChain + link));
                bone->setPosition(link == 0 ? chainOrigin(s, chain) : Vec2(0.0f, 20.0f));
                bone->addSkin(Sprite::createWithTexture(texture), true);
                parent->addChild(bone);
                parent = bone;
            }
        }
        set->addChild(skeleton);
        skeletons->push_back(skeleton);
    }
    return set;
}

Node* plainSpriteSet(Texture2D* texture) {
    Node* set = Node::create();
    for (int s = 0; s < kSkeletons; ++s) {
        for (int chain = 0; chain < kBonesPerSkeleton / kChain; ++chain) {
            for (int link = 0; link < kChain; ++link) {
                Sprite* sprite = Sprite::createWithTexture(texture);
                sprite->setPosition(chainOrigin(s, chain) + Vec2(0.0f, 20.0f * static_cast<float>(link)));
                set->addChild(sprite);
            }
        }
    }
    return set;
}

void BM_SkeletonsBesidePlainSprites(benchmark::State& state) {
    Scene* scene = nullptr;
    std::unique_ptr<HeadlessGLContext> context = bench::startPbufferDirector(state, kWidth, kHeight, &scene);
    if (!context) {
        return;
    }
    Director* director = Director::getInstance();
    Texture2D* texture = newWhiteTexture();
    std::vector<SkeletonNode*> skeletons;
    Node* bones = skeletonSet(texture, &skeletons);
    Node* plain = plainSpriteSet(texture);
    scene->addChild(bones);
    scene->addChild(plain);
    PoolManager::getInstance()->getCurrentPool()->clear();

    const bench::TurnTimes times =
        bench::drawInTurns(state, director, bones, plain, kWidth, kHeight,
                           "the skeletons and the plain sprites drew different pixels");

    // Draw calls with the racks on and off, counted by the renderer.
    bones->setVisible(true);
    plain->setVisible(false);
    director->mainLoop();
    const auto callsWithout = static_cast<double>(director->getRenderer()->getDrawnBatches());
    for (SkeletonNode* skeleton : skeletons) {
        skeleton->setDebugDrawEnabled(true);
    }
    director->mainLoop();
    const auto callsWith = static_cast<double>(director->getRenderer()->getDrawnBatches());

    const double skeletonMedian = bench::medianOf(times.measured);
    const double plainMedian = bench::medianOf(times.reference);
    state.counters["skeletons_ms"] = skeletonMedian;
    state.counters["plain_ms"] = plainMedian;
    state.counters["skeletons_over_plain"] = plainMedian > 0.0 ? skeletonMedian / plainMedian : 0.0;
    state.counters["rack_calls_per_skeleton"] = (callsWith - callsWithout) / kSkeletons;
    texture->release();
    endDirector();
}

BENCHMARK(BM_SkeletonsBesidePlainSprites)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
