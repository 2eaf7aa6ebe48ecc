// The pose figure: 100 skeletons of 40 bones (one IK, one transform and one
// path constraint each) playing two animations, one mixed over the other,
// and their world transforms updated, beside a tree of 4,000 lark::Node in
// the same shape given the same local transforms and asked for their world
// transforms, in the same run.
#pragma once

#include <cstdint>

namespace lark {
namespace bench {

struct PoseFigures {
    int bones = 0;
    double skeletonNanosecondsPerBone = 0;
    double nodeNanosecondsPerNode = 0;
    // Heap blocks asked for by the skeleton frames after the first.
    int64_t allocationsAfterFirstFrame = -1;
};

// Medians over `runs` runs of `frames` frames each.
PoseFigures measurePose(int frames, int runs);

}  // namespace bench
}  // namespace lark
