// Builder documents beside the same work done by direct engine calls, as
// medians of runs taken in turns with their references:
//
//   read   LKBReader::readNodeGraphFromFile of a 1,000-node document
//          (ten layers of sprites and labels, three sequences) against
//          building the same tree with direct calls                (<= 1.5x)
//   play   one frame of the action manager while 1,000 sprites play a
//          2-second sequence (a move and a turn each) against the same
//          actions run directly                                    (<= 1.1x)
//   start  starting that sequence (every sprite's move and turn made and
//          run) against running the same actions directly
//   steps  one frame while 1,000 sprites fade and turn through five
//          keyframes each against sequences of the same steps run directly
//
// Both reading figures include tearing the tree down again (the autorelease
// pool). Measured without mallopt tuning; fix LP_NUM_THREADS when comparing.
//
//   lark_builder_bench [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/DirectorOnPbuffer.h"
#include "lark/actions/FadeActions.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/Sequence.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/builder/LKBActions.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBReader.h"
#include "lark/builder/NodeLoaderLibrary.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Layer.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/TextureCache.h"
#include "lark/text/Label.h"

namespace {

using Clock = std::chrono::steady_clock;
using lark::Vec2;

constexpr const char* kSpriteImage = "builder/pictures/sprite.png";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The tree of builder_descriptions.reading_benchmark(), by direct calls.
lark::Node* buildReadingTreeDirectly() {
    lark::Texture2D* texture = lark::Director::getInstance()->getTextureCache()->addImage(kSpriteImage);
    lark::Layer* root = lark::Layer::create();
    root->setTag(1);
    for (int group = 0; group < 10; ++group) {
        lark::Layer* layer = lark::Layer::create();
        layer->setTag(group + 10);
        for (int i = 0; i < 99; ++i) {
            const Vec2 position(float(i * 3), float(group * 40));
            if (i % 3 == 2) {
                lark::Label* label = lark::Label::create();
                label->setPosition(position);
                label->setSystemFontName("DejaVu Sans");
                label->setSystemFontSize(12);
                label->setString("L" + std::to_string(i));
                layer->addChild(label);
            } else {
                lark::Sprite* sprite = lark::Sprite::create();
                sprite->setPosition(position);
                sprite->setRotation(float(i));
                sprite->setSpriteFrame(lark::SpriteFrame::createWithTexture(
                    texture, lark::Rect(Vec2::ZERO, texture->getContentSize())));
                layer->addChild(sprite);
            }
        }
        root->addChild(layer);
    }
    return root;
}

struct Figures {
    double measured;
    double reference;
};

Figures timeReading(int repetitions) {
    std::vector<double> read, direct;
    for (int i = 0; i < repetitions; ++i) {
        auto start = Clock::now();
        auto* reader = new larkbuilder::LKBReader(larkbuilder::NodeLoaderLibrary::getInstance());
        lark::Node* root = reader->readNodeGraphFromFile("builder/bench-read", nullptr, lark::Size(960, 640));
        reader->release();
        if (root == nullptr) {
            std::fprintf(stderr, "builder/bench-read.lkbi could not be read\n");
            std::exit(1);
        }
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        read.push_back(secondsSince(start));

        start = Clock::now();
        buildReadingTreeDirectly();
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        direct.push_back(secondsSince(start));
    }
    return {median(read), median(direct)};
}

// A benchmark document read under the scene, its manager ready to run.
lark::Node* readIntoScene(lark::Scene* scene, const char* name) {
    auto* reader = new larkbuilder::LKBReader(larkbuilder::NodeLoaderLibrary::getInstance());
    lark::Node* root = reader->readNodeGraphFromFile(name, nullptr, lark::Size(960, 640));
    reader->release();
    scene->addChild(root);
    return root;
}

larkbuilder::LKBAnimationManager* managerOf(lark::Node* root) {
    return static_cast<larkbuilder::LKBAnimationManager*>(root->getUserObject());
}

// What one frame of the action manager takes, over a 2-second run.
double secondsAFrame() {
    lark::ActionManager* actions = lark::Director::getInstance()->getActionManager();
    const auto start = Clock::now();
    for (int frame = 0; frame < 120; ++frame) actions->update(1.0f / 60.0f);
    return secondsSince(start) / 120.0;
}

// Frames over a 2-second run of the document's "play" sequence, one played
// tree at a time, in turns with a tree in the scene to which `addReference`
// adds sprites running the same actions directly.
template <typename AddReference>
Figures timeFrames(lark::Scene* scene, const char* document, int repetitions, AddReference addReference) {
    std::vector<double> played, direct;
    for (int i = 0; i < repetitions; ++i) {
        lark::Node* root = readIntoScene(scene, document);
        managerOf(root)->runAnimationsForSequenceNamed("play");
        played.push_back(secondsAFrame());
        root->removeFromParent();

        lark::Node* reference = lark::Node::create();
        scene->addChild(reference);
        addReference(reference);
        direct.push_back(secondsAFrame());
        reference->removeFromParent();
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    return {median(played), median(direct)};
}

// Where sprite s of the played documents starts.
Vec2 spriteOrigin(int s) {
    return Vec2(float(s % 40 * 8), float(s / 40 * 8));
}

// Sprite s of a reference tree, where the documents' sprite s starts.
lark::Sprite* addSprite(lark::Node* reference, int s) {
    lark::Sprite* sprite = lark::Sprite::create();
    sprite->setPosition(spriteOrigin(s));
    reference->addChild(sprite);
    return sprite;
}

// What bench-play's "play" runs on sprite s: a move and a turn.
void runPlayActions(lark::Node* sprite, int s) {
    sprite->runAction(lark::MoveTo::create(2.0f, spriteOrigin(s) + Vec2(100, 50)));
    sprite->runAction(larkbuilder::LKBRotateTo::create(2.0f, 360.0f));
}

// The 2-second sequence of 1,000 sprites: a move and a turn each.
Figures timePlaying(lark::Scene* scene, int repetitions) {
    return timeFrames(scene, "builder/bench-play", repetitions, [](lark::Node* reference) {
        for (int s = 0; s < 1000; ++s) {
            runPlayActions(addSprite(reference, s), s);
        }
    });
}

// Starting the 2-second sequence of 1,000 sprites again and again, against
// stopping and running the same actions directly.
Figures timeStarting(lark::Scene* scene, int repetitions) {
    lark::Node* root = readIntoScene(scene, "builder/bench-play");
    larkbuilder::LKBAnimationManager* manager = managerOf(root);
    std::vector<double> started, direct;
    for (int i = 0; i < repetitions; ++i) {
        auto start = Clock::now();
        manager->runAnimationsForSequenceNamed("play");
        started.push_back(secondsSince(start));
        lark::PoolManager::getInstance()->getCurrentPool()->clear();

        start = Clock::now();
        int s = 0;
        for (lark::Node* sprite : root->getChildren()) {
            sprite->stopAllActions();
            sprite->setPosition(spriteOrigin(s));
            sprite->setRotation(0.0f);
            runPlayActions(sprite, s);
            ++s;
        }
        direct.push_back(secondsSince(start));
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    root->removeFromParent();
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    return {median(started), median(direct)};
}

// Five keyframes a property, against sequences of the same steps.
Figures timeStepping(lark::Scene* scene, int repetitions) {
    return timeFrames(scene, "builder/bench-steps", repetitions, [](lark::Node* reference) {
        for (int s = 0; s < 1000; ++s) {
            lark::Sprite* sprite = addSprite(reference, s);
            lark::Vector<lark::FiniteTimeAction*> fades;
            lark::Vector<lark::FiniteTimeAction*> turns;
            for (int t = 1; t < 5; ++t) {
                fades.pushBack(lark::FadeTo::create(0.5f, t % 2 == 0 ? 255 : 64));
                turns.pushBack(larkbuilder::LKBRotateTo::create(0.5f, float(t * 90)));
            }
            sprite->runAction(lark::Sequence::create(fades));
            sprite->runAction(lark::Sequence::create(turns));
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::string reason;
    auto director = lark::bench::DirectorOnPbuffer::start(960, 640, &reason);
    if (!director) {
        std::fprintf(stderr, "no headless GL context: %s\n", reason.c_str());
        return 1;
    }
    lark::FileUtils::getInstance()->setSearchPaths({LARK_BUILDER_BENCH_FILES});
    timeReading(1);  // warm-up: textures, glyph atlases, loaders
    const Figures reading = timeReading(repetitions);
    std::printf("read  1,000-node document  %8.3f ms   direct build %8.3f ms   ratio %.2f (target <= 1.5)\n",
                reading.measured * 1e3, reading.reference * 1e3, reading.measured / reading.reference);
    const Figures playing = timePlaying(director->scene(), repetitions);
    std::printf(
        "play  1,000 sprites, frame %8.3f us   direct actions %8.3f us   ratio %.2f (target <= 1.1)\n",
        playing.measured * 1e6, playing.reference * 1e6, playing.measured / playing.reference);
    const Figures starting = timeStarting(director->scene(), repetitions);
    std::printf("start 1,000 sprites' run  %8.3f ms   direct actions %8.3f ms   ratio %.2f\n",
                starting.measured * 1e3, starting.reference * 1e3, starting.measured / starting.reference);
    const Figures stepping = timeStepping(director->scene(), repetitions);
    std::printf("steps 1,000 sprites, frame %8.3f us   direct sequences %6.3f us   ratio %.2f\n",
                stepping.measured * 1e6, stepping.reference * 1e6, stepping.measured / stepping.reference);
    return 0;
}
