/*
 * Connects the hooks of the lower layers to one director, through lambdas and two small host
 * adapters that keep a plain, unretained pointer to it. Most of them ask the director for the
 * service at each call, so a replaced dispatcher or texture cache is picked up without
 * reinstalling. The main-thread queue is handed the scheduler itself and has to be told of a new
 * one. The pointers require uninstall to run before the director is gone.
 */
#include "lark/scene/DirectorHooks.h"

#include <memory>

#include "lark/base/ConfigFileObservers.h"
#include "lark/base/EventAcceleration.h"
#include "lark/base/EventCustom.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/ViewToGLConverter.h"
#include "lark/platform/FileUtilsLoader.h"
#include "lark/platform/ios/Accelerometer.h"
#include "lark/platform/ios/AccelerometerHost.h"
#include "lark/renderer/MaterialHost.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"
#include "lark/scene/TextureCache.h"

namespace lark {

namespace {

// The director's scheduler and listeners behind the accelerometer; both are
// read when needed, as the director may replace either.
class DirectorAccelerometerHost final : public AccelerometerHost {
public:
    explicit DirectorAccelerometerHost(Director* director) : _director(director) {}

    Scheduler* getScheduler() override { return _director->getScheduler(); }

    void dispatchAcceleration(EventAcceleration* event) override {
        // Without a dispatcher the sample is dropped.
        if (EventDispatcher* dispatcher = _director->getEventDispatcher()) {
            dispatcher->dispatchEvent(event);
        }
    }

private:
    Director* _director;
};

// Sampler textures come from the director's texture cache, read when
// needed since the director may replace it.
class DirectorMaterialHost final : public MaterialHost {
public:
    explicit DirectorMaterialHost(Director* director) : _director(director) {}

    Texture2D* addImage(const std::string& path) override {
        TextureCache* cache = _director->getTextureCache();
        // The cache is null between a reset and the restart that makes a new one; the caller then
        // gets a null texture.
        return cache != nullptr ? cache->addImage(path) : nullptr;
    }

    GLProgramState* getGLProgramState(Node* node) override {
        return node != nullptr ? node->getGLProgramState() : nullptr;
    }

private:
    Director* _director;
};

}  // namespace

void DirectorHooks::install(Director* director) {
    FileUtilsLoader::install();
    ConfigFileObservers::setAnnouncer([director](EventCustom* loadedEvent) {
        if (EventDispatcher* dispatcher = director->getEventDispatcher()) {
            dispatcher->dispatchEvent(loadedEvent);
        }
    });
    ViewToGLConverter::install(
        [director](const Vec2& pointInView) { return director->convertToGL(pointInView); });
    // Passes the scheduler of this moment, so the director must already have its scheduler when
    // install is called.
    MainThreadQueue::setScheduler(director->getScheduler());
    AccelerometerDispatcher::setHost(std::make_unique<DirectorAccelerometerHost>(director));
    MaterialHost::install(std::make_unique<DirectorMaterialHost>(director));
}

void DirectorHooks::schedulerReplaced(Scheduler* scheduler) {
    MainThreadQueue::setScheduler(scheduler);
}

void DirectorHooks::uninstall() {
    // Clears the hooks in the reverse order of install; a null host, scheduler or function takes
    // the place of each one that refers to the director.
    MaterialHost::install(nullptr);
    AccelerometerDispatcher::setHost(nullptr);
    MainThreadQueue::setScheduler(nullptr);
    ViewToGLConverter::install(nullptr);
    ConfigFileObservers::setAnnouncer(nullptr);
    FileUtilsLoader::uninstall();
}

}  // namespace lark
