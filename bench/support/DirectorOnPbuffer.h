// A director drawing 960 x 640 frames on a headless GL context (through a
// PbufferView, the frame waited for on presenting), running an empty scene,
// for the benchmarks that time whole frames; and the median they report.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/PbufferView.h"
#include "lark/base/Configuration.h"
#include "lark/gl/GLDriverInfo.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"

namespace lark {
namespace bench {

class DirectorOnPbuffer {
public:
    DirectorOnPbuffer(const DirectorOnPbuffer&) = delete;
    DirectorOnPbuffer& operator=(const DirectorOnPbuffer&) = delete;

    // Null (with the reason) when the machine has no headless GL context.
    static std::unique_ptr<DirectorOnPbuffer> start(int width, int height, std::string* reason) {
        std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(width, height, reason);
        if (!context || !context->makeCurrent()) {
            return nullptr;
        }
        // Textures are checked against the driver's limits.
        GLDriverInfo::install();
        Configuration::getInstance()->gatherGPUInfo();
        Director* director = Director::getInstance();
        auto* view = new PbufferView(context.get());
        director->setOpenGLView(view);
        view->release();
        Scene* scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
        return std::unique_ptr<DirectorOnPbuffer>(new DirectorOnPbuffer(std::move(context), scene));
    }

    ~DirectorOnPbuffer() {
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
    }

    Scene* scene() const { return _scene; }

    // Milliseconds of one frame of the director.
    static double frameMilliseconds() {
        const auto start = std::chrono::steady_clock::now();
        Director::getInstance()->mainLoop();
        const auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::milli>(end - start).count();
    }

private:
    DirectorOnPbuffer(std::unique_ptr<HeadlessGLContext> context, Scene* scene)
        : _context(std::move(context)), _scene(scene) {}

    std::unique_ptr<HeadlessGLContext> _context;
    Scene* _scene;
};

inline double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace bench
}  // namespace lark
