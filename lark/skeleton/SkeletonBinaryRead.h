// One read of a binary skeleton file (SkeletonBinary.h): the sections in
// file order, each reporting the first error through fail(), which stores
// the message on the reader and returns false for the caller to pass up.
// Shared by the reader's source files; not for other callers.
#pragma once

#include <cstdint>

#include "lark/skeleton/BinaryInput.h"
#include "lark/skeleton/ReaderSupport.h"

namespace skel {

struct skAnimation;
struct skCurveTimeline;
struct skSkeletonBinary;
struct skSkeletonData;
struct skSkin;
struct skTimeline;

class BinarySkeletonRead {
public:
    BinarySkeletonRead(skSkeletonBinary* reader, skSkeletonData* data, const unsigned char* bytes,
                       int length);

    bool fail(const char* text, const char* name);
    // The input ended before what the current section promised.
    bool ended() { return fail("Unexpected end of skeleton data: ", section); }
    // A count of records of at least minBytes each, checked against the
    // bytes left before anything is allocated for them; -1 after failing.
    int readCount(int64_t minBytes);
    // An index below `limit`; -1 after failing with the text and the name.
    int readIndex(int limit, const char* text, const char* name);

    bool readHeader(int* nonessential);
    bool readBones(int nonessential);
    bool readSlots();
    bool readIkConstraints();
    bool readTransformConstraints();
    bool readPathConstraints();
    bool readSkins(int nonessential);
    bool readEvents();
    bool readAnimations();  // SkeletonBinaryAnimation.cpp

    skSkeletonBinary* reader;
    skSkeletonData* data;
    skBinaryInput input;
    float scale;
    int64_t budget = kReaderDerivedBudget;
    const char* section = "header";

private:
    // A skin block; *skin stays null for an empty default skin.
    bool readSkin(const char* name, bool isDefault, int nonessential, skSkin** skin);
    bool readAnimation(const char* name, skAnimation** animation);
    bool readCurve(skCurveTimeline* timeline, int frameIndex, int frameCount, const char* name);
    bool collect(skTimeline* timeline);
    bool readSlotTimelines(const char* animationName);
    bool readBoneTimelines(const char* animationName);
    bool readConstraintTimelines(const char* animationName);
    bool readPathTimelines(const char* animationName);
    bool readDeformTimelines(const char* animationName);
    bool readDrawOrderTimeline(const char* animationName);
    bool readEventTimeline(const char* animationName);

    // The timelines of the animation being read.
    skTimeline** _timelines = nullptr;
    int _timelinesCount = 0;
    int _timelinesCapacity = 0;
    float _duration = 0;

public:
    ~BinarySkeletonRead();
    BinarySkeletonRead(const BinarySkeletonRead&) = delete;
    BinarySkeletonRead& operator=(const BinarySkeletonRead&) = delete;
};

}  // namespace skel
