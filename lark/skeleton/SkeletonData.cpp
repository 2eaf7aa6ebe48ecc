/*
 * Creates and releases the setup data of a skeleton and finds its records by name. The public
 * lookups are thin typed wrappers over indexByName and findByName, which scan an array from the
 * front, so a lookup costs time in proportion to the number of records. Disposal sends each owned
 * array through disposeAll and then frees the texts and the struct itself.
 */
#include "lark/skeleton/SkeletonData.h"

#include "lark/skeleton/Animation.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/EventData.h"
#include "lark/skeleton/IkConstraintData.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/PathConstraintData.h"
#include "lark/skeleton/Skin.h"
#include "lark/skeleton/SlotData.h"
#include "lark/skeleton/TransformConstraintData.h"

namespace skel {
namespace {

// Every record searched by name keeps it in a field called name.
template <typename Record>
int indexByName(Record* const* records, int count, const char* name) {
    // With the names "a", "b", "a", a search for "a" stops at 0, so later duplicates stay hidden.
    // A count of 0 gives -1. Entries up to the match must not be null, because the name is read
    // without a check.
    for (int i = 0; i < count; ++i) {
        if (skTextEquals(records[i]->name, name)) {
            return i;
        }
    }
    return -1;
}

template <typename Record>
Record* findByName(Record* const* records, int count, const char* name) {
    const int index = indexByName(records, count, name);
    return index < 0 ? nullptr : records[index];
}

// Releases the records first and the array last, since the array holds the only path to them. Null
// entries are skipped, so a partly filled array can be passed.
template <typename Record>
void disposeAll(Record** records, int count, void (*dispose)(Record*)) {
    for (int i = 0; i < count; ++i) {
        if (records[i] != nullptr) {
            dispose(records[i]);
        }
    }
    skMemory_free(records);
}

}  // namespace

skSkeletonData* skSkeletonData_create() {
    return skNew<skSkeletonData>();
}

// Also ends a failed JSON read: the counts cover just the records stored so far, even where an
// array was allocated for more.
void skSkeletonData_dispose(skSkeletonData* self) {
    disposeAll(self->bones, self->bonesCount, skBoneData_dispose);
    disposeAll(self->slots, self->slotsCount, skSlotData_dispose);
    // This releases the default skin too, as it is one of these elements; disposing defaultSkin
    // separately would free it twice.
    disposeAll(self->skins, self->skinsCount, skSkin_dispose);
    disposeAll(self->events, self->eventsCount, skEventData_dispose);
    disposeAll(self->animations, self->animationsCount, skAnimation_dispose);
    disposeAll(self->ikConstraints, self->ikConstraintsCount, skIkConstraintData_dispose);
    disposeAll(self->transformConstraints, self->transformConstraintsCount,
               skTransformConstraintData_dispose);
    disposeAll(self->pathConstraints, self->pathConstraintsCount, skPathConstraintData_dispose);
    skMemory_free(self->hash);
    skMemory_free(self->version);
    skMemory_free(self);
}

skBoneData* skSkeletonData_findBone(const skSkeletonData* self, const char* name) {
    return findByName(self->bones, self->bonesCount, name);
}

// The result is the position in the bones array, which is also the index readBones gives the bone
// it creates there.
int skSkeletonData_findBoneIndex(const skSkeletonData* self, const char* name) {
    return indexByName(self->bones, self->bonesCount, name);
}

skSlotData* skSkeletonData_findSlot(const skSkeletonData* self, const char* name) {
    return findByName(self->slots, self->slotsCount, name);
}

int skSkeletonData_findSlotIndex(const skSkeletonData* self, const char* name) {
    return indexByName(self->slots, self->slotsCount, name);
}

skSkin* skSkeletonData_findSkin(const skSkeletonData* self, const char* name) {
    return findByName(self->skins, self->skinsCount, name);
}

skEventData* skSkeletonData_findEvent(const skSkeletonData* self, const char* name) {
    return findByName(self->events, self->eventsCount, name);
}

skAnimation* skSkeletonData_findAnimation(const skSkeletonData* self, const char* name) {
    return findByName(self->animations, self->animationsCount, name);
}

skIkConstraintData* skSkeletonData_findIkConstraint(const skSkeletonData* self, const char* name) {
    return findByName(self->ikConstraints, self->ikConstraintsCount, name);
}

skTransformConstraintData* skSkeletonData_findTransformConstraint(const skSkeletonData* self,
                                                                  const char* name) {
    return findByName(self->transformConstraints, self->transformConstraintsCount, name);
}

skPathConstraintData* skSkeletonData_findPathConstraint(const skSkeletonData* self, const char* name) {
    return findByName(self->pathConstraints, self->pathConstraintsCount, name);
}

}  // namespace skel
