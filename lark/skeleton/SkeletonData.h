// The setup data of a skeleton as a reader loaded it: bones (parents before
// children), slots in setup draw order, skins, events, animations and the
// three kinds of constraint definitions. Built once, then only read: any
// number of skeleton instances share it. It owns everything below it,
// attachments and timelines included; the attachment loader that
// configured the attachments must outlive it.
#pragma once

namespace skel {

struct skAnimation;
struct skBoneData;
struct skEventData;
struct skIkConstraintData;
struct skPathConstraintData;
struct skSkin;
struct skSlotData;
struct skTransformConstraintData;

struct skSkeletonData {
    char* version;  // may be null
    char* hash;     // may be null
    float width, height;
    int bonesCount;
    skBoneData** bones;
    int slotsCount;
    skSlotData** slots;
    int skinsCount;
    skSkin** skins;
    skSkin* defaultSkin;  // borrowed: also an element of skins
    int eventsCount;
    skEventData** events;
    int animationsCount;
    skAnimation** animations;
    int ikConstraintsCount;
    skIkConstraintData** ikConstraints;
    int transformConstraintsCount;
    skTransformConstraintData** transformConstraints;
    int pathConstraintsCount;
    skPathConstraintData** pathConstraints;
};

skSkeletonData* skSkeletonData_create();
void skSkeletonData_dispose(skSkeletonData* self);

// Lookups by exact name, first match from index 0; null or -1 when missing.
skBoneData* skSkeletonData_findBone(const skSkeletonData* self, const char* name);
int skSkeletonData_findBoneIndex(const skSkeletonData* self, const char* name);
skSlotData* skSkeletonData_findSlot(const skSkeletonData* self, const char* name);
int skSkeletonData_findSlotIndex(const skSkeletonData* self, const char* name);
skSkin* skSkeletonData_findSkin(const skSkeletonData* self, const char* name);
skEventData* skSkeletonData_findEvent(const skSkeletonData* self, const char* name);
skAnimation* skSkeletonData_findAnimation(const skSkeletonData* self, const char* name);
skIkConstraintData* skSkeletonData_findIkConstraint(const skSkeletonData* self, const char* name);
skTransformConstraintData* skSkeletonData_findTransformConstraint(const skSkeletonData* self,
                                                                  const char* name);
skPathConstraintData* skSkeletonData_findPathConstraint(const skSkeletonData* self, const char* name);

}  // namespace skel
