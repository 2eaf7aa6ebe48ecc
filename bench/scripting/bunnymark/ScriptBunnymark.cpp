// lark_script_bunnymark: the bunnymark workload driven by JavaScript, so
// that script-side costs can be compared as the bindings change.
//
//   lark_script_bunnymark [N [S]]      N draw nodes of S x S (10000 x 8)
//   lark_script_bunnymark --no-mallopt without the client's malloc settings
//   lark_script_bunnymark --no-native  without the native engine run
//
// The script host boots as the client boots it (the generated engine
// module, then the core registration) on the director's headless 960 x 640
// surface view. The script builds a scene of N lk.DrawNode bunnies (each a
// solid S x S square: the sprite bindings do not exist yet) from the
// workload's fixed random start, and each frame a script function moves
// every bunny as the workload defines (position with bounce, spin) through
// setPosition(x, y) and setRotation(degrees); then the director draws the
// frame and glFinish ends it. Printed: the median frame time, the median
// script time per frame and per node, main-thread CPU per frame, and the
// checksum of the final positions. Before it, in a process of its own, the
// native engine run of the same workload (Sprites moved by C++) prints its
// RESULT line, for the ratio in the same run.
//
// LP_NUM_THREADS is fixed to 4 and vblank_mode to 0 unless set; BM_WARMUP
// and BM_FRAMES (60 and 300) shorten the run.
#include <GLES2/gl2.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ios/MallocSettings.h"
#include "bench/bunnymark/EngineRuns.h"
#include "lark/core/Director.h"
#include "lark/core/ScriptEngineProtocol.h"
#include "lark/platform/ios/LKEAGLView.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// The workload in script: the fixed LCG start (seed 12345), single-
// precision state as the C peers keep it, and the per-frame update.
const char* kBunnymarkScript = R"JS(
var bm = (function () {
    var W = 960, H = 640, PI = 3.14159265358979323846, f = Math.fround;
    var seed = 12345;
    function rand() {
        seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
        return (seed >>> 8) * (1.0 / 16777216.0);
    }
    var n = 0, s = 0, nodes = [], x, y, vx, vy, angle, spin;
    function build(count, size) {
        n = count; s = size;
        x = new Float32Array(n); y = new Float32Array(n); vx = new Float32Array(n);
        vy = new Float32Array(n); angle = new Float32Array(n); spin = new Float32Array(n);
        var scene = lk.Scene.create();
        var h = s * 0.5;
        for (var i = 0; i < n; ++i) {
            x[i] = s * 0.5 + rand() * (W - s);
            y[i] = s * 0.5 + rand() * (H - s);
            vx[i] = (rand() * 2.0 - 1.0) * 3.0;
            vy[i] = (rand() * 2.0 - 1.0) * 3.0;
            angle[i] = rand() * 2.0 * PI;
            spin[i] = 0.01 + rand() * 0.05;
            var node = new lk.DrawNode();
            node.drawSolidRect({x: -h, y: -h}, {x: h, y: h}, {r: 1, g: 1, b: 1, a: 1});
            node.setPosition(x[i], H - y[i]);
            node.setRotation(angle[i] * 180 / PI);
            scene.addChild(node);
            nodes.push(node);
        }
        lk.Director.getInstance().runWithScene(scene);
    }
    function step() {
        var lo = f(s * 0.5), hx = f(W - s * 0.5), hy = f(H - s * 0.5), twopi = f(2.0 * PI);
        for (var i = 0; i < n; ++i) {
            var px = f(x[i] + vx[i]);
            if (px < lo) { px = lo; vx[i] = -vx[i]; } else if (px > hx) { px = hx; vx[i] = -vx[i]; }
            var py = f(y[i] + vy[i]);
            if (py < lo) { py = lo; vy[i] = -vy[i]; } else if (py > hy) { py = hy; vy[i] = -vy[i]; }
            var a = f(angle[i] + spin[i]);
            if (a >= twopi) { a = f(a - twopi); }
            x[i] = px; y[i] = py; angle[i] = a;
            var node = nodes[i];
            node.setPosition(px, H - py);
            node.setRotation(a * 57.29577951308232);
        }
    }
    function checksum() {
        var sum = 0;
        for (var i = 0; i < n; ++i) { sum += x[i] + y[i]; }
        return sum;
    }
    return {build: build, step: step, checksum: checksum};
})();
)JS";

int envInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

double threadCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 != 0 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The native engine's run of the same workload, in a child process so the
// script run starts from a fresh director.
void runNativeEngine(int count, int size) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        std::_Exit(lark::bench::runEngineFrames(count, size));
    }
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
}

int runScriptFrames(int count, int size, bool mallocSettings) {
    std::unique_ptr<lark::LKEAGLView> surface = lark::bench::openDirectorSurface();
    if (surface == nullptr) {
        return 1;
    }
    ScriptingCore* host = ScriptingCore::getInstance();
    host->addRegistrationCallback(register_all_lark);
    host->addRegistrationCallback(register_lark_js_core);
    host->start();
    lark::ScriptEngineManager::getInstance()->setScriptEngine(host);
    if (!host->evaluateString(kBunnymarkScript) ||
        !host->evaluateString("bm.build(" + std::to_string(count) + ", " + std::to_string(size) + ");")) {
        std::fprintf(stderr, "script bunnymark: the script failed\n");
        return 1;
    }
    lark::bench::runDirectorFrame(surface.get());  // the scene enters; nothing moves yet

    const int warmup = envInt("BM_WARMUP", 60);
    const int frames = envInt("BM_FRAMES", 300);
    std::vector<double> frameMs;
    std::vector<double> scriptMs;
    double cpuStart = 0.0;
    for (int frame = 0; frame < warmup + frames; ++frame) {
        if (frame == warmup) {
            cpuStart = threadCpuMs();
        }
        const double start = nowMs();
        if (!host->evaluateString("bm.step();")) {
            std::fprintf(stderr, "script bunnymark: the step failed\n");
            return 1;
        }
        const double stepped = nowMs();
        lark::bench::runDirectorFrame(surface.get());
        const double end = nowMs();
        if (frame >= warmup) {
            frameMs.push_back(end - start);
            scriptMs.push_back(stepped - start);
        }
    }
    const double mainCpuMs = (threadCpuMs() - cpuStart) / frames;
    // The checksum comes back through the log line of a script print.
    host->evaluateString("console.log('CHK ' + Math.round(bm.checksum()));");
    const double scriptMedian = median(scriptMs);
    std::printf(
        "RESULT peer=lark-script-drawnode n=%d size=%d median_ms=%.3f script_ms=%.3f script_ns_per_node=%.1f "
        "main_cpu_ms=%.3f frames=%d mallopt=%s\n",
        count, size, median(frameMs), scriptMedian, scriptMedian * 1e6 / count, mainCpuMs, frames,
        mallocSettings ? "on" : "off");
    std::fflush(stdout);
    lark::Director::getInstance()->end();
    lark::bench::runDirectorFrame(surface.get());
    lark::ScriptEngineManager::getInstance()->removeScriptEngine();
    ScriptingCore::destroyInstance();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool mallocSettings = true;
    bool native = true;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-mallopt") == 0) {
            mallocSettings = false;
        } else if (std::strcmp(argv[i], "--no-native") == 0) {
            native = false;
        } else {
            numbers.push_back(std::atoi(argv[i]));
        }
    }
    const int count = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 10000;
    const int size = numbers.size() > 1 && numbers[1] > 1 ? numbers[1] : 8;
    if (mallocSettings) {
        pelu::applyMallocSettings();
    }
    // Fixed before the first GL context: the rasteriser's thread count moves
    // the figures.
    setenv("LP_NUM_THREADS", "4", 0);
    setenv("vblank_mode", "0", 0);
    std::printf(
        "INFO LP_NUM_THREADS=%s vblank_mode=%s malloc_settings=%s (M_MMAP_THRESHOLD 32 MiB, "
        "M_TRIM_THRESHOLD 2e9)\n",
        std::getenv("LP_NUM_THREADS"), std::getenv("vblank_mode"), mallocSettings ? "on" : "off");
    if (native) {
        runNativeEngine(count, size);
    }
    return runScriptFrames(count, size, mallocSettings);
}
