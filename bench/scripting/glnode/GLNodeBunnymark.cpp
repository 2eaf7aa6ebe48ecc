// lark_glnode_bunnymark: the bunnymark workload drawn by a script through
// `gl` from one lk.GLNode (glnode_bunnymark.js: the motion, the rotated
// corners of every bunny in one Float32Array, one drawElements), inside the
// director's frame, beside the raw GLES2 loop at the same count, each in a
// process of its own.
//
//   lark_glnode_bunnymark [N [S]]     N bunnies of S x S (10000 x 8)
//   lark_glnode_bunnymark --no-mallopt  without the client's malloc settings
//   lark_glnode_bunnymark --glnode N S  the script run alone (RESULT line)
//
// The raw loop is run in its one-draw form, as the node draws. Printed:
// both RESULT lines and the ratio of the frame medians (node / raw, the
// target is within 1.15), and whether the final positions agree.
// LP_NUM_THREADS=4 and vblank_mode=0; BM_WARMUP and BM_FRAMES (60 and 300)
// shorten the run.
#include <GLES2/gl2.h>
#include <js/ArrayBuffer.h>
#include <js/experimental/TypedData.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ios/MallocSettings.h"
#include "bench/bunnymark/EngineRuns.h"
#include "bench/bunnymark/Median.h"
#include "bench/bunnymark/ResultLine.h"
#include "bench/bunnymark/Workload.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/gl/GLNode.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGL.h"
#include "lark/shell/ios/LKEAGLView.h"

namespace {

using lark::bench::Workload;

double nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double threadCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
}

int envInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// bmBunnies(n, size): the workload's start, x, y, vx, vy, angle, spin per
// bunny, as a Float32Array.
bool bmBunnies(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 2 || !args[0].isInt32() || !args[1].isInt32()) {
        return false;
    }
    Workload workload(args[0].toInt32(), args[1].toInt32());
    JS::RootedObject array(cx, JS_NewFloat32Array(cx, static_cast<size_t>(workload.count()) * 6));
    if (array == nullptr) {
        return false;
    }
    bool shared = false;
    JS::AutoCheckCannotGC noGC;
    float* out = JS_GetFloat32ArrayData(array, &shared, noGC);
    for (int i = 0; i < workload.count(); ++i) {
        const lark::bench::BunnyState& bunny = workload.bunnies()[i];
        const float values[6] = {bunny.x, bunny.y, bunny.vx, bunny.vy, bunny.angle, bunny.spin};
        std::memcpy(out + i * 6, values, sizeof values);
    }
    args.rval().setObject(*array);
    return true;
}

// bmTexture(size): the workload's RGBA texture as a Uint8Array.
bool bmTexture(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1 || !args[0].isInt32()) {
        return false;
    }
    const std::vector<unsigned char> pixels = Workload(1, args[0].toInt32()).texture();
    JS::RootedObject array(cx, JS_NewUint8Array(cx, pixels.size()));
    if (array == nullptr) {
        return false;
    }
    bool shared = false;
    JS::AutoCheckCannotGC noGC;
    std::memcpy(JS_GetUint8ArrayData(array, &shared, noGC), pixels.data(), pixels.size());
    args.rval().setObject(*array);
    return true;
}

void registerWorkloadNatives(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "bmBunnies", bmBunnies, 2, 0);
    JS_DefineFunction(cx, global, "bmTexture", bmTexture, 1, 0);
}

// The GLNode a script global stands for, or null.
lark::GLNode* scriptNode(ScriptingCore* host, const char* name) {
    JSContext* cx = host->getGlobalContext();
    JS::RootedObject global(cx, host->getGlobalObject());
    JSAutoRealm realm(cx, global);
    JS::RootedValue value(cx);
    return JS_GetProperty(cx, global, name, &value) ? jsb_ref_argument<lark::GLNode>(value) : nullptr;
}

// The number a script expression gives, or 0.
double scriptNumber(ScriptingCore* host, const std::string& expression) {
    JSContext* cx = host->getGlobalContext();
    JS::RootedObject global(cx, host->getGlobalObject());
    JSAutoRealm realm(cx, global);
    JS::RootedValue value(cx);
    return host->evaluateScript(expression, &value, cx, global) && value.isNumber() ? value.toNumber() : 0.0;
}

// One draw of 16-bit indices reaches 65,536 corners.
constexpr int kMostBunnies = 16383;

int runGLNode(int count, int size) {
    if (count < 1 || count > kMostBunnies) {
        std::fprintf(stderr, "glnode bunnymark: 1 to %d bunnies\n", kMostBunnies);
        return 1;
    }
    std::unique_ptr<lark::LKEAGLView> surface = lark::bench::openDirectorSurface();
    if (surface == nullptr) {
        return 1;
    }
    ScriptingCore* host = ScriptingCore::getInstance();
    host->addRegistrationCallback(register_all_lark);
    host->addRegistrationCallback(register_lark_js_core);
    host->addRegistrationCallback(register_lark_js_opengl);
    host->addRegistrationCallback(registerWorkloadNatives);
    host->start();
    lark::ScriptEngineManager::getInstance()->setScriptEngine(host);
    if (!host->runScriptFile(LARK_GLNODE_BUNNYMARK_SCRIPT) ||
        !host->evaluateString("var bunnies = makeBunnyNode(" + std::to_string(count) + ", " +
                              std::to_string(size) + ");")) {
        std::fprintf(stderr, "glnode bunnymark: the script failed\n");
        return 1;
    }
    lark::GLNode* node = scriptNode(host, "bunnies");
    if (node == nullptr) {
        std::fprintf(stderr, "glnode bunnymark: no node\n");
        return 1;
    }
    lark::Director* director = lark::Director::getInstance();
    lark::Scene* scene = lark::Scene::create();
    director->runWithScene(scene);
    // The scene enters; the bunnies join it once it runs, so no frame
    // moves them before the first timed one (held meanwhile: the frame
    // drains the pool the node was made in).
    node->retain();
    director->mainLoop();
    scene->addChild(node);
    node->release();

    const int warmup = envInt("BM_WARMUP", 60);
    const int frames = envInt("BM_FRAMES", 300);
    std::vector<double> frameMs;
    double cpuStart = 0;
    for (int frame = 0; frame < warmup + frames; ++frame) {
        if (frame == warmup) {
            cpuStart = threadCpuMs();
        }
        const double start = nowMs();
        lark::bench::runDirectorFrame(surface.get());
        if (frame >= warmup) {
            frameMs.push_back(nowMs() - start);
        }
    }
    const double cpuMs = (threadCpuMs() - cpuStart) / frames;
    std::printf("RESULT peer=lark-glnode n=%d size=%d median_ms=%.3f main_cpu_ms=%.3f frames=%d chk=%.0f\n",
                count, size, lark::bench::median(frameMs), cpuMs, frames,
                scriptNumber(host, "bunnies.checksum()"));
    std::fflush(stdout);
    director->end();
    director->mainLoop();
    lark::ScriptEngineManager::getInstance()->removeScriptEngine();
    ScriptingCore::destroyInstance();
    return 0;
}

int compare(int count, int size, bool mallopt) {
    const std::string environment =
        std::string("env LP_NUM_THREADS=4 vblank_mode=0 BM_MALLOPT=") + (mallopt ? "1" : "0") + " ";
    const std::string args = " " + std::to_string(count) + " " + std::to_string(size);
    const std::string rawLine =
        lark::bench::runForLine(environment + LARK_BUNNYMARK_RAW + args + " 2>/dev/null", "RESULT");
    const std::string nodeLine = lark::bench::runForLine(
        environment + lark::bench::selfPath() + " --glnode" + args + " 2>/dev/null", "RESULT");
    const lark::bench::PeerFigures raw = lark::bench::parseResult(rawLine);
    const lark::bench::PeerFigures node = lark::bench::parseResult(nodeLine);
    std::printf("glnode bunnymark: %d x %d px, LP_NUM_THREADS=4, malloc settings %s\n", count, size,
                mallopt ? "on" : "off");
    std::printf("  %s\n  %s\n", rawLine.c_str(), nodeLine.c_str());
    if (!raw.ok || !node.ok) {
        std::printf("  a run failed\n");
        return 1;
    }
    std::printf(
        "  frame median node / raw: %.3f (target within 1.15); main-thread CPU node / raw: %.3f; "
        "positions %s\n",
        node.medianMs / raw.medianMs, node.mainCpuMs / raw.mainCpuMs,
        node.chk == raw.chk ? "agree" : "differ");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* wanted = std::getenv("BM_MALLOPT");
    if (wanted != nullptr && std::atoi(wanted) != 0) {
        pelu::applyMallocSettings();
    }
    if (argc == 4 && std::strcmp(argv[1], "--glnode") == 0) {
        return runGLNode(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    bool mallopt = true;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-mallopt") == 0) {
            mallopt = false;
        } else {
            numbers.push_back(std::atoi(argv[i]));
        }
    }
    const int count = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 10000;
    const int size = numbers.size() > 1 && numbers[1] > 1 ? numbers[1] : 8;
    return compare(count, size, mallopt);
}
