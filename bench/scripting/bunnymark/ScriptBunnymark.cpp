// lark_script_bunnymark: the bunnymark workload driven by JavaScript, as a
// script game runs it, beside LÖVE 11.4's LuaJIT figures for the same
// workload on this machine.
//
//   lark_script_bunnymark [N [S]]      N sprites of S x S (10000 x 8)
//   lark_script_bunnymark --all        every reference cell (10k, 50k, 100k
//                                      at 8 px; 10k, 100k at 32 px), each in
//                                      a process of its own, then a table
//   lark_script_bunnymark --no-mallopt without the client's malloc settings
//   lark_script_bunnymark --no-native  without the native engine run
//   lark_script_bunnymark --love       also runs LÖVE itself for each cell
//                                      (love and xvfb-run on PATH) and
//                                      prints the ratio to that same-run
//                                      figure beside the reference one
//
// The script host boots as the client boots it (the generated engine
// module, then the core registration) on the director's headless 960 x 640
// surface view. The script creates N lk.Sprites of one S x S texture (the
// workload's texture, handed to the script by bmTexture(S)), keeps one
// record {x, y, vx, vy, a, spin} per bunny from the workload's fixed random
// start (as LÖVE's main.lua keeps one Lua table per bunny), and each frame
// one script function updates every record (single precision, as the C
// peers keep it) and moves and turns its sprite through setPosition(x, y)
// and setRotation(degrees); then the director draws the frame and glFinish
// ends it. Printed per cell: median frame (wall), main-thread CPU per
// frame, median script time per frame (wall and thread CPU) and per
// sprite, the checksum of the final positions, LÖVE's figures with the
// same malloc settings and the ratio (engine / LÖVE, below 1 is ahead).
// Before it, in a process of its own, the native engine run of the same
// workload (Sprites moved by C++) prints its RESULT line.
//
// LP_NUM_THREADS is fixed to 4 and vblank_mode to 0 unless set; BM_WARMUP
// and BM_FRAMES (60 and 300) shorten the run.
#include <GLES2/gl2.h>
#include <js/CallAndConstruct.h>
#include <js/Conversions.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LovePeer.h"
#include "app/ios/MallocSettings.h"
#include "bench/bunnymark/EngineRuns.h"
#include "bench/bunnymark/Median.h"
#include "bench/bunnymark/Workload.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/shell/ios/LKEAGLView.h"

namespace {

// The workload in script, as a script game would write it.
const char* kBunnymarkScript = R"JS(
var bm = (function () {
    var W = 960, H = 640, PI = 3.14159265358979323846, f = Math.fround;
    var DEGREES = 57.29577951308232;
    var seed = 12345;
    function rand() {
        seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
        return (seed >>> 8) * (1.0 / 16777216.0);
    }
    var n = 0, bunnies = [], lo = 0, hx = 0, hy = 0, twopi = f(2.0 * PI);
    function build(count, size) {
        n = count;
        lo = f(size * 0.5); hx = f(W - size * 0.5); hy = f(H - size * 0.5);
        var texture = bmTexture(size);
        var scene = lk.Scene.create();
        for (var i = 0; i < n; ++i) {
            var b = {};
            b.x = f(size * 0.5 + rand() * (W - size));
            b.y = f(size * 0.5 + rand() * (H - size));
            b.vx = f((rand() * 2.0 - 1.0) * 3.0);
            b.vy = f((rand() * 2.0 - 1.0) * 3.0);
            b.a = f(rand() * 2.0 * PI);
            b.spin = f(0.01 + rand() * 0.05);
            var sprite = lk.Sprite.createWithTexture(texture);
            // The workload blends straight (non-premultiplied) alpha.
            sprite.setBlendFunc({src: 0x0302, dst: 0x0303});
            sprite.setPosition(b.x, H - b.y);
            sprite.setRotation(b.a * DEGREES);
            scene.addChild(sprite);
            b.sprite = sprite;
            bunnies.push(b);
        }
        lk.Director.getInstance().runWithScene(scene);
    }
    function step() {
        for (var i = 0; i < n; ++i) {
            var b = bunnies[i];
            var x = f(b.x + b.vx);
            if (x < lo) { x = lo; b.vx = -b.vx; } else if (x > hx) { x = hx; b.vx = -b.vx; }
            b.x = x;
            var y = f(b.y + b.vy);
            if (y < lo) { y = lo; b.vy = -b.vy; } else if (y > hy) { y = hy; b.vy = -b.vy; }
            b.y = y;
            var a = f(b.a + b.spin);
            if (a >= twopi) { a = f(a - twopi); }
            b.a = a;
            var sprite = b.sprite;
            sprite.setPosition(x, H - y);
            sprite.setRotation(a * DEGREES);
        }
    }
    function checksum() {
        var sum = 0;
        for (var i = 0; i < n; ++i) { sum += bunnies[i].x + bunnies[i].y; }
        return sum;
    }
    return {build: build, step: step, checksum: checksum};
})();
function bmStep() { bm.step(); }
function bmChecksum() { return bm.checksum(); }
)JS";

// LÖVE 11.4 SpriteBatch (LuaJIT) on this machine, ms per frame, wall /
// main-thread CPU, from the bunnymark's README.
struct LoveFigures {
    int count;
    int size;
    double wallMs;
    double cpuMs;
    double wallMsMalloc;
    double cpuMsMalloc;
};
constexpr LoveFigures kLove[] = {
    {10000, 8, 19.9, 14.1, 9.88, 5.01},  {50000, 8, 92.0, 72.8, 42.3, 19.9},
    {100000, 8, 71.6, 38.0, 76.1, 36.6}, {10000, 32, 43.7, 15.9, 29.8, 6.57},
    {100000, 32, 260, 50.6, 268, 52.5},
};

const LoveFigures* loveFigures(int count, int size) {
    for (const LoveFigures& figures : kLove) {
        if (figures.count == count && figures.size == size) {
            return &figures;
        }
    }
    return nullptr;
}

struct CellResult {
    int count = 0;
    int size = 0;
    double medianMs = 0;
    double mainCpuMs = 0;
    double scriptMs = 0;
    double scriptCpuMs = 0;
    double checksum = 0;
    bool ok = false;
};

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

// Finer than getrusage, for the script step alone.
double threadClockMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// bmTexture(size): the workload's S x S texture, sampled at the nearest
// texel, as an lk.Texture2D.
bool bmTexture(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int size = 0;
    if (argc != 1 || !jsbg_from(cx, args[0], &size) || size < 2 || size > 1024) {
        JS_ReportErrorUTF8(cx, "bmTexture(size): size 2..1024");
        return false;
    }
    const std::vector<unsigned char> pixels = lark::bench::Workload(1, size).texture();
    auto* texture = new lark::Texture2D();
    const auto side = static_cast<float>(size);
    if (!texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                               lark::Texture2D::PixelFormat::RGBA8888, size, size, lark::Size(side, side))) {
        texture->release();
        JS_ReportErrorUTF8(cx, "bmTexture: the texture could not be made");
        return false;
    }
    texture->setAliasTexParameters();
    texture->autorelease();
    jsbg_to_ref(cx, texture, "lark::Texture2D", args.rval());
    return true;
}

void registerBenchFunctions(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "bmTexture", bmTexture, 1, 0);
}

// What the boot scripts give every class for subclassing, which the
// registrations expect to find.
void defineClassBase(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    jsb_evaluate_snippet(cx, lk, "lk.Class = function () {}; lk.Class.extend = function () {};");
}

// Calls the global script function `name`; false when it threw.
bool callGlobal(ScriptingCore* host, const char* name, JS::MutableHandleValue result) {
    JSContext* cx = host->getGlobalContext();
    JS::RootedObject global(cx, host->getGlobalObject());
    JSAutoRealm realm(cx, global);
    if (!JS_CallFunctionName(cx, global, name, JS::HandleValueArray::empty(), result)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return true;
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

CellResult runScriptFrames(int count, int size) {
    CellResult result;
    result.count = count;
    result.size = size;
    std::unique_ptr<lark::LKEAGLView> surface = lark::bench::openDirectorSurface();
    if (surface == nullptr) {
        return result;
    }
    // The client's boot scripts (script/jsb_prepare.js), as pelu boots a game.
    lark::FileUtils::getInstance()->addSearchPath(LARK_BOOT_SCRIPTS_DIR);
    // Without them the script would run on a host no game has: no figure.
    if (!lark::FileUtils::getInstance()->isFileExist("script/jsb_prepare.js")) {
        std::fprintf(stderr, "script bunnymark: no script/jsb_prepare.js in %s\n", LARK_BOOT_SCRIPTS_DIR);
        return result;
    }
    ScriptingCore* host = ScriptingCore::getInstance();
    host->addRegistrationCallback(defineClassBase);
    host->addRegistrationCallback(register_all_lark);
    host->addRegistrationCallback(register_lark_js_core);
    host->addRegistrationCallback(registerBenchFunctions);
    host->start();
    lark::ScriptEngineManager::getInstance()->setScriptEngine(host);
    if (!host->evaluateString(kBunnymarkScript) ||
        !host->evaluateString("bm.build(" + std::to_string(count) + ", " + std::to_string(size) + ");")) {
        std::fprintf(stderr, "script bunnymark: the script failed\n");
        return result;
    }
    lark::bench::runDirectorFrame(surface.get());  // the scene enters; nothing moves yet

    const int warmup = envInt("BM_WARMUP", 60);
    const int frames = envInt("BM_FRAMES", 300);
    // The script values rooted here go before the host that roots them.
    {
        std::vector<double> frameMs;
        std::vector<double> scriptMs;
        std::vector<double> scriptCpuMs;
        double cpuStart = 0.0;
        JS::RootedValue ignored(host->getGlobalContext());
        for (int frame = 0; frame < warmup + frames; ++frame) {
            if (frame == warmup) {
                cpuStart = threadCpuMs();
            }
            const double start = nowMs();
            const double cpuBefore = threadClockMs();
            if (!callGlobal(host, "bmStep", &ignored)) {
                std::fprintf(stderr, "script bunnymark: the step failed\n");
                return result;
            }
            const double cpuAfter = threadClockMs();
            const double stepped = nowMs();
            lark::bench::runDirectorFrame(surface.get());
            const double end = nowMs();
            if (frame >= warmup) {
                frameMs.push_back(end - start);
                scriptMs.push_back(stepped - start);
                scriptCpuMs.push_back(cpuAfter - cpuBefore);
            }
        }
        result.mainCpuMs = (threadCpuMs() - cpuStart) / frames;
        result.medianMs = lark::bench::median(frameMs);
        result.scriptMs = lark::bench::median(scriptMs);
        result.scriptCpuMs = lark::bench::median(scriptCpuMs);
        JS::RootedValue checksum(host->getGlobalContext());
        result.ok = callGlobal(host, "bmChecksum", &checksum) && checksum.isNumber();
        result.checksum = result.ok ? checksum.toNumber() : 0.0;
    }
    lark::Director::getInstance()->end();
    lark::bench::runDirectorFrame(surface.get());
    lark::ScriptEngineManager::getInstance()->removeScriptEngine();
    ScriptingCore::destroyInstance();
    return result;
}

void printResult(const CellResult& cell, bool mallocSettings) {
    std::printf(
        "RESULT peer=lark-script-sprite n=%d size=%d median_ms=%.3f main_cpu_ms=%.3f script_ms=%.3f "
        "script_cpu_ms=%.3f script_ns_per_sprite=%.1f mallopt=%s chk=%.0f\n",
        cell.count, cell.size, cell.medianMs, cell.mainCpuMs, cell.scriptMs, cell.scriptCpuMs,
        cell.scriptCpuMs * 1e6 / cell.count, mallocSettings ? "on" : "off", cell.checksum);
    std::fflush(stdout);
}

// One cell in a child process (each run needs a fresh director and host);
// its result comes back through a pipe.
CellResult runCellInChild(int count, int size, bool native) {
    CellResult result;
    result.count = count;
    result.size = size;
    int fds[2];
    if (pipe(fds) != 0) {
        return result;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (native) {
            runNativeEngine(count, size);
        }
        const CellResult cell = runScriptFrames(count, size);
        const bool written = write(fds[1], &cell, sizeof cell) == static_cast<ssize_t>(sizeof cell);
        std::fflush(stdout);
        std::_Exit(written && cell.ok ? 0 : 1);
    }
    close(fds[1]);
    if (child > 0 && read(fds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) {
        result.ok = false;
    }
    close(fds[0]);
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
    return result;
}

// The same-run LÖVE figures, when asked for: one per cell, in order.
using LoveRuns = std::vector<lark::bench::PeerFigures>;

void printSameRunLove(const std::vector<CellResult>& cells, const LoveRuns& loveRuns) {
    if (loveRuns.empty()) {
        return;
    }
    std::printf("\nthe same cells beside LÖVE 11.4 SpriteBatch run now (xvfb-run)\n");
    std::printf("%-10s %-22s %-22s %s\n", "cell", "lark wall / cpu ms", "LÖVE wall / cpu ms",
                "ratio wall (cpu)");
    for (size_t i = 0; i < cells.size() && i < loveRuns.size(); ++i) {
        const CellResult& cell = cells[i];
        const lark::bench::PeerFigures& love = loveRuns[i];
        char cellName[32];
        std::snprintf(cellName, sizeof cellName, "%dk x %d", cell.count / 1000, cell.size);
        if (!cell.ok || !love.ok) {
            std::printf("%-10s %s\n", cellName, !cell.ok ? "the engine run failed" : "the LÖVE run failed");
            continue;
        }
        std::printf("%-10s %7.2f / %-12.2f %7.2f / %-12.2f %.2f (%.2f)\n", cellName, cell.medianMs,
                    cell.mainCpuMs, love.medianMs, love.mainCpuMs, cell.medianMs / love.medianMs,
                    love.mainCpuMs > 0 ? cell.mainCpuMs / love.mainCpuMs : 0.0);
    }
    std::fflush(stdout);
}

void printTable(const std::vector<CellResult>& cells, bool mallocSettings) {
    std::printf("\nscript-driven sprites vs LÖVE 11.4 SpriteBatch (LuaJIT), malloc settings %s\n",
                mallocSettings ? "on" : "off (default malloc)");
    std::printf("%-10s %-22s %-22s %-14s %-12s %s\n", "cell", "lark wall / cpu ms", "LÖVE wall / cpu ms",
                "script ms", "ns/sprite", "ratio wall (cpu)");
    for (const CellResult& cell : cells) {
        const LoveFigures* love = loveFigures(cell.count, cell.size);
        const double loveWall = love == nullptr ? 0 : (mallocSettings ? love->wallMsMalloc : love->wallMs);
        const double loveCpu = love == nullptr ? 0 : (mallocSettings ? love->cpuMsMalloc : love->cpuMs);
        char cellName[32];
        std::snprintf(cellName, sizeof cellName, "%dk x %d", cell.count / 1000, cell.size);
        if (!cell.ok) {
            std::printf("%-10s failed\n", cellName);
            continue;
        }
        std::printf("%-10s %7.2f / %-12.2f %7.2f / %-12.2f %-14.2f %-12.1f %.2f (%.2f)\n", cellName,
                    cell.medianMs, cell.mainCpuMs, loveWall, loveCpu, cell.scriptCpuMs,
                    cell.scriptCpuMs * 1e6 / cell.count, loveWall > 0 ? cell.medianMs / loveWall : 0.0,
                    loveCpu > 0 ? cell.mainCpuMs / loveCpu : 0.0);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    bool mallocSettings = true;
    bool native = true;
    bool all = false;
    bool love = false;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-mallopt") == 0) {
            mallocSettings = false;
        } else if (std::strcmp(argv[i], "--no-native") == 0) {
            native = false;
        } else if (std::strcmp(argv[i], "--all") == 0) {
            all = true;
        } else if (std::strcmp(argv[i], "--love") == 0) {
            love = true;
        } else {
            numbers.push_back(std::atoi(argv[i]));
        }
    }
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
    std::string noLove;
    if (love && !lark::bench::lovePeerAvailable(&noLove)) {
        std::printf("INFO no same-run LÖVE figures: %s\n", noLove.c_str());
        love = false;
    }
    std::vector<CellResult> cells;
    LoveRuns loveRuns;
    if (all) {
        for (const LoveFigures& cell : kLove) {
            cells.push_back(runCellInChild(cell.count, cell.size, native));
            if (cells.back().ok) {
                printResult(cells.back(), mallocSettings);
            }
            if (love) {
                loveRuns.push_back(lark::bench::runLovePeer(cell.count, cell.size, mallocSettings));
            }
        }
    } else {
        const int count = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 10000;
        const int size = numbers.size() > 1 && numbers[1] > 1 ? numbers[1] : 8;
        if (native) {
            runNativeEngine(count, size);
        }
        cells.push_back(runScriptFrames(count, size));
        if (!cells.back().ok) {
            return 1;
        }
        printResult(cells.back(), mallocSettings);
        if (love) {
            loveRuns.push_back(lark::bench::runLovePeer(count, size, mallocSettings));
        }
    }
    printTable(cells, mallocSettings);
    printSameRunLove(cells, loveRuns);
    for (const CellResult& cell : cells) {
        if (!cell.ok) {
            return 1;
        }
    }
    return 0;
}
