/*
 * Brings a decoded track into the form playback needs: positions within int, skews that turn the
 * short way and a closing frame. A last check reports tracks whose positions fall back. For data
 * below version 0.3 the track's duration doubles as the running position, so frames must be
 * appended in order before the finish step.
 */
#include "lark/studio/armature/ArmatureTrackRules.h"

#include <climits>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/studio/armature/ArmatureRecords.h"

namespace larkstudio {
namespace armature_track {

namespace {

constexpr double kTrackPi = 3.141592653589793;
constexpr double kTrackTwoPi = 2.0 * kTrackPi;
// Data versions, compared as floats.
constexpr float kSummedPositionsBelow = 0.3f;
constexpr float kUnwrappedSkewsBelow = 1.0f;

// Moves `earlier` a whole turn toward `later` when they lie more than half a
// turn apart.
void unwrapPair(float later, float* earlier) {
    // With later at 3 and earlier at -3 the difference is 6, so earlier becomes about 3.28. One
    // turn at most is added.
    const double difference = double(later) - double(*earlier);
    if (difference < -kTrackPi || difference > kTrackPi) {
        *earlier = static_cast<float>(difference < 0 ? *earlier - kTrackTwoPi : *earlier + kTrackTwoPi);
    }
}

}  // namespace

int toFramePosition(double frames) {
    // The negated test also catches NaN, for which the comparison is false, so NaN never reaches
    // the cast.
    if (!(frames > double(INT_MIN))) {
        return frames != frames ? 0 : INT_MIN;
    }
    return frames < double(INT_MAX) ? static_cast<int>(frames) : INT_MAX;
}

void unwrapSkews(MovementBoneData* track) {
    const size_t count = track->frameList.size();
    // Going backwards, each frame is compared with a neighbour already moved. An empty track makes
    // no pass.
    for (size_t j = count; j-- > 1;) {
        FrameData* later = track->frameList.at(j);
        FrameData* earlier = track->frameList.at(j - 1);
        unwrapPair(later->skewX, &earlier->skewX);
        unwrapPair(later->skewY, &earlier->skewY);
    }
}

void appendClosingFrame(MovementBoneData* track) {
    FrameData* last = track->frameList.back();
    if (last == nullptr) {
        return;
    }
    auto* closing = new FrameData();
    closing->copy(last);
    closing->frameIndex = toFramePosition(track->duration);
    track->addFrameData(closing);
    closing->release();
}

void appendVersionedFrame(MovementBoneData* track, FrameData* frame, float dataVersion) {
    if (dataVersion < kSummedPositionsBelow) {
        // Taken before the duration grows: from 0, durations 5 and 3 give positions 0 and 5, and a
        // closing frame at 8.
        frame->frameIndex = toFramePosition(track->duration);
        track->duration += float(frame->duration);
    }
    track->addFrameData(frame);
    frame->release();
}

void finishVersionedTrack(MovementBoneData* track, float dataVersion) {
    if (dataVersion < kUnwrappedSkewsBelow) {
        unwrapSkews(track);
    }
    if (dataVersion < kSummedPositionsBelow) {
        appendClosingFrame(track);
    }
}

bool hasOrderedFrames(const MovementBoneData* track, const std::string& fileName) {
    // Starting at 0 lets one comparison reject negative positions too; equal neighbours pass.
    int previous = 0;
    for (const FrameData* frame : track->frameList) {
        if (frame->frameIndex < previous) {
            lark::log("DataReaderHelper: %s: track \"%s\" has frame position %d after %d; track dropped",
                      lark::printableName(fileName).c_str(), lark::printableName(track->name).c_str(),
                      frame->frameIndex, previous);
            return false;
        }
        previous = frame->frameIndex;
    }
    return true;
}

}  // namespace armature_track
}  // namespace larkstudio
