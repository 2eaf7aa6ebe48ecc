// What the extension view and control benchmarks share: a headless GL
// context of 960 x 640 with the director drawing into it (the frame waited
// for on presenting), a running scene, medians, and a timer in
// microseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/FrameTiming.h"
#include "bench/support/PbufferView.h"
#include "bench/support/WidgetGrid.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/Configuration.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/GLDriverInfo.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"

namespace lark {
namespace bench {

class ViewsStage {
public:
    // False (with the reason) when the machine has no headless GL context.
    bool open(std::string* reason) {
        _context = HeadlessGLContext::create(kGridWindowWidth, kGridWindowHeight, reason);
        if (!_context || !_context->makeCurrent()) {
            return false;
        }
        // Textures are checked against the driver's limits.
        GLDriverInfo::install();
        Configuration::getInstance()->gatherGPUInfo();
        director = Director::getInstance();
        auto* view = new PbufferView(_context.get());
        director->setOpenGLView(view);
        view->release();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
        return true;
    }

    ~ViewsStage() {
        if (director != nullptr) {
            PoolManager::getInstance()->getCurrentPool()->clear();
            director->end();
            director->mainLoop();
        }
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;

private:
    std::unique_ptr<HeadlessGLContext> _context;
};

// Microseconds `work` takes.
template <typename Work>
double microsecondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace bench
}  // namespace lark
