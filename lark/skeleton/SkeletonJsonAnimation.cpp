// The animations of a skeleton JSON document (JsonSkeletonRead,
// SkeletonJsonRead.h): one timeline per keyed property, grouped as slots,
// bones, IK, transform, paths, deform, draw order and events.
#include <cstring>

#include "lark/skeleton/Animation.h"
#include "lark/skeleton/BoneTimelines.h"
#include "lark/skeleton/ConstraintTimelines.h"
#include "lark/skeleton/DeformTimeline.h"
#include "lark/skeleton/DrawOrderTimeline.h"
#include "lark/skeleton/Event.h"
#include "lark/skeleton/EventData.h"
#include "lark/skeleton/EventTimeline.h"
#include "lark/skeleton/IkConstraintData.h"
#include "lark/skeleton/Json.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/PathConstraintData.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/SkeletonJsonRead.h"
#include "lark/skeleton/Skin.h"
#include "lark/skeleton/SlotTimelines.h"
#include "lark/skeleton/TransformConstraintData.h"
#include "lark/skeleton/VertexAttachment.h"

namespace skel {
namespace {

// The members of every entry of a group ("slots": slot -> timelines).
int countEntryMembers(const Json* group) {
    // For "slots" with one slot that has color and attachment and another that has only color, the
    // sum is 2 + 1 = 3. A null group, meaning an absent section, gives 0.
    int count = 0;
    for (const Json* entry = group != nullptr ? group->child : nullptr; entry != nullptr;
         entry = entry->next) {
        count += entry->size;
    }
    return count;
}

// A key without a time counts as a key at 0.
float frameTime(const Json* frame) {
    return Json_getFloat(frame, "time", 0);
}

// Letter case matters here, so "Rotate" does not match "rotate". The null check covers nodes that
// have no key, such as array elements.
bool named(const Json* node, const char* name) {
    return node->name != nullptr && std::strcmp(node->name, name) == 0;
}

}  // namespace

// Gives the capacity of an animation's timeline array before anything is read. The sections nest
// differently: slots, bones and paths hold timelines one level below each entry, ik and transform
// hold one per constraint, deform holds them below skin and slot, and drawOrder and events are one
// each. Two slot timelines, one ik entry and an events list give 2 + 1 + 1 = 4. A new kind of
// timeline must be counted here as well, or appending it would run past the array.
int skJson_countTimelines(const Json* map) {
    int count = countEntryMembers(Json_getItem(map, "slots")) +
                countEntryMembers(Json_getItem(map, "bones")) + countEntryMembers(Json_getItem(map, "paths"));
    if (const Json* ik = Json_getItem(map, "ik")) count += ik->size;
    if (const Json* transform = Json_getItem(map, "transform")) count += transform->size;
    if (const Json* deform = Json_getItem(map, "deform")) {
        // Each skin is itself a group of slots, so the entry count runs once for every skin.
        for (const Json* skin = deform->child; skin != nullptr; skin = skin->next) {
            count += countEntryMembers(skin);
        }
    }
    if (Json_getItem(map, "drawOrder") != nullptr) ++count;
    if (Json_getItem(map, "events") != nullptr) ++count;
    return count;
}

// Does not check the capacity: the array must have been sized by skJson_countTimelines for the
// same animation. The readers append a timeline as soon as it is created, so that one whose keys
// turn out bad is released with the animation.
void skJson_appendTimeline(skAnimation* animation, skTimeline* timeline) {
    animation->timelines[animation->timelinesCount++] = timeline;
}

void skJson_extendDuration(skAnimation* animation, float lastKeyTime) {
    if (lastKeyTime > animation->duration) {
        animation->duration = lastKeyTime;
    }
}

// Needs the slots, bones, constraints, skins and events to be complete, because the timelines
// refer to them by index or pointer. The name of an animation is its key in the section.
bool JsonSkeletonRead::readAnimations(const Json* root) {
    const Json* animations = Json_getItem(root, "animations");
    if (animations == nullptr) {
        return true;
    }
    data->animations = skNewArray<skAnimation*>(size_t(animations->size));
    for (const Json* map = animations->child; map != nullptr; map = map->next) {
        // Room for every timeline the document holds; the count grows as
        // they are read.
        skAnimation* animation = skAnimation_create(map->name, skJson_countTimelines(map));
        animation->timelinesCount = 0;
        if (!readAnimation(map, animation)) {
            // The animation is not in data yet, so disposing data would miss it; it has to be
            // released here together with the timelines appended so far.
            skAnimation_dispose(animation);
            return false;
        }
        // Only a completely read animation is stored and counted.
        data->animations[data->animationsCount++] = animation;
    }
    return true;
}

// The calls fix the order in which timelines stand in the animation: slots, bones, constraints,
// paths, deform, draw order, events. Absent groups are skipped. On false the animation is left
// half filled, and readAnimations disposes of it.
bool JsonSkeletonRead::readAnimation(const Json* map, skAnimation* animation) {
    if (!readSlotTimelines(map, animation) || !readBoneTimelines(map, animation) ||
        !readConstraintTimelines(map, animation) || !readPathTimelines(map, animation) ||
        !readDeformTimelines(map, animation)) {
        return false;
    }
    if (const Json* drawOrder = Json_getItem(map, "drawOrder")) {
        if (!readDrawOrderTimeline(drawOrder, animation)) {
            return false;
        }
    }
    if (const Json* events = Json_getItem(map, "events")) {
        if (!readEventTimeline(events, animation)) {
            return false;
        }
    }
    return true;
}

bool JsonSkeletonRead::frameList(const Json* frames, const char* name) {
    // No frames would leave the timeline without a last key and its curve
    // table without blocks.
    if (frames->type != Json_Array || frames->size == 0) {
        return fail("Timeline without frames: ", name);
    }
    return true;
}

// Sets the curve of the segment that runs from this key to the next, so three keys have two
// segments and the key at index 2 is ignored. A key with no curve, an unknown text or an array of
// another size leaves its segment as the timeline was created, without an error.
void JsonSkeletonRead::readCurve(const Json* frame, skCurveTimeline* timeline, int frameIndex,
                                 int frameCount) {
    // The last frame starts no segment.
    if (frameIndex >= frameCount - 1) {
        return;
    }
    const Json* curve = Json_getItem(frame, "curve");
    if (curve == nullptr) {
        return;
    }
    if (curve->type == Json_String && std::strcmp(curve->valueString, "stepped") == 0) {
        skCurveTimeline_setStepped(timeline, frameIndex);
    } else if (curve->type == Json_Array && curve->size == 4) {
        // The size check above guarantees that the three next pointers followed here exist.
        const Json* c = curve->child;
        skCurveTimeline_setCurve(timeline, frameIndex, c->valueFloat, c->next->valueFloat,
                                 c->next->next->valueFloat, c->next->next->next->valueFloat);
    }
}

// Entries are grouped by slot and then by timeline type. The slot name is resolved once for all
// timelines of that slot, and a name or type that is not known fails the whole read.
bool JsonSkeletonRead::readSlotTimelines(const Json* map, skAnimation* animation) {
    const Json* slots = Json_getItem(map, "slots");
    for (const Json* slotMap = slots != nullptr ? slots->child : nullptr; slotMap != nullptr;
         slotMap = slotMap->next) {
        const int slotIndex = indexOfSlot(slotMap->name);
        if (slotIndex < 0) {
            return fail("Slot not found: ", slotMap->name);
        }
        for (const Json* frames = slotMap->child; frames != nullptr; frames = frames->next) {
            // Checked before anything is created, so the else branch below can only be an
            // attachment timeline.
            if (!named(frames, "color") && !named(frames, "attachment")) {
                return fail("Invalid timeline type for a slot: ", frames->name);
            }
            if (!frameList(frames, frames->name)) {
                return false;
            }
            // frameList has made sure this is at least 1, which the access to the last key further
            // down relies on.
            const int count = frames->size;
            int i = 0;
            if (named(frames, "color")) {
                skColorTimeline* timeline = skColorTimeline_create(count);
                timeline->slotIndex = slotIndex;
                // Appended before the keys are read, because the return for a missing color below
                // would otherwise lose the timeline.
                skJson_appendTimeline(animation, &timeline->super.super);
                for (const Json* frame = frames->child; frame != nullptr; frame = frame->next, ++i) {
                    const char* text = Json_getString(frame, "color", nullptr);
                    if (text == nullptr) {
                        return missing("color");
                    }
                    float r = 0, g = 0, b = 0, a = 0;
                    skJson_readColor(text, &r, &g, &b, &a);
                    skColorTimeline_setFrame(timeline, i, frameTime(frame), r, g, b, a);
                    readCurve(frame, &timeline->super, i, count);
                }
                // The frames array is flat, with kColorEntries values per key and the time first.
                // With 3 keys the last time is at 2 * kColorEntries. Taking the last key as the
                // latest relies on keys being listed in order of time.
                skJson_extendDuration(animation, timeline->frames[(count - 1) * kColorEntries]);
            } else {
                skAttachmentTimeline* timeline = skAttachmentTimeline_create(count);
                timeline->slotIndex = slotIndex;
                skJson_appendTimeline(animation, &timeline->super);
                for (const Json* frame = frames->child; frame != nullptr; frame = frame->next, ++i) {
                    // The node is fetched instead of its text, so that an absent name, which is an
                    // error, can be told from a name that is null, which is a valid key.
                    const Json* name = Json_getItem(frame, "name");
                    if (name == nullptr) {
                        return missing("name");
                    }
                    // null clears the slot.
                    skAttachmentTimeline_setFrame(timeline, i, frameTime(frame), name->valueString);
                }
                // This timeline keeps only times in frames, one per key, so no entry size is
                // involved.
                skJson_extendDuration(animation, timeline->frames[count - 1]);
            }
        }
    }
    return true;
}

// Works like the slot timelines, but the four types share one timeline struct, so the key loop and
// the duration step are common to all of them.
bool JsonSkeletonRead::readBoneTimelines(const Json* map, skAnimation* animation) {
    const Json* bones = Json_getItem(map, "bones");
    for (const Json* boneMap = bones != nullptr ? bones->child : nullptr; boneMap != nullptr;
         boneMap = boneMap->next) {
        const int boneIndex = indexOfBone(boneMap->name);
        if (boneIndex < 0) {
            return fail("Bone not found: ", boneMap->name);
        }
        for (const Json* frames = boneMap->child; frames != nullptr; frames = frames->next) {
            // Rotation is kept apart because its keys hold one angle instead of x and y, and
            // translation because its values are lengths.
            const bool rotate = named(frames, "rotate");
            const bool translate = named(frames, "translate");
            // With other names refused here, the last case of the choice below can only be shear.
            if (!rotate && !translate && !named(frames, "scale") && !named(frames, "shear")) {
                return fail("Invalid timeline type for a bone: ", frames->name);
            }
            if (!frameList(frames, frames->name)) {
                return false;
            }
            const int count = frames->size;
            skBoneTimeline* timeline = rotate                   ? skRotateTimeline_create(count)
                                       : translate              ? skTranslateTimeline_create(count)
                                       : named(frames, "scale") ? skScaleTimeline_create(count)
                                                                : skShearTimeline_create(count);
            timeline->boneIndex = boneIndex;
            skJson_appendTimeline(animation, &timeline->super.super);
            // Only translations are lengths; scale and shear keys are not scaled.
            const float valueScale = translate ? scale : 1;
            int i = 0;
            for (const Json* frame = frames->child; frame != nullptr; frame = frame->next, ++i) {
                if (rotate) {
                    // An angle is not a length, so no scale is applied.
                    skRotateTimeline_setFrame(timeline, i, frameTime(frame),
                                              Json_getFloat(frame, "angle", 0));
                } else {
                    // Scale and shear keys go through the translate setter too, as they have the
                    // same layout of time, x and y. With a reader scale of 0.5 a translate x of 40
                    // is stored as 20, while a scale x of 1.5 stays 1.5.
                    skTranslateTimeline_setFrame(timeline, i, frameTime(frame),
                                                 Json_getFloat(frame, "x", 0) * valueScale,
                                                 Json_getFloat(frame, "y", 0) * valueScale);
                }
                readCurve(frame, &timeline->super, i, count);
            }
            // The step between keys differs by layout; using the wrong one would read some other
            // value as the last time.
            const int entries = rotate ? kRotateEntries : kTranslateEntries;
            skJson_extendDuration(animation, timeline->frames[(count - 1) * entries]);
        }
    }
    return true;
}

// Reads the ik group and then the transform group. Both hold one list of keys per constraint,
// without a level for the timeline type, because each kind of constraint has a single timeline
// that carries all its values.
bool JsonSkeletonRead::readConstraintTimelines(const Json* map, skAnimation* animation) {
    const Json* ik = Json_getItem(map, "ik");
    for (const Json* frames = ik != nullptr ? ik->child : nullptr; frames != nullptr; frames = frames->next) {
        // An unknown constraint would index past the skeleton's constraints.
        int index = 0;
        // Goes through the constraints in order and stops at the first with this name. Running to
        // the end leaves index equal to the count, which is the sign for an unknown name.
        while (index < data->ikConstraintsCount &&
               !skTextEquals(data->ikConstraints[index]->name, frames->name)) {
            ++index;
        }
        if (index == data->ikConstraintsCount) {
            return fail("IK constraint not found: ", frames->name);
        }
        if (!frameList(frames, frames->name)) {
            return false;
        }
        const int count = frames->size;
        skIkConstraintTimeline* timeline = skIkConstraintTimeline_create(count);
        // The timeline stores a position and no pointer, so it fits every skeleton instance that
        // keeps its constraints in the order of data->ikConstraints.
        timeline->ikConstraintIndex = index;
        skJson_appendTimeline(animation, &timeline->super.super);
        int i = 0;
        for (const Json* frame = frames->child; frame != nullptr; frame = frame->next, ++i) {
            // The flag becomes 1 or -1 exactly as in readIkConstraints, so keyed and setup values
            // can be compared or swapped directly.
            skIkConstraintTimeline_setFrame(timeline, i, frameTime(frame), Json_getFloat(frame, "mix", 1),
                                            Json_getInt(frame, "bendPositive", 1) ? 1 : -1);
            readCurve(frame, &timeline->super, i, count);
        }
        // The same last key rule as for colors, with the entry size of the IK layout.
        skJson_extendDuration(animation, timeline->frames[(count - 1) * kIkConstraintEntries]);
    }

    const Json* transform = Json_getItem(map, "transform");
    for (const Json* frames = transform != nullptr ? transform->child : nullptr; frames != nullptr;
         frames = frames->next) {
        // The same search as for IK, over the transform constraints, with the count again meaning
        // not found.
        int index = 0;
        while (index < data->transformConstraintsCount &&
               !skTextEquals(data->transformConstraints[index]->name, frames->name)) {
            ++index;
        }
        if (index == data->transformConstraintsCount) {
            return fail("Transform constraint not found: ", frames->name);
        }
        if (!frameList(frames, frames->name)) {
            return false;
        }
        const int count = frames->size;
        skTransformConstraintTimeline* timeline = skTransformConstraintTimeline_create(count);
        timeline->transformConstraintIndex = index;
        skJson_appendTimeline(animation, &timeline->super.super);
        int i = 0;
        for (const Json* frame = frames->child; frame != nullptr; frame = frame->next, ++i) {
            // A mix that a key leaves out counts as 1. It is not taken from the constraint's setup
            // values.
            skTransformConstraintTimeline_setFrame(
                timeline, i, frameTime(frame), Json_getFloat(frame, "rotateMix", 1),
                Json_getFloat(frame, "translateMix", 1), Json_getFloat(frame, "scaleMix", 1),
                Json_getFloat(frame, "shearMix", 1));
            readCurve(frame, &timeline->super, i, count);
        }
        skJson_extendDuration(animation, timeline->frames[(count - 1) * kTransformConstraintEntries]);
    }
    return true;
}

// Grouped by constraint and then by type. It needs the constraint definitions as well as their
// positions, because the setup modes decide how keys are scaled.
bool JsonSkeletonRead::readPathTimelines(const Json* map, skAnimation* animation) {
    const Json* paths = Json_getItem(map, "paths");
    for (const Json* pathMap = paths != nullptr ? paths->child : nullptr; pathMap != nullptr;
         pathMap = pathMap->next) {
        // First match by name, as for the other constraints; index ends at the count when there is
        // none.
        int index = 0;
        while (index < data->pathConstraintsCount &&
               !skTextEquals(data->pathConstraints[index]->name, pathMap->name)) {
            ++index;
        }
        if (index == data->pathConstraintsCount) {
            return fail("Path constraint not found: ", pathMap->name);
        }
        const skPathConstraintData* constraint = data->pathConstraints[index];
        for (const Json* frames = pathMap->child; frames != nullptr; frames = frames->next) {
            const bool position = named(frames, "position");
            const bool spacing = named(frames, "spacing");
            // An unknown type is passed over here, where the slot and bone readers fail. It has
            // still been counted by skJson_countTimelines, so the array may have more room than is
            // used in the end.
            if (!position && !spacing && !named(frames, "mix")) {
                continue;
            }
            if (!frameList(frames, frames->name)) {
                return false;
            }
            const int count = frames->size;
            int i = 0;
            if (position || spacing) {
                // Position and spacing timelines share one struct and one setter, each key holding
                // a time and a single value. Only the create function differs.
                skPathConstraintPositionTimeline* timeline =
                    position ? skPathConstraintPositionTimeline_create(count)
                             : skPathConstraintSpacingTimeline_create(count);
                timeline->pathConstraintIndex = index;
                skJson_appendTimeline(animation, &timeline->super.super);
                // Fixed positions and length or fixed spacings are lengths.
                const bool scaled = position ? constraint->positionMode == SK_POSITION_MODE_FIXED
                                             : constraint->spacingMode != SK_SPACING_MODE_PERCENT;
                // With a reader scale of 0.5, a key of 80 for a fixed position is stored as 40,
                // but a percent key of 0.25 stays 0.25. Keys have to follow the setup values here,
                // or an animated position would be in other units than the one it replaces.
                const float valueScale = scaled ? scale : 1;
                for (const Json* frame = frames->child; frame != nullptr; frame = frame->next, ++i) {
                    // The value stands under the timeline's own name, so a key in a "spacing" list
                    // carries a "spacing" member. That lets one loop read both types.
                    skPathConstraintPositionTimeline_setFrame(
                        timeline, i, frameTime(frame), Json_getFloat(frame, frames->name, 0) * valueScale);
                    readCurve(frame, &timeline->super, i, count);
                }
                skJson_extendDuration(animation,
                                      timeline->frames[(count - 1) * kPathConstraintPositionEntries]);
            } else {
                // Mixes are proportions and take no scale. Both default to 1 when a key leaves
                // them out.
                skPathConstraintMixTimeline* timeline = skPathConstraintMixTimeline_create(count);
                timeline->pathConstraintIndex = index;
                skJson_appendTimeline(animation, &timeline->super.super);
                for (const Json* frame = frames->child; frame != nullptr; frame = frame->next, ++i) {
                    skPathConstraintMixTimeline_setFrame(timeline, i, frameTime(frame),
                                                         Json_getFloat(frame, "rotateMix", 1),
                                                         Json_getFloat(frame, "translateMix", 1));
                    readCurve(frame, &timeline->super, i, count);
                }
                skJson_extendDuration(animation, timeline->frames[(count - 1) * kPathConstraintMixEntries]);
            }
        }
    }
    return true;
}

// Reads three levels: skin, slot, then attachment. The attachment must already exist in that skin,
// so the skins have to be read and linked meshes resolved before this runs.
bool JsonSkeletonRead::readDeformTimelines(const Json* map, skAnimation* animation) {
    const Json* deform = Json_getItem(map, "deform");
    for (const Json* skinMap = deform != nullptr ? deform->child : nullptr; skinMap != nullptr;
         skinMap = skinMap->next) {
        skSkin* skin = skSkeletonData_findSkin(data, skinMap->name);
        if (skin == nullptr) {
            return fail("Skin not found: ", skinMap->name);
        }
        for (const Json* slotMap = skinMap->child; slotMap != nullptr; slotMap = slotMap->next) {
            const int slotIndex = indexOfSlot(slotMap->name);
            if (slotIndex < 0) {
                return fail("Slot not found: ", slotMap->name);
            }
            for (const Json* frames = slotMap->child; frames != nullptr; frames = frames->next) {
                // The slot index is part of the lookup, because the same attachment name may
                // appear under several slots of a skin.
                skAttachment* found = skSkin_getAttachment(skin, slotIndex, frames->name);
                if (found == nullptr) {
                    return fail("Attachment not found: ", frames->name);
                }
                // Only attachments made of vertices have something to deform; the others give null
                // here and fail the read.
                skVertexAttachment* attachment = skReader_vertexAttachment(found);
                if (attachment == nullptr) {
                    return fail("Attachment cannot be deformed: ", frames->name);
                }
                if (!frameList(frames, frames->name)) {
                    return false;
                }
                const int count = frames->size;
                const int length = skReader_deformLength(attachment);
                // Every key is stored with all its values, however few the document lists, so the
                // cost is length times count. It is charged before the timeline is allocated. The
                // product is formed in 64 bits: a length of 100000 with 30000 keys is 3000000000,
                // which does not fit a 32-bit int.
                if (!skReader_takeBudget(&budget, int64_t(length) * count)) {
                    return fail("Skeleton data too large: ", frames->name);
                }
                skDeformTimeline* timeline = skDeformTimeline_create(count, length);
                timeline->slotIndex = slotIndex;
                // The timeline refers to the attachment without owning it; the attachment belongs
                // to the skin it was found in.
                timeline->attachment = attachment;
                skJson_appendTimeline(animation, &timeline->super.super);
                // One scratch buffer serves all keys of this timeline. Both the failure return
                // inside the loop and the normal end have to release it.
                float* frameVertices = skNewArray<float>(size_t(length));
                int i = 0;
                for (const Json* frame = frames->child; frame != nullptr; frame = frame->next, ++i) {
                    // A key lists only a run of values, so those left by the previous key must be
                    // cleared first, or they would carry over into this one.
                    for (int v = 0; v < length; ++v) frameVertices[v] = 0;
                    if (const Json* vertices = Json_getItem(frame, "vertices")) {
                        const int start = Json_getInt(frame, "offset", 0);
                        // For a length of 8 and an offset of 4, up to 4 values fit. An offset
                        // beyond the length makes the difference negative, so even an empty list
                        // is refused. Start is known not to be negative when the subtraction is
                        // made, so it cannot overflow.
                        if (start < 0 || vertices->size > length - start) {
                            skMemory_free(frameVertices);
                            return fail("Deform keys do not fit the attachment: ", frames->name);
                        }
                        int v = start;
                        for (const Json* value = vertices->child; value != nullptr; value = value->next) {
                            // Vertex values are lengths and take the scale. The check above keeps
                            // v below length for the whole list.
                            frameVertices[v++] = value->valueFloat * scale;
                        }
                    }
                    // Runs for every key, including one without vertices, and only once the listed
                    // values are in place, since it works on the complete buffer.
                    skReader_finishDeformFrame(attachment, frameVertices, length);
                    // The buffer is overwritten by the next key and freed after the loop, so the
                    // timeline must not hold on to the pointer.
                    skDeformTimeline_setFrame(timeline, i, frameTime(frame), frameVertices);
                    readCurve(frame, &timeline->super, i, count);
                }
                skMemory_free(frameVertices);
                // Times and vertices are kept apart in this timeline, so frames has one entry per
                // key.
                skJson_extendDuration(animation, timeline->frames[count - 1]);
            }
        }
    }
    return true;
}

// Each key lists the slots that move and by how much, and DrawOrderKeys turns the list into a
// complete order. The slots must have been read, as their number sets the size of every order.
bool JsonSkeletonRead::readDrawOrderTimeline(const Json* frames, skAnimation* animation) {
    if (!frameList(frames, "drawOrder")) {
        return false;
    }
    const int count = frames->size;
    const int slotsCount = data->slotsCount;
    skDrawOrderTimeline* timeline = skDrawOrderTimeline_create(count, slotsCount);
    skJson_appendTimeline(animation, &timeline->super);
    DrawOrderKeys keys(slotsCount);
    // Carries a failure out of the nested loops: break leaves the inner loop, and the outer
    // condition then ends the other.
    bool ok = true;
    int i = 0;
    for (const Json* frame = frames->child; ok && frame != nullptr; frame = frame->next, ++i) {
        const Json* offsetList = Json_getItem(frame, "offsets");
        if (offsetList == nullptr) {
            // A key without offsets is stored with a null order instead of a list, so it takes
            // nothing from the budget.
            skDrawOrderTimeline_setFrame(timeline, i, frameTime(frame), nullptr);
            continue;
        }
        // Each slot moves once, so there are at most as many offsets as slots.
        if (offsetList->size > slotsCount) {
            ok = fail("Invalid draw order offset: ", animation->name);
            break;
        }
        // Each remaining key stores one entry per slot, even when a single slot moves. With 200
        // slots, a key that moves one of them still costs 200.
        if (!skReader_takeBudget(&budget, slotsCount)) {
            ok = fail("Skeleton data too large: ", animation->name);
            break;
        }
        int n = 0;
        for (const Json* offset = offsetList->child; offset != nullptr; offset = offset->next, ++n) {
            const char* slotName = Json_getString(offset, "slot", nullptr);
            // The size check above keeps n within the scratch arrays, which are made for
            // slotsCount entries. The index is stored first and tested after; a failure makes the
            // order below be skipped.
            keys.slots()[n] = indexOfSlot(slotName);
            if (keys.slots()[n] < 0) {
                ok = fail("Slot not found: ", slotName);
                break;
            }
            keys.offsets()[n] = Json_getInt(offset, "offset", 0);
        }
        // Only built when every slot of the key was found, since after a break the last pair is
        // incomplete. A null result means that the offsets do not give a valid order.
        const int* drawOrder = ok ? keys.build(n) : nullptr;
        if (ok && drawOrder == nullptr) {
            ok = fail("Invalid draw order offset: ", animation->name);
        }
        if (ok) {
            skDrawOrderTimeline_setFrame(timeline, i, frameTime(frame), drawOrder);
        }
    }
    // After a failure the later keys have no times yet, so the last one must not be read.
    if (ok) {
        skJson_extendDuration(animation, timeline->frames[count - 1]);
    }
    return ok;
}

// Creates one event object per key and stores them in a single timeline. A key names its event
// definition, so the events section must have been read before.
bool JsonSkeletonRead::readEventTimeline(const Json* frames, skAnimation* animation) {
    if (!frameList(frames, "events")) {
        return false;
    }
    const int count = frames->size;
    skEventTimeline* timeline = skEventTimeline_create(count);
    skJson_appendTimeline(animation, &timeline->super);
    int i = 0;
    for (const Json* frame = frames->child; frame != nullptr; frame = frame->next, ++i) {
        const char* name = Json_getString(frame, "name", nullptr);
        skEventData* eventData = skSkeletonData_findEvent(data, name);
        if (eventData == nullptr) {
            return fail("Event not found: ", name);
        }
        skEvent* event = skEvent_create(eventData, frameTime(frame));
        // A value that the key leaves out comes from the definition: with an int of 3 there, a key
        // without "int" also gets 3, while an explicit 0 stays 0. The same holds for the float and
        // the text.
        event->intValue = Json_getInt(frame, "int", eventData->intValue);
        event->floatValue = Json_getFloat(frame, "float", eventData->floatValue);
        skSetText(&event->stringValue, Json_getString(frame, "string", eventData->stringValue));
        // The event is handed to the timeline at once and no other reference is kept here, so a
        // later key that fails leaves the earlier events reachable through the animation.
        skEventTimeline_setFrame(timeline, i, event);
    }
    // As in the attachment timeline, frames holds one time per key, and frameList has ensured that
    // there is a last one.
    skJson_extendDuration(animation, timeline->frames[count - 1]);
    return true;
}

}  // namespace skel
