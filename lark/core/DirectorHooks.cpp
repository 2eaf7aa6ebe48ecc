/*
 * Connects the file, configuration, view, main-thread and accelerometer services to one director
 * through callbacks, so they receive what they need from it without being handed the director's
 * type. The callbacks and the accelerometer host keep a raw director pointer, so the director must
 * stay alive until uninstall, which clears the hooks in the reverse order of install.
 */
#include "lark/core/DirectorHooks.h"

#include <memory>

#include "lark/core/ConfigFileObservers.h"
#include "lark/core/Director.h"
#include "lark/core/EventAcceleration.h"
#include "lark/core/EventCustom.h"
#include "lark/core/EventDispatcher.h"
#include "lark/core/MainThreadQueue.h"
#include "lark/core/ViewToGLConverter.h"
#include "lark/platform/FileUtilsLoader.h"
#include "lark/platform/ios/Accelerometer.h"
#include "lark/platform/ios/AccelerometerHost.h"

namespace lark {

namespace {

// The director's scheduler and listeners behind the accelerometer; both are
// read when needed, as the director may replace either.
class DirectorAccelerometerHost final : public AccelerometerHost {
public:
    explicit DirectorAccelerometerHost(Director* director) : _director(director) {}

    Scheduler* getScheduler() override { return _director->getScheduler(); }

    void dispatchAcceleration(EventAcceleration* event) override {
        // Without a dispatcher the event is dropped.
        if (EventDispatcher* dispatcher = _director->getEventDispatcher()) {
            dispatcher->dispatchEvent(event);
        }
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
    MainThreadQueue::setScheduler(director->getScheduler());
    AccelerometerDispatcher::setHost(std::make_unique<DirectorAccelerometerHost>(director));
}

// The queue is handed the scheduler pointer itself, unlike the accelerometer host, which asks the
// director on each call. A replaced scheduler must therefore be passed on here, or the queue is
// left with the old one.
void DirectorHooks::schedulerReplaced(Scheduler* scheduler) {
    MainThreadQueue::setScheduler(scheduler);
}

void DirectorHooks::uninstall() {
    AccelerometerDispatcher::setHost(nullptr);
    MainThreadQueue::setScheduler(nullptr);
    ViewToGLConverter::install(nullptr);
    ConfigFileObservers::setAnnouncer(nullptr);
    FileUtilsLoader::uninstall();
}

}  // namespace lark
