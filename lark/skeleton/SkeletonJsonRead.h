// One read of a skeleton JSON document (SkeletonJson.h): the sections in
// document order, each reporting the first error through fail(), which
// stores the message on the reader and returns false for the caller to
// pass up. Shared by the reader's source files; not for other callers.
#pragma once

#include <cstdint>

#include "lark/skeleton/NameIndex.h"
#include "lark/skeleton/ReaderSupport.h"

namespace skel {

struct Json;
struct skAnimation;
struct skBoneData;
struct skSlotData;
struct skCurveTimeline;
struct skSkeletonData;
struct skSkeletonJson;
struct skSkin;
struct skTimeline;
struct skVertexAttachment;

class JsonSkeletonRead {
public:
    JsonSkeletonRead(skSkeletonJson* reader, skSkeletonData* data);

    bool fail(const char* text, const char* name);
    // A required member the document leaves out.
    bool missing(const char* member) { return fail("Required member missing: ", member); }

    bool readHeader(const Json* root);
    bool readBones(const Json* root);
    bool readSlots(const Json* root);
    bool readIkConstraints(const Json* root);
    bool readTransformConstraints(const Json* root);
    bool readPathConstraints(const Json* root);
    bool readSkins(const Json* root);  // SkeletonJsonAttachments.cpp
    bool readEvents(const Json* root);
    bool readAnimations(const Json* root);  // SkeletonJsonAnimation.cpp

    // The bones and slots read so far, by name (first of a name); null or -1.
    int indexOfBone(const char* name) const { return _bones.find(name); }
    int indexOfSlot(const char* name) const { return _slots.find(name); }
    skBoneData* boneNamed(const char* name) const;
    skSlotData* slotNamed(const char* name) const;

    skSkeletonJson* reader;
    skSkeletonData* data;
    float scale;
    int64_t budget = kReaderDerivedBudget;

private:
    NameIndex _bones;
    NameIndex _slots;

    bool readSkin(const Json* skinMap, skSkin* skin);
    bool readAttachment(const Json* map, const char* key, skSkin* skin, int slotIndex);
    bool readVertices(const Json* map, skVertexAttachment* attachment, int worldVerticesLength);
    bool readAnimation(const Json* map, skAnimation* animation);
    bool readSlotTimelines(const Json* map, skAnimation* animation);
    bool readBoneTimelines(const Json* map, skAnimation* animation);
    bool readConstraintTimelines(const Json* map, skAnimation* animation);
    bool readPathTimelines(const Json* map, skAnimation* animation);
    bool readDeformTimelines(const Json* map, skAnimation* animation);
    bool readDrawOrderTimeline(const Json* frames, skAnimation* animation);
    bool readEventTimeline(const Json* frames, skAnimation* animation);
    // The frame list of a timeline: an array with at least one frame.
    bool frameList(const Json* frames, const char* name);
    void readCurve(const Json* frame, skCurveTimeline* timeline, int frameIndex, int frameCount);
};

// RRGGBBAA: each pair / 255; a text not 8 long gives -1 for all four, a
// pair not entirely hexadecimal -1 for its component.
void skJson_readColor(const char* text, float* r, float* g, float* b, float* a);
// The room an animation needs: one timeline per keyed property.
int skJson_countTimelines(const Json* map);
// Appends the timeline as soon as it is made, so that the animation
// disposes it if reading its frames fails.
void skJson_appendTimeline(skAnimation* animation, skTimeline* timeline);
// The animation lasts at least until this key.
void skJson_extendDuration(skAnimation* animation, float lastKeyTime);

}  // namespace skel
