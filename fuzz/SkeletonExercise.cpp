/*
 * Runs a reader's callback against a recording loader and then puts the resulting skeleton data
 * through structural checks and posing. The checks come before the posing because worldVertices
 * uses slot indexes to address its own array. Posing walks every skin, and within it every
 * animation at several times, computing vertices after each step. The data is disposed before the
 * loader's log is compared, so attachments released with it are counted.
 */
#include "fuzz/SkeletonExercise.h"

#include <algorithm>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "lark/skeleton/Animation.h"
#include "lark/skeleton/Attachment.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/EventTimeline.h"
#include "lark/skeleton/RegionAttachment.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/SlotData.h"
#include "lark/skeleton/Timeline.h"
#include "lark/skeleton/VertexAttachment.h"
#include "tests/skeleton/support/RecordingAttachmentLoader.h"

namespace lark {
namespace fuzz {
namespace {

using namespace skel;

// Room for every event an application can fire: each key before and after
// a loop's wrap.
size_t eventRoom(const skSkeletonData* data) {
    size_t most = 0;
    for (int a = 0; a < data->animationsCount; ++a) {
        const skAnimation* animation = data->animations[a];
        for (int t = 0; t < animation->timelinesCount; ++t) {
            if (animation->timelines[t]->type == SK_TIMELINE_EVENT) {
                most = std::max(
                    most,
                    size_t(reinterpret_cast<const skEventTimeline*>(animation->timelines[t])->framesCount));
            }
        }
    }
    // One buffer serves all animations, so the longest event timeline decides: 3 keys give room
    // for 7. The extra place keeps the buffer non-empty when there are no events at all.
    return 2 * most + 1;
}

void checkData(const skSkeletonData* data, const char* target) {
    for (int i = 0; i < data->bonesCount; ++i) {
        const skBoneData* bone = data->bones[i];
        fuzzCheck(bone->index == i, target, "a bone's index is its place");
        // A root has no parent and passes. For the others, the order lets a single forward pass
        // over the bones meet each parent before its children.
        fuzzCheck(bone->parent == nullptr || bone->parent->index < i, target,
                  "a parent comes before its child");
    }
    for (int i = 0; i < data->slotsCount; ++i) {
        fuzzCheck(data->slots[i]->index == i, target, "a slot's index is its place");
        fuzzCheck(data->slots[i]->boneData != nullptr, target, "a slot has a bone");
    }
}

void worldVertices(const skSkeleton* skeleton, const char* target) {
    std::vector<bool> seen(size_t(skeleton->slotsCount), false);
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        const skSlot* slot = skeleton->drawOrder[i];
        // As many entries are visited as there are slots, so with no repeats none can be missing
        // either. Indexing seen this way relies on checkData having found each slot's index equal
        // to its place.
        fuzzCheck(slot != nullptr && !seen[size_t(slot->data->index)], target,
                  "the draw order shows each slot once");
        seen[size_t(slot->data->index)] = true;
        const skAttachment* attachment = slot->attachment;
        if (attachment == nullptr) {
            continue;
        }
        if (attachment->type == SK_ATTACHMENT_REGION) {
            // Four corners with an x and a y each.
            float corners[8];
            skRegionAttachment_computeWorldVertices(reinterpret_cast<const skRegionAttachment*>(attachment),
                                                    slot->bone, corners);
            touch(corners, sizeof(corners));
        } else {
            // Every type other than a region is read as a vertex attachment here.
            // worldVerticesLength counts floats, not points, so it sizes the array directly.
            const auto* vertices = reinterpret_cast<const skVertexAttachment*>(attachment);
            std::vector<float> world(size_t(vertices->worldVerticesLength));
            skVertexAttachment_computeWorldVertices(vertices, slot, world.data());
            touch(world.data(), world.size() * sizeof(float));
        }
    }
}

void pose(skSkeletonData* data, const char* target) {
    skSkeleton* skeleton = skSkeleton_create(data);
    std::vector<skEvent*> events(eventRoom(data));
    // The pass at -1 poses with no skin set, so data without skins is still exercised. The setup
    // pose is restored once per skin, so each animation starts from where the previous one left
    // the skeleton.
    for (int s = -1; s < data->skinsCount; ++s) {
        skSkeleton_setSkin(skeleton, s < 0 ? nullptr : data->skins[s]);
        skSkeleton_setToSetupPose(skeleton);
        skSkeleton_updateWorldTransform(skeleton);
        worldVertices(skeleton, target);
        for (int a = 0; a < data->animationsCount; ++a) {
            const skAnimation* animation = data->animations[a];
            const float d = animation->duration;
            // Before the start, inside, at the end and past it, then back to an early time. A
            // duration of 2 gives -1, 0, 0.67, 2, 3.25 and 0.1, so the last step runs from 3.25 to
            // 0.1 with time going backwards.
            const float times[] = {-1, 0, d / 3, d, d * 1.5f + 0.25f, 0.1f};
            float lastTime = -1;
            for (size_t t = 0; t < sizeof(times) / sizeof(times[0]); ++t) {
                // Starts at zero for each application, so the check below bounds a single call and
                // not a running total.
                int count = 0;
                skAnimation_mix(animation, skeleton, lastTime, times[t], int(t % 2), events.data(), &count,
                                t % 3 == 0 ? 0.5f : 1.0f);
                fuzzCheck(size_t(count) <= events.size(), target,
                          "an application fires each key at most twice");
                lastTime = times[t];
                skSkeleton_updateWorldTransform(skeleton);
                worldVertices(skeleton, target);
            }
        }
    }
    skSkeleton_dispose(skeleton);
}

}  // namespace

float skeletonScale(unsigned char selector) {
    static const float kScales[] = {1, 2, 0.5f, -1};
    // The mask keeps the low two bits, so any byte is a valid choice: 6 selects index 2, a scale
    // of 0.5.
    return kScales[selector & 3];
}

void exerciseSkeletonRead(const char* target, float scale, const SkeletonRead& read) {
    test::RecordingAttachmentLoader loader;
    loader.leaveOut("x");
    loader.refuse("y");
    std::optional<std::string> error;
    skSkeletonData* data = read(loader.get(), scale, &error);
    if (data == nullptr) {
        fuzzCheck(error.has_value() && !error->empty(), target, "a failed read says why");
    } else {
        fuzzCheck(!error.has_value(), target, "a read that gives a skeleton reports no error");
        checkData(data, target);
        pose(data, target);
        skSkeletonData_dispose(data);
    }
    // This holds for a failed read too: whatever the reader had configured before giving up must
    // already be disposed.
    fuzzCheck(loader.count("configure ") == loader.count("dispose "), target,
              "every configured attachment is disposed with the data");
}

}  // namespace fuzz
}  // namespace lark
