// Two node sets of a scene drawn in turns through the director's frame, for
// benchmarks that hold one way of drawing a picture beside another: each
// iteration shows the measured set alone for one frame, then the reference
// set alone. The first iteration reads both frames back: they must be the
// same pixels, and a check may look at the measured frame too.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/FrameTiming.h"
#include "bench/support/PbufferView.h"
#include "lark/gl/FramebufferReadback.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"

namespace lark {
namespace bench {

// A headless context of the size with the director drawing into it and
// running an empty scene (one frame drawn); null, the benchmark skipped,
// when the machine has no headless GL context.
inline std::unique_ptr<HeadlessGLContext> startPbufferDirector(benchmark::State& state, int width, int height,
                                                               Scene** scene) {
    std::string reason;
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(width, height, &reason);
    if (!context || !context->makeCurrent()) {
        state.SkipWithError(("no headless GL context: " + reason).c_str());
        return nullptr;
    }
    Director* director = startDirectorOnPbuffer(context.get());
    *scene = Scene::create();
    director->runWithScene(*scene);
    director->mainLoop();
    return context;
}

struct TurnTimes {
    // Milliseconds per frame.
    std::vector<double> measured;
    std::vector<double> reference;
};

// The iteration time is the measured frame's. `differ` is the error when
// the two frames differ; `check` gives an error text for the measured
// frame's pixels, or null when they are right.
inline TurnTimes drawInTurns(benchmark::State& state, Director* director, Node* measured, Node* reference,
                             int width, int height, const char* differ,
                             const std::function<const char*(const std::vector<uint8_t>&)>& check = nullptr) {
    TurnTimes times;
    bool checked = false;
    for (auto _ : state) {
        measured->setVisible(true);
        reference->setVisible(false);
        const double measuredTime = frameMilliseconds(director);
        std::vector<uint8_t> measuredPixels;
        if (!checked) {
            measuredPixels = gl::readFramebufferRGBA(0, 0, width, height);
        }
        measured->setVisible(false);
        reference->setVisible(true);
        times.reference.push_back(frameMilliseconds(director));
        times.measured.push_back(measuredTime);
        state.SetIterationTime(measuredTime / 1e3);
        if (!checked) {
            checked = true;
            if (measuredPixels != gl::readFramebufferRGBA(0, 0, width, height)) {
                state.SkipWithError(differ);
                break;
            }
            const char* error = check ? check(measuredPixels) : nullptr;
            if (error != nullptr) {
                state.SkipWithError(error);
                break;
            }
        }
    }
    return times;
}

}  // namespace bench
}  // namespace lark
