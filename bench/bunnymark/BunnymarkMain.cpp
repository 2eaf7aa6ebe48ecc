// lark_bunnymark: the sprite workload through the engine beside the raw
// GLES2 loop, in one run.
//
//   lark_bunnymark                       the whole table and the visit runs
//   lark_bunnymark --cells 10000x8,...   chosen cells only
//   lark_bunnymark --no-mallopt          without the malloc settings
//   lark_bunnymark --engine N S          one engine run (RESULT line)
//   lark_bunnymark --visit N static|moving
//
// The bunnies are Sprites; LARK_BUNNYMARK_NODE=quad makes them the minimal
// QuadBunny instead, for comparison. LARK_BUNNYMARK_TINTED=1 draws the white
// bunnies with the vertex colour, as if they were tinted (the renderer
// leaves it out for opaque white sprites).
//
// Each run is a process of its own, started with LP_NUM_THREADS=4 and
// vblank_mode=0. The raw loop runs as its "flush every 4096 sprites"
// variant (BM_RAW=chunk16 BM_RAW_CHUNK=4096 BM_RAW_FLUSH=1), the practical
// limit on Mesa's llvmpipe. With the malloc settings (the default) every
// process starts as the client does (pelu::applyMallocSettings:
// mallopt(M_MMAP_THRESHOLD, 32 MiB), mallopt(M_TRIM_THRESHOLD, 2e9)); the
// raw loop gets BM_MALLOPT=1, which makes the same calls. BM_WARMUP and BM_FRAMES shorten the runs for a
// quick look. LARK_BUNNYMARK_RAW names another raw program than the one built beside.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BunnyField.h"
#include "EngineRuns.h"
#include "ResultLine.h"
#include "app/ios/MallocSettings.h"

namespace {

using lark::bench::parseResult;
using lark::bench::runForLine;
using lark::bench::selfPath;
using Figures = lark::bench::PeerFigures;

std::string rawPath() {
    const char* chosen = std::getenv("LARK_BUNNYMARK_RAW");
    return chosen != nullptr && *chosen != '\0' ? chosen : LARK_BUNNYMARK_RAW;
}

std::string environment(bool mallopt) {
    return std::string("env LP_NUM_THREADS=4 vblank_mode=0 BM_MALLOPT=") + (mallopt ? "1" : "0") + " ";
}

// The client's settings, when the orchestrator asks for them.
void applyMallocSettingsIfAsked() {
    const char* wanted = std::getenv("BM_MALLOPT");
    if (wanted != nullptr && std::atoi(wanted) != 0) {
        pelu::applyMallocSettings();
    }
}

std::vector<std::pair<int, int>> parseCells(const char* text) {
    std::vector<std::pair<int, int>> cells;
    std::string rest = text;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string cell = rest.substr(0, comma);
        int n = 0;
        int s = 0;
        if (std::sscanf(cell.c_str(), "%dx%d", &n, &s) == 2 && n > 0 && s > 1) {
            cells.emplace_back(n, s);
        } else {
            std::fprintf(stderr, "bunnymark: cell \"%s\" is not NxS; skipped\n", cell.c_str());
        }
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    return cells;
}

int runTable(const std::vector<std::pair<int, int>>& cells, bool mallopt) {
    const std::string self = selfPath();
    const std::string raw = rawPath();
    std::printf("bunnymark: 960x640 headless, LP_NUM_THREADS=4, vblank_mode=0, malloc settings %s\n",
                mallopt ? "on (M_MMAP_THRESHOLD 32 MiB, M_TRIM_THRESHOLD 2e9)" : "off (glibc defaults)");
    std::printf(
        "engine: a Scene of one %s per bunny, the Director's frame, present\n",
        lark::bench::BunnyField::drawsQuadBunnies() ? "QuadBunny (LARK_BUNNYMARK_NODE=quad)" : "Sprite");
    std::printf("raw: %s, flush every 4096 sprites\n", raw.c_str());
    std::printf("%8s %4s | %10s %10s | %10s %10s | %6s %6s | %12s\n", "N", "S", "engine ms", "main cpu",
                "raw ms", "main cpu", "wall x", "cpu x", "engine us/spr");
    std::fflush(stdout);
    for (const auto& cell : cells) {
        const std::string args = " " + std::to_string(cell.first) + " " + std::to_string(cell.second);
        const Figures rawFigures = parseResult(
            runForLine(environment(mallopt) +
                           "BM_RAW=chunk16 BM_RAW_CHUNK=4096 BM_RAW_FLUSH=1 BM_PEER=raw-gles2-flush4k " +
                           raw + args + " 2>/dev/null",
                       "RESULT"));
        const Figures engine = parseResult(
            runForLine(environment(mallopt) + self + " --engine" + args + " 2>/dev/null", "RESULT"));
        if (!engine.ok || !rawFigures.ok) {
            std::printf("%8d %4d | %s\n", cell.first, cell.second,
                        !engine.ok ? "the engine run failed" : "the raw run failed (LARK_BUNNYMARK_RAW?)");
            continue;
        }
        std::printf("%8d %4d | %10.2f %10.2f | %10.2f %10.2f | %6.3f %6.3f | %12.3f%s\n", cell.first,
                    cell.second, engine.medianMs, engine.mainCpuMs, rawFigures.medianMs, rawFigures.mainCpuMs,
                    engine.medianMs / rawFigures.medianMs, engine.mainCpuMs / rawFigures.mainCpuMs,
                    engine.mainCpuMs * 1000.0 / cell.first,
                    engine.chk == rawFigures.chk ? "" : "  (positions differ from the raw run!)");
        std::fflush(stdout);
    }
    std::printf("visit + queue (no drawing), one node per bunny:\n");
    for (const int n : {10000, 100000}) {
        for (const char* mode : {"static", "moving"}) {
            const std::string line = runForLine(
                environment(mallopt) + self + " --visit " + std::to_string(n) + " " + mode + " 2>/dev/null",
                "VISIT");
            std::printf("  %s\n", line.empty() ? "the visit run failed" : line.c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    applyMallocSettingsIfAsked();
    if (argc == 4 && std::strcmp(argv[1], "--engine") == 0) {
        return lark::bench::runEngineFrames(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    if (argc == 4 && std::strcmp(argv[1], "--visit") == 0) {
        return lark::bench::runVisitOnly(std::atoi(argv[2]), std::strcmp(argv[3], "moving") == 0);
    }
    bool mallopt = true;
    std::vector<std::pair<int, int>> cells = {{10000, 8},  {50000, 8},  {100000, 8},
                                              {10000, 32}, {50000, 32}, {100000, 32}};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-mallopt") == 0) {
            mallopt = false;
        } else if (std::strcmp(argv[i], "--cells") == 0 && i + 1 < argc) {
            cells = parseCells(argv[++i]);
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--cells NxS,...] [--no-mallopt] | --engine N S | --visit N static|moving\n",
                argv[0]);
            return 2;
        }
    }
    return runTable(cells, mallopt);
}
