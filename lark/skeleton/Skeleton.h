// The mutable pose of one skeleton, made from shared read-only data: a
// bone per bone definition, a slot per slot definition, a draw order, the
// current skin, an instance of every constraint, a tint, a time, mirror
// flags and a position.
//
// Each frame animations write local values (lark/skeleton/Animation.h),
// then skSkeleton_updateWorldTransform replays the update cache: the order,
// built once at creation, in which bones get their world transforms and
// constraints run, each after everything it reads.
#pragma once

namespace skel {

struct skAttachment;
struct skBone;
struct skIkConstraint;
struct skPathConstraint;
struct skSkeletonData;
struct skSkin;
struct skSlot;
struct skTransformConstraint;

enum skUpdateKind : int {
    SK_UPDATE_BONE = 0,
    SK_UPDATE_IK_CONSTRAINT = 1,
    SK_UPDATE_PATH_CONSTRAINT = 2,
    SK_UPDATE_TRANSFORM_CONSTRAINT = 3,
};

struct skUpdateEntry {
    skUpdateKind kind;
    void* object;  // the bone or constraint of that kind
};

struct skSkeleton {
    skSkeletonData* data;  // borrowed; must outlive the skeleton
    int bonesCount;
    skBone** bones;
    skBone* root;  // the first bone; null without bones
    int slotsCount;
    skSlot** slots;
    skSlot** drawOrder;  // back to front; borrowed slots
    int ikConstraintsCount;
    skIkConstraint** ikConstraints;
    skIkConstraint** ikConstraintsSorted;  // by level, rebuilt with the cache
    int transformConstraintsCount;
    skTransformConstraint** transformConstraints;
    int pathConstraintsCount;
    skPathConstraint** pathConstraints;
    skSkin* skin;  // borrowed; may be null
    float r, g, b, a;
    float time;
    int flipX, flipY;
    float x, y;
    int updateCacheCount;
    int updateCacheCapacity;
    skUpdateEntry* updateCache;  // grows through the process heap
};

skSkeleton* skSkeleton_create(skSkeletonData* data);
// The skeleton data is left alone.
void skSkeleton_dispose(skSkeleton* self);
// Rebuilds the update cache and the sorted IK list; creation runs it.
void skSkeleton_updateCache(skSkeleton* self);
void skSkeleton_updateWorldTransform(skSkeleton* self);

void skSkeleton_setToSetupPose(skSkeleton* self);
// Bones to their setup local transforms; constraint values to their
// definitions'.
void skSkeleton_setBonesToSetupPose(skSkeleton* self);
// The setup draw order; every slot to its setup colour and attachment.
void skSkeleton_setSlotsToSetupPose(skSkeleton* self);
// Advances the time only; poses nothing.
void skSkeleton_update(skSkeleton* self, float deltaTime);

skBone* skSkeleton_findBone(const skSkeleton* self, const char* boneName);
skSlot* skSkeleton_findSlot(const skSkeleton* self, const char* slotName);

// Changes skin: slots still showing the old skin's attachments take the new
// skin's of the same name; without an old skin, slots take the new skin's
// setup attachments. Null keeps every attachment shown.
void skSkeleton_setSkin(skSkeleton* self, skSkin* skin);
// 1 when set (null always is), 0 when no skin has the name.
int skSkeleton_setSkinByName(skSkeleton* self, const char* skinName);
// From the current skin, else the default skin; null when neither has it.
skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* self, int slotIndex,
                                                   const char* attachmentName);
skAttachment* skSkeleton_getAttachmentForSlotName(const skSkeleton* self, const char* slotName,
                                                  const char* attachmentName);
// 1 when the slot now shows the attachment (or, for a null name, nothing);
// 0 when the slot or the attachment is missing, the slot left unchanged.
int skSkeleton_setAttachment(skSkeleton* self, const char* slotName, const char* attachmentName);

}  // namespace skel
