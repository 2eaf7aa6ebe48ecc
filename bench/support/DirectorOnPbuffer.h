// A director drawing 960 x 640 frames on a headless GL context (through a
// PbufferView, the frame waited for on presenting), running an empty scene,
// for the benchmarks that time whole frames; and the median they report.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/support/FrameTiming.h"
#include "bench/support/PbufferView.h"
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
        Director* director = startDirectorOnPbuffer(context.get());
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
    static double frameMilliseconds() { return bench::frameMilliseconds(Director::getInstance()); }

private:
    DirectorOnPbuffer(std::unique_ptr<HeadlessGLContext> context, Scene* scene)
        : _context(std::move(context)), _scene(scene) {}

    std::unique_ptr<HeadlessGLContext> _context;
    Scene* _scene;
};

}  // namespace bench
}  // namespace lark
