// The skeletal runtime's speed, each figure beside a reference measured in
// the same run, printed with their ratios:
//
//   pose   ns per bone of two mixed animations applied and world
//          transforms updated on 100 skeletons of 40 bones with an IK, a
//          transform and a path constraint each, beside ns per node of a
//          4,000-node lark::Node tree of the same shape given the same local
//          transforms and asked for world transforms; heap blocks asked for
//          by the frames after the first.
//   frames 100 animated skeletons of 40 bones and 30 region attachments
//          (about 3,000 quads) updated and drawn by the director's frame
//          into a headless 960 x 640 surface, beside 3,000 moving sprites
//          drawn the same way, in turns: frame medians, their ratio and the
//          main thread's CPU time per frame; heap blocks asked for by
//          update, apply and draw after the warm-up.
//   read   the binary read of a 100-bone, 30-animation skeleton beside the
//          JSON read of the same description, and the JSON read beside
//          RapidJSON's DOM parse of the same text.
//
// Measured with the client's allocator settings, as the client starts
// (--system-malloc: without them).
//
//   lark_skeleton_bench [frames] [runs] [--system-malloc]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ios/MallocSettings.h"
#include "bench/skeleton/FrameBench.h"
#include "bench/skeleton/PoseBench.h"
#include "bench/skeleton/ReadBench.h"

int main(int argc, char** argv) {
    bool systemMalloc = false;
    int numbers[2] = {600, 7};
    int given = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--system-malloc") == 0) {
            systemMalloc = true;
        } else if (given < 2) {
            numbers[given++] = std::atoi(argv[i]);
        }
    }
    const int frames = numbers[0];
    const int runs = numbers[1];
    if (frames < 1 || runs < 1) {
        std::fprintf(stderr, "usage: lark_skeleton_bench [frames] [runs] [--system-malloc]\n");
        return 2;
    }
    if (!systemMalloc) {
        pelu::applyMallocSettings();
    }
    std::printf("allocator: %s\n", systemMalloc ? "the system's settings" : "the client's settings");

    const lark::bench::PoseFigures pose = lark::bench::measurePose(frames, runs);
    if (pose.bones == 0) return 1;
    std::printf("pose: %d bones, %d frames, median of %d runs each, in turns\n", pose.bones, frames, runs);
    std::printf("  skeleton apply + world update  %8.1f ns per bone\n", pose.skeletonNanosecondsPerBone);
    std::printf("  lark::Node locals + world      %8.1f ns per node\n", pose.nodeNanosecondsPerNode);
    std::printf("  ratio skeleton / node          %8.2f (goal: at most 1.5)\n",
                pose.skeletonNanosecondsPerBone / pose.nodeNanosecondsPerNode);
    std::printf("  heap blocks after frame 1      %8lld in %d frames\n",
                static_cast<long long>(pose.allocationsAfterFirstFrame), frames);

    const lark::bench::FrameFigures drawn = lark::bench::measureFrames(frames / 2 > 0 ? frames / 2 : 1, 3);
    if (!drawn.ok) return 1;
    std::printf("frames: %d skeletons (%d quads) beside %d sprites, 960x640 headless, medians, in turns\n",
                drawn.skeletons, drawn.quads, drawn.sprites);
    std::printf("  skeleton frame                 %8.2f ms (main thread CPU %.2f ms)\n",
                drawn.skeletonFrameMs, drawn.skeletonMainCpuMs);
    std::printf("  sprite frame                   %8.2f ms (main thread CPU %.2f ms)\n", drawn.spriteFrameMs,
                drawn.spriteMainCpuMs);
    std::printf("  ratio skeleton / sprites       %8.2f (goal: at most 2)\n",
                drawn.skeletonFrameMs / drawn.spriteFrameMs);
    std::printf("  heap blocks after warm-up      %8lld in %d frames (update, apply, draw, render)\n",
                static_cast<long long>(drawn.allocationsAfterWarmUp), drawn.countedFrames);

    const lark::bench::ReadFigures read = lark::bench::measureReads(runs * 5);
    if (!read.ok) {
        std::fprintf(stderr, "read: the large skeleton did not read\n");
        return 1;
    }
    std::printf("read: 100 bones, 30 animations, median of %d reads each, in turns\n", runs * 5);
    std::printf("  binary read                    %8.3f ms\n", read.binarySeconds * 1e3);
    std::printf("  JSON read                      %8.3f ms\n", read.jsonSeconds * 1e3);
    std::printf("  RapidJSON DOM parse            %8.3f ms\n", read.domSeconds * 1e3);
    std::printf("  ratio JSON / binary            %8.2f (goal: at least 3)\n",
                read.jsonSeconds / read.binarySeconds);
    std::printf("  ratio JSON / RapidJSON DOM     %8.2f (goal: at most 3)\n",
                read.jsonSeconds / read.domSeconds);
    return 0;
}
