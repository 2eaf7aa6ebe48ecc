// pelu: the Lark game client.
//
// Until the platform shell and the script host arrive, pelu drives the
// engine's frame loop headless: it runs a scene for a number of frames,
// paced at the animation interval, and reports what the loop did.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "lark/core/Director.h"
#include "lark/core/EventCustom.h"
#include "lark/core/EventDispatcher.h"
#include "lark/core/EventListenerCustom.h"
#include "lark/core/Log.h"
#include "lark/core/Scheduler.h"
#include "lark/core/Timer.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Scene.h"

namespace {

struct RunOptions {
    std::string resources;
    int frames = 60;
};

RunOptions parseOptions(int argc, char** argv) {
    RunOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--resources") == 0 && i + 1 < argc) {
            options.resources = argv[++i];
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            options.frames = std::max(1, std::atoi(argv[++i]));
        } else {
            lark::log("pelu: ignoring option %s", argv[i]);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options = parseOptions(argc, argv);
    if (!options.resources.empty()) {
        lark::FileUtils::getInstance()->addSearchPath(options.resources);
    }

    lark::Director* director = lark::Director::getInstance();
    director->setAnimationInterval(1.0f / 60.0f);

    int updates = 0;
    float elapsed = 0.0f;
    director->getScheduler()->schedule(
        [&](float dt) {
            ++updates;
            elapsed += dt;
        },
        director, 0.0f, lark::kRepeatForever, 0.0f, false, "pelu.heartbeat");

    int drawnFrames = 0;
    auto* listener = lark::EventListenerCustom::create(
        lark::Director::EVENT_AFTER_DRAW, [&](lark::EventCustom*) { ++drawnFrames; });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    director->getEventDispatcher()->setEnabled(true);

    director->runWithScene(lark::Scene::create());
    director->startAnimation();

    const auto interval = std::chrono::microseconds(16667);
    for (int frame = 0; frame < options.frames; ++frame) {
        director->mainLoop();
        std::this_thread::sleep_for(interval);
    }

    lark::log("pelu: %d frames drawn, %d updates, %.2f s of game time", drawnFrames, updates,
              static_cast<double>(elapsed));
    director->getEventDispatcher()->removeEventListener(listener);
    director->getScheduler()->unschedule("pelu.heartbeat", director);
    director->end();
    director->mainLoop();
    return drawnFrames == options.frames ? 0 : 1;
}
