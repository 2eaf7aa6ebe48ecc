/*
 * Builds a skeleton instance from shared data, poses it and answers lookups by name. Creation
 * makes the bones first, then the slots bound to them, then the constraints, and ends by building
 * the update cache, which posing later walks entry by entry. Instance arrays keep the order of the
 * data's arrays, so an index taken from the data also selects the matching bone or slot here.
 * Returning to the setup pose does not run the cache, so world transforms need
 * skSkeleton_updateWorldTransform afterwards.
 */
#include "lark/skeleton/Skeleton.h"

#include <cstdlib>

#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/IkConstraint.h"
#include "lark/skeleton/IkConstraintData.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/PathConstraint.h"
#include "lark/skeleton/PathConstraintData.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Skin.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/SlotData.h"
#include "lark/skeleton/TransformConstraint.h"
#include "lark/skeleton/TransformConstraintData.h"

namespace skel {
namespace {

// Links the bones in three passes, because each children array has to be sized before it can be
// filled. The first pass creates bones and counts children, the second allocates by that count and
// resets it, and the third uses the count as the write position. A bone with three children goes
// from 3 to 0, fills places 0, 1 and 2, and ends at 3 again.
void createBones(skSkeleton* self) {
    const skSkeletonData* data = self->data;
    self->bonesCount = data->bonesCount;
    self->bones = skNewArray<skBone*>(size_t(self->bonesCount));
    for (int i = 0; i < self->bonesCount; ++i) {
        skBoneData* boneData = data->bones[i];
        // Parents precede their children, so the parent already exists.
        skBone* parent = boneData->parent != nullptr ? self->bones[boneData->parent->index] : nullptr;
        self->bones[i] = skBone_create(boneData, self, parent);
        if (parent != nullptr) {
            ++parent->childrenCount;
        }
    }
    for (int i = 0; i < self->bonesCount; ++i) {
        skBone* bone = self->bones[i];
        bone->children = skNewArray<skBone*>(size_t(bone->childrenCount));
        // From here the count is a fill cursor; left at its old value, the next pass would write
        // past the end of the array.
        bone->childrenCount = 0;
    }
    for (int i = 0; i < self->bonesCount; ++i) {
        skBone* bone = self->bones[i];
        if (bone->parent != nullptr) {
            bone->parent->children[bone->parent->childrenCount++] = bone;
        }
    }
    self->root = self->bonesCount > 0 ? self->bones[0] : nullptr;
}

// Needs the bones in place, since each slot is bound to the bone at its definition's bone index.
// The draw order starts as a second array of the same slot pointers, so it can be reordered
// without disturbing the slots array, whose positions double as slot indices in skin lookups.
void createSlots(skSkeleton* self) {
    const skSkeletonData* data = self->data;
    self->slotsCount = data->slotsCount;
    self->slots = skNewArray<skSlot*>(size_t(self->slotsCount));
    self->drawOrder = skNewArray<skSlot*>(size_t(self->slotsCount));
    for (int i = 0; i < self->slotsCount; ++i) {
        skSlotData* slotData = data->slots[i];
        self->slots[i] = skSlot_create(slotData, self->bones[slotData->boneData->index]);
        self->drawOrder[i] = self->slots[i];
    }
}

// Shared by the three constraint kinds, which differ only in their types and in the create
// function passed in. Results keep the order of the definitions.
template <typename Constraint, typename Definition>
Constraint** createConstraints(skSkeleton* self, Definition* const* definitions, int count,
                               Constraint* (*create)(Definition*, const skSkeleton*)) {
    auto** constraints = skNewArray<Constraint*>(size_t(count));
    for (int i = 0; i < count; ++i) {
        constraints[i] = create(definitions[i], self);
    }
    return constraints;
}

template <typename Constraint>
void disposeConstraints(Constraint** constraints, int count, void (*dispose)(Constraint*)) {
    for (int i = 0; i < count; ++i) {
        dispose(constraints[i]);
    }
    skMemory_free(constraints);
}

}  // namespace

skSkeleton* skSkeleton_create(skSkeletonData* data) {
    auto* self = skNew<skSkeleton>();
    self->data = data;
    createBones(self);
    // The skin is null here, so setup attachments come from the default skin.
    createSlots(self);
    self->ikConstraintsCount = data->ikConstraintsCount;
    self->ikConstraints =
        createConstraints(self, data->ikConstraints, data->ikConstraintsCount, skIkConstraint_create);
    self->transformConstraintsCount = data->transformConstraintsCount;
    self->transformConstraints = createConstraints(
        self, data->transformConstraints, data->transformConstraintsCount, skTransformConstraint_create);
    self->pathConstraintsCount = data->pathConstraintsCount;
    self->pathConstraints =
        createConstraints(self, data->pathConstraints, data->pathConstraintsCount, skPathConstraint_create);
    self->r = 1;
    self->g = 1;
    self->b = 1;
    self->a = 1;
    // Runs last, as the cache is built from bones and constraints that must exist by now.
    skSkeleton_updateCache(self);
    return self;
}

void skSkeleton_dispose(skSkeleton* self) {
    // The cache grows through the process heap, unlike the arrays released with skMemory_free
    // below, so it has to go back through std::free.
    std::free(self->updateCache);
    for (int i = 0; i < self->bonesCount; ++i) {
        skBone_dispose(self->bones[i]);
    }
    skMemory_free(self->bones);
    for (int i = 0; i < self->slotsCount; ++i) {
        skSlot_dispose(self->slots[i]);
    }
    skMemory_free(self->slots);
    disposeConstraints(self->ikConstraints, self->ikConstraintsCount, skIkConstraint_dispose);
    skMemory_free(self->ikConstraintsSorted);
    disposeConstraints(self->transformConstraints, self->transformConstraintsCount,
                       skTransformConstraint_dispose);
    disposeConstraints(self->pathConstraints, self->pathConstraintsCount, skPathConstraint_dispose);
    // Only the array goes here: its slots are the same objects already disposed through the slots
    // array.
    skMemory_free(self->drawOrder);
    skMemory_free(self);
}

// Replays the cache in stored order, since an entry may read what an earlier one wrote. The kind
// is the sole record of what the untyped object pointer refers to, so it must match the cast in
// its case. The entry pointer and count are read once before the loop, so the cache must not be
// rebuilt while this runs.
void skSkeleton_updateWorldTransform(skSkeleton* self) {
    const skUpdateEntry* entries = self->updateCache;
    for (int i = 0, n = self->updateCacheCount; i < n; ++i) {
        const skUpdateEntry& entry = entries[i];
        switch (entry.kind) {
            case SK_UPDATE_BONE:
                skBone_updateWorldTransform(static_cast<skBone*>(entry.object));
                break;
            case SK_UPDATE_IK_CONSTRAINT:
                skIkConstraint_apply(static_cast<skIkConstraint*>(entry.object));
                break;
            case SK_UPDATE_TRANSFORM_CONSTRAINT:
                skTransformConstraint_apply(static_cast<skTransformConstraint*>(entry.object));
                break;
            case SK_UPDATE_PATH_CONSTRAINT:
                skPathConstraint_apply(static_cast<skPathConstraint*>(entry.object));
                break;
        }
    }
}

void skSkeleton_setToSetupPose(skSkeleton* self) {
    skSkeleton_setBonesToSetupPose(self);
    skSkeleton_setSlotsToSetupPose(self);
}

void skSkeleton_setBonesToSetupPose(skSkeleton* self) {
    for (int i = 0; i < self->bonesCount; ++i) {
        skBone_setToSetupPose(self->bones[i]);
    }
    // Mixes, bend direction, position and spacing live in the constraint instance, so a change
    // there leaves the shared definition intact to copy back from.
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        skIkConstraint* constraint = self->ikConstraints[i];
        constraint->bendDirection = constraint->data->bendDirection;
        constraint->mix = constraint->data->mix;
    }
    for (int i = 0; i < self->transformConstraintsCount; ++i) {
        skTransformConstraint* constraint = self->transformConstraints[i];
        const skTransformConstraintData* data = constraint->data;
        constraint->rotateMix = data->rotateMix;
        constraint->translateMix = data->translateMix;
        constraint->scaleMix = data->scaleMix;
        constraint->shearMix = data->shearMix;
    }
    for (int i = 0; i < self->pathConstraintsCount; ++i) {
        skPathConstraint* constraint = self->pathConstraints[i];
        const skPathConstraintData* data = constraint->data;
        constraint->position = data->position;
        constraint->spacing = data->spacing;
        constraint->rotateMix = data->rotateMix;
        constraint->translateMix = data->translateMix;
    }
}

void skSkeleton_setSlotsToSetupPose(skSkeleton* self) {
    for (int i = 0; i < self->slotsCount; ++i) {
        self->drawOrder[i] = self->slots[i];
    }
    for (int i = 0; i < self->slotsCount; ++i) {
        skSlot_setToSetupPose(self->slots[i]);
    }
}

void skSkeleton_update(skSkeleton* self, float deltaTime) {
    self->time += deltaTime;
}

// Scans in bone order, so with duplicate names the lowest index wins; an unmatched name gives
// null.
skBone* skSkeleton_findBone(const skSkeleton* self, const char* boneName) {
    for (int i = 0; i < self->bonesCount; ++i) {
        if (skTextEquals(self->bones[i]->data->name, boneName)) {
            return self->bones[i];
        }
    }
    return nullptr;
}

skSlot* skSkeleton_findSlot(const skSkeleton* self, const char* slotName) {
    for (int i = 0; i < self->slotsCount; ++i) {
        if (skTextEquals(self->slots[i]->data->name, slotName)) {
            return self->slots[i];
        }
    }
    return nullptr;
}

void skSkeleton_setSkin(skSkeleton* self, skSkin* skin) {
    if (skin != nullptr) {
        if (self->skin != nullptr) {
            // self->skin still holds the old skin here, which the swap needs to tell which
            // attachments came from it.
            skSkin_attachAll(skin, self, self->skin);
        } else {
            for (int i = 0; i < self->slotsCount; ++i) {
                skSlot* slot = self->slots[i];
                // A slot without a setup attachment name, or whose name the new skin lacks, keeps
                // what it shows.
                if (const char* name = slot->data->attachmentName) {
                    if (skAttachment* attachment = skSkin_getAttachment(skin, i, name)) {
                        skSlot_setAttachment(slot, attachment);
                    }
                }
            }
        }
    }
    // Stored last, because the choice above depends on the previous skin. A null skin skips
    // straight to this.
    self->skin = skin;
}

int skSkeleton_setSkinByName(skSkeleton* self, const char* skinName) {
    if (skinName == nullptr) {
        skSkeleton_setSkin(self, nullptr);
        return 1;
    }
    skSkin* skin = skSkeletonData_findSkin(self->data, skinName);
    if (skin == nullptr) {
        return 0;
    }
    skSkeleton_setSkin(self, skin);
    return 1;
}

skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* self, int slotIndex,
                                                   const char* attachmentName) {
    if (slotIndex == -1) {
        return nullptr;
    }
    // The current skin overrides the default skin name by name: a miss in it falls through to the
    // default instead of ending the search.
    if (self->skin != nullptr) {
        if (skAttachment* attachment = skSkin_getAttachment(self->skin, slotIndex, attachmentName)) {
            return attachment;
        }
    }
    if (self->data->defaultSkin != nullptr) {
        return skSkin_getAttachment(self->data->defaultSkin, slotIndex, attachmentName);
    }
    return nullptr;
}

skAttachment* skSkeleton_getAttachmentForSlotName(const skSkeleton* self, const char* slotName,
                                                  const char* attachmentName) {
    return skSkeleton_getAttachmentForSlotIndex(self, skSkeletonData_findSlotIndex(self->data, slotName),
                                                attachmentName);
}

int skSkeleton_setAttachment(skSkeleton* self, const char* slotName, const char* attachmentName) {
    for (int i = 0; i < self->slotsCount; ++i) {
        skSlot* slot = self->slots[i];
        if (!skTextEquals(slot->data->name, slotName)) {
            continue;
        }
        if (attachmentName == nullptr) {
            skSlot_setAttachment(slot, nullptr);
            return 1;
        }
        // The loop position serves as the slot index, because slots were created in data order.
        // Only the first slot with the name is tried: if its attachment is missing, the search
        // ends with 0 before the slot is touched.
        skAttachment* attachment = skSkeleton_getAttachmentForSlotIndex(self, i, attachmentName);
        if (attachment == nullptr) {
            return 0;
        }
        skSlot_setAttachment(slot, attachment);
        return 1;
    }
    return 0;
}

}  // namespace skel
