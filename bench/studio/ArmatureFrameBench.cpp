// Armatures playing beside the bunnymark's moving sprites, headless (960 x
// 640) through the director's frame: 100 armatures of 20 bones (chains of
// five, one sprite skin each: 2,000 skins) playing a looping movement that
// blends in over 10 frames, updated and drawn every frame; beside 2,000
// sprites each moved by an action. The two scenes run in turns of 120
// frames. Printed: the median milliseconds per frame of each and their
// ratio (target: within 2x), the nanoseconds per bone of the armatures'
// update alone, and the heap blocks one armature frame asks for after
// warm-up (target: 0).
//
//   lark_armature_frame_bench [turns]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/support/FrameTiming.h"
#include "bench/support/PbufferView.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/RepeatForever.h"
#include "lark/actions/Sequence.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureRecords.h"

// Heap blocks asked for so far (ArmatureBenchAllocations.cpp).
long long armatureBenchAllocations();

namespace {

using namespace lark;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kArmatures = 100;
constexpr int kBones = 20;
constexpr int kChain = 5;
// Equals kArmatures * kBones (100 x 20), so both scenes show the same number of parts. Change the
// three together, or the printed ratio compares unequal loads.
constexpr int kSprites = 2000;
constexpr int kTurnFrames = 120;

// Builds the armature and its animation in code and registers both under the name that
// armatureScene passes to Armature::create, so it has to run before that scene is built. Objects
// made with new are released here once they have been handed over; those from create() are not.
void registerBenchArmature() {
    auto* armature = new larkstudio::ArmatureData();
    armature->name = "bench_walker";
    armature->dataVersion = 1.0f;
    larkstudio::AnimationData* animation = larkstudio::AnimationData::create();
    animation->name = "bench_walker";
    larkstudio::MovementData* movement = larkstudio::MovementData::create();
    movement->name = "walk";
    movement->duration = 30;
    movement->durationTo = 10;
    movement->loop = true;
    for (int i = 0; i < kBones; ++i) {
        auto* bone = new larkstudio::BoneData();
        bone->name = "bone" + std::to_string(i);
        // Every fifth bone starts a chain: bones 0, 5, 10 and 15 have no parent and stand at x =
        // 0, 18, 36 and 54. The others hang 12 above the bone before them, so bone 7 has parent
        // bone6 and offset (0, 12). Parents are therefore added before their children.
        bone->parentName = i % kChain == 0 ? "" : "bone" + std::to_string(i - 1);
        bone->x = i % kChain == 0 ? static_cast<float>(i / kChain) * 18.0f : 0.0f;
        bone->y = i % kChain == 0 ? 0.0f : 12.0f;
        auto* display = new larkstudio::SpriteDisplayData();
        display->displayName = "bench_part.png";
        bone->addDisplayData(display);
        display->release();
        armature->addBoneData(bone);
        auto* track = new larkstudio::MovementBoneData();
        // The track carries the bone's own name, which is what ties the two together.
        track->name = bone->name;
        // The skew goes from 0 at frame 0 to 0.3 at frame 15 and back to 0 at frame 29, the last
        // frame of the 30, so the loop closes without a jump.
        for (int key : {0, 15, 29}) {
            auto* frame = new larkstudio::FrameData();
            frame->frameIndex = key;
            frame->skewX = key == 15 ? 0.3f : 0.0f;
            frame->skewY = -frame->skewX;
            frame->tweenEasing = key == 0 ? 2 : 0;
            track->addFrameData(frame);
            frame->release();
        }
        movement->addMovementBoneData(track);
        track->release();
        bone->release();
    }
    animation->addMovement(movement);
    larkstudio::ArmatureDataManager::getInstance()->addArmatureData("bench_walker", armature);
    larkstudio::ArmatureDataManager::getInstance()->addAnimationData("bench_walker", animation);
    armature->release();
}

// Makes an opaque white 4 x 4 texture; the size of the pixel list is width x height x 4 bytes. The
// caller owns the reference and main releases it at the end.
Texture2D* newBenchTexture() {
    const std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888, 4, 4,
                          Size(4, 4));
    return texture;
}

// The pointers put into the list hold no reference of their own. They stay good while the scene
// keeps its children, which is why main retains the scene.
Scene* armatureScene(std::vector<larkstudio::Armature*>* armatures) {
    Scene* scene = Scene::create();
    for (int i = 0; i < kArmatures; ++i) {
        larkstudio::Armature* armature = larkstudio::Armature::create("bench_walker");
        // Ten columns by ten rows: armature 37 stands in column 7, row 3, at (684, 210). The last
        // one is at (868, 570), so all the origins lie inside the surface.
        armature->setPosition(40.0f + static_cast<float>(i % 10) * 92.0f,
                              30.0f + static_cast<float>(i / 10) * 60.0f);
        armature->getAnimation()->play("walk");
        scene->addChild(armature);
        armatures->push_back(armature);
    }
    return scene;
}

Scene* spriteScene(Texture2D* texture) {
    Scene* scene = Scene::create();
    for (int i = 0; i < kSprites; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        // Spreads the sprites without random numbers, so each run of the program draws the same
        // picture: sprite 100 lands at (820, 180).
        sprite->setPosition(static_cast<float>((i * 37) % kWidth), static_cast<float>((i * 53) % kHeight));
        // Gives steps of -30 to 30 across and -20 to 20 up. A few sprites, such as number 17, get
        // (0, 0): their action runs but they stay in place.
        const float dx = static_cast<float>(i % 7) * 10.0f - 30.0f;
        const float dy = static_cast<float>(i % 5) * 10.0f - 20.0f;
        // One second out and one second back, so sprites return to their start instead of drifting
        // off the surface over a long run. The nullptr ends the argument list.
        sprite->runAction(RepeatForever::create(Sequence::create(
            MoveBy::create(1.0f, Vec2(dx, dy)), MoveBy::create(1.0f, Vec2(-dx, -dy)), nullptr)));
        scene->addChild(sprite);
    }
    return scene;
}

// Ten frames run untimed after the switch, so the cost of changing scenes stays out of the
// samples. The scene must be retained by the caller, since it is replaced and shown again in later
// turns.
std::vector<double> runTurn(Director* director, Scene* scene) {
    director->replaceScene(scene);
    for (int i = 0; i < 10; ++i) director->mainLoop();
    std::vector<double> times;
    for (int i = 0; i < kTurnFrames; ++i) times.push_back(bench::frameMilliseconds(director));
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to 1. The default of 3 turns gives 360
    // samples per scene.
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string reason;
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(kWidth, kHeight, &reason);
    // A machine without a usable headless context ends with status 0, so the benchmark counts as
    // skipped and not as failed.
    if (!context || !context->makeCurrent()) {
        std::fprintf(stderr, "armature frames: no headless GL context: %s\n", reason.c_str());
        return 0;
    }
    Director* director = bench::startDirectorOnPbuffer(context.get());
    Texture2D* texture = newBenchTexture();
    // The name matches the displayName set in registerBenchArmature, and the frame is in the cache
    // before any armature is created.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4)),
                                                    "bench_part.png");
    registerBenchArmature();
    std::vector<larkstudio::Armature*> armatures;
    Scene* armatureStage = armatureScene(&armatures);
    Scene* sprites = spriteScene(texture);
    // The scenes take turns on the director, so main holds its own reference to each; without it,
    // a scene could be freed when the other replaces it.
    armatureStage->retain();
    sprites->retain();
    director->runWithScene(armatureStage);
    director->mainLoop();

    std::vector<double> armatureTimes;
    std::vector<double> spriteTimes;
    for (int turn = 0; turn < turns; ++turn) {
        const std::vector<double> a = runTurn(director, armatureStage);
        armatureTimes.insert(armatureTimes.end(), a.begin(), a.end());
        const std::vector<double> s = runTurn(director, sprites);
        spriteTimes.insert(spriteTimes.end(), s.begin(), s.end());
    }

    // The update alone, and the heap blocks of one whole frame, warm.
    director->replaceScene(armatureStage);
    // Lets the switch back to the armatures settle, so its allocations do not land in the counted
    // frame.
    for (int i = 0; i < 30; ++i) director->mainLoop();
    const auto start = std::chrono::steady_clock::now();
    constexpr int kUpdates = 200;
    for (int i = 0; i < kUpdates; ++i) {
        // Calls update directly, with no director frame and no drawing, so the time is that of the
        // update alone.
        for (larkstudio::Armature* armature : armatures) armature->update(1.0f / 60.0f);
    }
    const double updateNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    // The counter covers the whole process, so the difference holds each C++ allocation made
    // during this one mainLoop, drawing included. Blocks taken straight from malloc do not show in
    // it.
    const long long before = armatureBenchAllocations();
    director->mainLoop();
    const long long perFrame = armatureBenchAllocations() - before;

    const double armatureMedian = bench::medianOf(armatureTimes);
    const double spriteMedian = bench::medianOf(spriteTimes);
    std::printf("armatures %d x %d bones: %.3f ms per frame (median)\n", kArmatures, kBones, armatureMedian);
    std::printf("bunnymark %d sprites moved by actions: %.3f ms per frame (median)\n", kSprites,
                spriteMedian);
    std::printf("ratio armatures / sprites: %.2f (target within 2)\n",
                spriteMedian > 0.0 ? armatureMedian / spriteMedian : 0.0);
    // Divides by 200 x 100 x 20 = 400,000 bone updates; a total of 20 ms would print as 50.0 ns.
    std::printf("update: %.1f ns per bone\n", updateNs / (kUpdates * kArmatures * kBones));
    std::printf("heap blocks in one armature frame after warm-up: %lld (target 0)\n", perFrame);
    // The references main holds are given up before the director ends and runs its last loop. The
    // GL context is still alive there, as its unique_ptr lasts until main returns.
    armatureStage->release();
    sprites->release();
    texture->release();
    director->end();
    director->mainLoop();
    return 0;
}
