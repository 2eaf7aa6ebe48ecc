// The animations of a binary skeleton file (BinarySkeletonRead,
// SkeletonBinaryRead.h): slot, bone, IK, transform, path and deform
// timelines, then draw order and events, each frame followed by a curve
// except the last.
#include "lark/skeleton/Animation.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/BoneTimelines.h"
#include "lark/skeleton/ConstraintTimelines.h"
#include "lark/skeleton/DeformTimeline.h"
#include "lark/skeleton/DrawOrderTimeline.h"
#include "lark/skeleton/Event.h"
#include "lark/skeleton/EventData.h"
#include "lark/skeleton/EventTimeline.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/PathConstraintData.h"
#include "lark/skeleton/SkeletonBinary.h"
#include "lark/skeleton/SkeletonBinaryRead.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Skin.h"
#include "lark/skeleton/SlotData.h"
#include "lark/skeleton/SlotTimelines.h"
#include "lark/skeleton/VertexAttachment.h"

namespace skel {
namespace {

// Fewest bytes of one frame (time and values, a curve byte when not last).
constexpr int64_t kMinAttachmentFrameBytes = 4 + 1;
// Time and a packed colour.
constexpr int64_t kMinColorFrameBytes = 4 + 4;
constexpr int64_t kMinRotateFrameBytes = 4 + 4;
constexpr int64_t kMinTranslateFrameBytes = 4 + 8;
// Time, mix and one signed byte for the bend direction.
constexpr int64_t kMinIkFrameBytes = 4 + 4 + 1;
// Time and four mixes.
constexpr int64_t kMinTransformFrameBytes = 4 + 16;
constexpr int64_t kMinPathPositionFrameBytes = 4 + 4;
constexpr int64_t kMinPathMixFrameBytes = 4 + 8;
// A frame without changed vertices is only its time and a zero count, however many vertices the
// attachment has.
constexpr int64_t kMinDeformFrameBytes = 4 + 1;
constexpr int64_t kMinDrawOrderFrameBytes = 4 + 1;
// Time, event index, integer, float and the flag that says whether a text follows.
constexpr int64_t kMinEventFrameBytes = 4 + 1 + 1 + 4 + 1;
constexpr int64_t kMinTimelineBytes = 1 + 1;
constexpr int64_t kMinGroupBytes = 1 + 1;
// Attachment name and frame count.
constexpr int64_t kMinDeformAttachmentBytes = 1 + 1;
constexpr int64_t kMinOffsetBytes = 1 + 1;
// The name and eight counts, one for each list an animation stores: slots, bones, IK, transform,
// path, deform, draw order and events. Each count is present even when it is zero.
constexpr int64_t kMinAnimationBytes = 1 + 8;

// Values of the curve byte that stands between two frames.
constexpr int kCurveTypeLinear = 0;
constexpr int kCurveTypeStepped = 1;
constexpr int kCurveTypeBezier = 2;

}  // namespace

// Takes ownership of the timeline in every case: it is listed for the destructor, or disposed here
// when the list cannot grow. Callers collect a timeline before filling it, so they can return at
// any later point without cleaning up.
bool BinarySkeletonRead::collect(skTimeline* timeline) {
    if (_timelinesCount == _timelinesCapacity) {
        // The list starts at 16 places and doubles, so the 17th timeline moves it to 32. It is
        // kept from one animation to the next.
        const int capacity = _timelinesCapacity > 0 ? _timelinesCapacity * 2 : 16;
        auto** grown = skNewArray<skTimeline*>(size_t(capacity));
        // The old list is still in place at this point, so the destructor can dispose the
        // timelines collected earlier.
        if (grown == nullptr) {
            skTimeline_dispose(timeline);
            return fail("Out of memory: ", section);
        }
        for (int i = 0; i < _timelinesCount; ++i) grown[i] = _timelines[i];
        skMemory_free(_timelines);
        _timelines = grown;
        _timelinesCapacity = capacity;
    }
    _timelines[_timelinesCount++] = timeline;
    return true;
}

// Reads how the timeline moves from this frame to the next. It does not test for overrun itself;
// callers do that after their frame loop.
bool BinarySkeletonRead::readCurve(skCurveTimeline* timeline, int frameIndex, int frameCount,
                                   const char* name) {
    // The last frame has no next one and so no curve byte: with 3 frames, bytes follow frames 0
    // and 1 only. Reading one here would shift everything after it.
    if (frameIndex >= frameCount - 1) {
        return true;
    }
    switch (skBinaryInput_readByte(&input)) {
        // Nothing is set, because linear is how a frame behaves without a curve.
        case kCurveTypeLinear:
            return true;
        case kCurveTypeStepped:
            skCurveTimeline_setStepped(timeline, frameIndex);
            return true;
        case kCurveTypeBezier: {
            // The four values go through locals because C++ does not fix the order in which call
            // arguments are evaluated, and the stream order matters.
            const float cx1 = skBinaryInput_readFloat(&input);
            const float cy1 = skBinaryInput_readFloat(&input);
            const float cx2 = skBinaryInput_readFloat(&input);
            const float cy2 = skBinaryInput_readFloat(&input);
            skCurveTimeline_setCurve(timeline, frameIndex, cx1, cy1, cx2, cy2);
            return true;
        }
        default:
            // Nothing says what follows an unknown curve.
            return fail("Unknown curve type: ", name);
    }
}

bool BinarySkeletonRead::readAnimations() {
    section = "animations";
    const int count = readCount(kMinAnimationBytes);
    if (count < 0) {
        return false;
    }
    // animationsCount grows only after an animation is complete, so a failed one never shows up in
    // the data; its timelines stay with this object.
    data->animations = skNewArray<skAnimation*>(size_t(count));
    for (int i = 0; i < count; ++i) {
        char* name = skBinaryInput_readString(&input);
        skAnimation* animation = nullptr;
        const bool ok = readAnimation(name, &animation);
        skMemory_free(name);
        if (!ok) {
            return false;
        }
        data->animations[data->animationsCount++] = animation;
    }
    return true;
}

// Reads the eight lists in stream order, gathering timelines in _timelines and the latest key time
// in _duration, then moves both into a new animation. The animation is created last because its
// timeline count is not known before.
bool BinarySkeletonRead::readAnimation(const char* name, skAnimation** animation) {
    _timelinesCount = 0;
    _duration = 0;
    if (!readSlotTimelines(name) || !readBoneTimelines(name) || !readConstraintTimelines(name) ||
        !readPathTimelines(name) || !readDeformTimelines(name) || !readDrawOrderTimeline(name) ||
        !readEventTimeline(name)) {
        // The destructor disposes what was collected.
        return false;
    }
    *animation = skAnimation_create(name, _timelinesCount);
    // Only the pointers move.
    for (int i = 0; i < _timelinesCount; ++i) {
        (*animation)->timelines[i] = _timelines[i];
    }
    (*animation)->duration = _duration;
    // The animation owns the timelines now. Without this reset the destructor would dispose them a
    // second time.
    _timelinesCount = 0;
    return true;
}

namespace {

// The frame count of a timeline: at least one frame, each of at least
// minBytes; -1 after failing.
int readFrameCount(BinarySkeletonRead* read, int64_t minBytes, const char* name) {
    const int count = read->readCount(minBytes);
    // Callers take the last key time from index count - 1, which would lie before the array for an
    // empty timeline. A count of -1 passes through, its error already recorded.
    if (count == 0) {
        read->fail("Timeline without frames: ", name);
        return -1;
    }
    return count;
}

// Keeps the later of two times: timelines whose last keys lie at 1.2, 0.8 and 2.0 give a duration
// of 2.0.
void extend(float* duration, float lastKeyTime) {
    if (lastKeyTime > *duration) {
        *duration = lastKeyTime;
    }
}

}  // namespace

// Each group names a slot and holds its timelines, each a type byte (0 for attachments, 1 for
// colours), a frame count and the frames.
bool BinarySkeletonRead::readSlotTimelines(const char* animationName) {
    const int slots = readCount(kMinGroupBytes);
    if (slots < 0) {
        return false;
    }
    for (int s = 0; s < slots; ++s) {
        const int slotIndex = readIndex(data->slotsCount, "Invalid timeline slot index: ", animationName);
        // After a bad index no count is read, and the one test below covers both failures. The
        // other timeline readers use the same pattern.
        const int timelines = slotIndex < 0 ? -1 : readCount(kMinTimelineBytes);
        if (timelines < 0) {
            return false;
        }
        const char* slotName = data->slots[slotIndex]->name;
        for (int t = 0; t < timelines; ++t) {
            const int type = skBinaryInput_readByte(&input);
            if (type != 0 && type != 1) {
                // Overrun is asked first, so a truncated file is not reported as having a wrong
                // type.
                return input.overrun ? ended() : fail("Invalid timeline type for a slot: ", slotName);
            }
            // The smallest frame depends on the type, so the type has to be known before the count
            // can be checked.
            const int count =
                readFrameCount(this, type == 0 ? kMinAttachmentFrameBytes : kMinColorFrameBytes, slotName);
            if (count < 0) {
                return false;
            }
            if (type == 0) {
                skAttachmentTimeline* timeline = skAttachmentTimeline_create(count);
                timeline->slotIndex = slotIndex;
                if (!collect(&timeline->super)) {
                    return false;
                }
                // These frames are not followed by a curve byte, unlike the colour frames below.
                for (int i = 0; i < count; ++i) {
                    const float time = skBinaryInput_readFloat(&input);
                    char* attachmentName = skBinaryInput_readString(&input);
                    skAttachmentTimeline_setFrame(timeline, i, time, attachmentName);
                    skMemory_free(attachmentName);
                }
                // This timeline keeps its times in an array of their own, one per frame.
                extend(&_duration, timeline->frames[count - 1]);
            } else {
                skColorTimeline* timeline = skColorTimeline_create(count);
                timeline->slotIndex = slotIndex;
                if (!collect(&timeline->super.super)) {
                    return false;
                }
                for (int i = 0; i < count; ++i) {
                    const float time = skBinaryInput_readFloat(&input);
                    float r = 0, g = 0, b = 0, a = 0;
                    skBinaryInput_readColor(&input, &r, &g, &b, &a);
                    skColorTimeline_setFrame(timeline, i, time, r, g, b, a);
                    if (!readCurve(&timeline->super, i, count, animationName)) {
                        return false;
                    }
                }
                // Colour frames lie one after another with the time first, so the last time stands
                // at the start of the last group of kColorEntries floats.
                extend(&_duration, timeline->frames[(count - 1) * kColorEntries]);
            }
            // One test after the loop is enough, as the frame count was checked against the bytes
            // left and the loop cannot run long on a truncated file.
            if (input.overrun) {
                return ended();
            }
        }
    }
    return true;
}

// The type byte selects rotate (0), translate (1), scale (2) or shear (3). Rotation frames carry
// one value, the other three an x and a y.
bool BinarySkeletonRead::readBoneTimelines(const char* animationName) {
    const int bones = readCount(kMinGroupBytes);
    if (bones < 0) {
        return false;
    }
    for (int b = 0; b < bones; ++b) {
        const int boneIndex = readIndex(data->bonesCount, "Invalid timeline bone index: ", animationName);
        const int timelines = boneIndex < 0 ? -1 : readCount(kMinTimelineBytes);
        if (timelines < 0) {
            return false;
        }
        const char* boneName = data->bones[boneIndex]->name;
        for (int t = 0; t < timelines; ++t) {
            const int type = skBinaryInput_readByte(&input);
            if (type > 3) {
                return input.overrun ? ended() : fail("Invalid timeline type for a bone: ", boneName);
            }
            const bool rotate = type == 0;
            const int count =
                readFrameCount(this, rotate ? kMinRotateFrameBytes : kMinTranslateFrameBytes, boneName);
            if (count < 0) {
                return false;
            }
            // All four kinds share one struct, so the code below differs only in the number of
            // values and their scale.
            skBoneTimeline* timeline = type == 0   ? skRotateTimeline_create(count)
                                       : type == 1 ? skTranslateTimeline_create(count)
                                       : type == 2 ? skScaleTimeline_create(count)
                                                   : skShearTimeline_create(count);
            timeline->boneIndex = boneIndex;
            if (!collect(&timeline->super.super)) {
                return false;
            }
            // Only translations are lengths.
            const float valueScale = type == 1 ? scale : 1;
            for (int i = 0; i < count; ++i) {
                const float time = skBinaryInput_readFloat(&input);
                if (rotate) {
                    skRotateTimeline_setFrame(timeline, i, time, skBinaryInput_readFloat(&input));
                } else {
                    // x and y are read in separate statements to keep the stream order.
                    const float x = skBinaryInput_readFloat(&input) * valueScale;
                    const float y = skBinaryInput_readFloat(&input) * valueScale;
                    // Scale and shear frames have the same layout as translations and are stored
                    // by the same setter.
                    skTranslateTimeline_setFrame(timeline, i, time, x, y);
                }
                if (!readCurve(&timeline->super, i, count, animationName)) {
                    return false;
                }
            }
            // The distance between frames depends on the kind, so the last time must be found with
            // the matching entry count.
            extend(&_duration, timeline->frames[(count - 1) * (rotate ? kRotateEntries : kTranslateEntries)]);
            if (input.overrun) {
                return ended();
            }
        }
    }
    return true;
}

// Reads two lists in a row, IK and then transform. A constraint has at most one timeline per entry
// here, so the index is followed directly by the frames, without a type byte.
bool BinarySkeletonRead::readConstraintTimelines(const char* animationName) {
    const int ikCount = readCount(kMinTimelineBytes);
    if (ikCount < 0) {
        return false;
    }
    for (int t = 0; t < ikCount; ++t) {
        const int index = readIndex(data->ikConstraintsCount, "Invalid IK constraint index: ", animationName);
        // No frame count is read after a bad index, and the test below serves both.
        const int count = index < 0 ? -1 : readFrameCount(this, kMinIkFrameBytes, animationName);
        if (count < 0) {
            return false;
        }
        skIkConstraintTimeline* timeline = skIkConstraintTimeline_create(count);
        timeline->ikConstraintIndex = index;
        if (!collect(&timeline->super.super)) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const float time = skBinaryInput_readFloat(&input);
            // The mix must be read before the bend direction; as two arguments of one call their
            // order would be open.
            const float mix = skBinaryInput_readFloat(&input);
            skIkConstraintTimeline_setFrame(timeline, i, time, mix, skBinaryInput_readSByte(&input));
            if (!readCurve(&timeline->super, i, count, animationName)) {
                return false;
            }
        }
        extend(&_duration, timeline->frames[(count - 1) * kIkConstraintEntries]);
        if (input.overrun) {
            return ended();
        }
    }

    // This count follows even when there were no IK timelines.
    const int transformCount = readCount(kMinTimelineBytes);
    if (transformCount < 0) {
        return false;
    }
    for (int t = 0; t < transformCount; ++t) {
        const int index =
            readIndex(data->transformConstraintsCount, "Invalid transform constraint index: ", animationName);
        const int count = index < 0 ? -1 : readFrameCount(this, kMinTransformFrameBytes, animationName);
        if (count < 0) {
            return false;
        }
        skTransformConstraintTimeline* timeline = skTransformConstraintTimeline_create(count);
        timeline->transformConstraintIndex = index;
        if (!collect(&timeline->super.super)) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            // The time and four mixes, read in stream order by the loop. Mixes are proportions, so
            // no scale applies.
            float values[5];
            for (float& value : values) value = skBinaryInput_readFloat(&input);
            skTransformConstraintTimeline_setFrame(timeline, i, values[0], values[1], values[2], values[3],
                                                   values[4]);
            if (!readCurve(&timeline->super, i, count, animationName)) {
                return false;
            }
        }
        extend(&_duration, timeline->frames[(count - 1) * kTransformConstraintEntries]);
        if (input.overrun) {
            return ended();
        }
    }
    return true;
}

// The type byte selects position (0), spacing (1) or mix (2) frames. The constraints must be read
// already, because their modes decide which values are scaled.
bool BinarySkeletonRead::readPathTimelines(const char* animationName) {
    const int paths = readCount(kMinGroupBytes);
    if (paths < 0) {
        return false;
    }
    for (int p = 0; p < paths; ++p) {
        const int index =
            readIndex(data->pathConstraintsCount, "Invalid path constraint index: ", animationName);
        const int timelines = index < 0 ? -1 : readCount(kMinTimelineBytes);
        if (timelines < 0) {
            return false;
        }
        const skPathConstraintData* constraint = data->pathConstraints[index];
        for (int t = 0; t < timelines; ++t) {
            const int type = skBinaryInput_readByte(&input);
            if (type > 2) {
                // Nothing says how long frames of an unknown type are.
                return input.overrun
                           ? ended()
                           : fail("Invalid timeline type for a path constraint: ", constraint->name);
            }
            // Mix frames hold two values and the others one, hence the two minimum sizes.
            const int count = readFrameCount(
                this, type == 2 ? kMinPathMixFrameBytes : kMinPathPositionFrameBytes, constraint->name);
            if (count < 0) {
                return false;
            }
            if (type == 2) {
                skPathConstraintMixTimeline* timeline = skPathConstraintMixTimeline_create(count);
                timeline->pathConstraintIndex = index;
                if (!collect(&timeline->super.super)) {
                    return false;
                }
                for (int i = 0; i < count; ++i) {
                    const float time = skBinaryInput_readFloat(&input);
                    // Only the last value may be read inside the call below; time and this mix
                    // must come out of the stream before it.
                    const float rotateMix = skBinaryInput_readFloat(&input);
                    skPathConstraintMixTimeline_setFrame(timeline, i, time, rotateMix,
                                                         skBinaryInput_readFloat(&input));
                    if (!readCurve(&timeline->super, i, count, animationName)) {
                        return false;
                    }
                }
                extend(&_duration, timeline->frames[(count - 1) * kPathConstraintMixEntries]);
            } else {
                // Spacing timelines share the struct and frame layout of position timelines, so
                // one loop fills both.
                skPathConstraintPositionTimeline* timeline =
                    type == 0 ? skPathConstraintPositionTimeline_create(count)
                              : skPathConstraintSpacingTimeline_create(count);
                timeline->pathConstraintIndex = index;
                if (!collect(&timeline->super.super)) {
                    return false;
                }
                // Fixed positions and length or fixed spacings are lengths.
                const bool scaled = type == 0 ? constraint->positionMode == SK_POSITION_MODE_FIXED
                                              : constraint->spacingMode != SK_SPACING_MODE_PERCENT;
                // The same rule as in readPathConstraints, so that keys and the constraint's own
                // values are in the same unit. At a scale of 0.5 a spacing key of 40 becomes 20,
                // but a percent key stays as it is.
                const float valueScale = scaled ? scale : 1;
                for (int i = 0; i < count; ++i) {
                    const float time = skBinaryInput_readFloat(&input);
                    skPathConstraintPositionTimeline_setFrame(timeline, i, time,
                                                              skBinaryInput_readFloat(&input) * valueScale);
                    if (!readCurve(&timeline->super, i, count, animationName)) {
                        return false;
                    }
                }
                extend(&_duration, timeline->frames[(count - 1) * kPathConstraintPositionEntries]);
            }
            if (input.overrun) {
                return ended();
            }
        }
    }
    return true;
}

// The lists nest as skin, slot, attachment and frames. Attachments are found by name in the skin,
// so the skins must be complete and their linked meshes resolved. The skin index counts positions
// in data->skins, with the default skin first when there is one.
bool BinarySkeletonRead::readDeformTimelines(const char* animationName) {
    const int skins = readCount(kMinGroupBytes);
    if (skins < 0) {
        return false;
    }
    for (int s = 0; s < skins; ++s) {
        const int skinIndex = readIndex(data->skinsCount, "Invalid deform skin index: ", animationName);
        const int slots = skinIndex < 0 ? -1 : readCount(kMinGroupBytes);
        if (slots < 0) {
            return false;
        }
        skSkin* skin = data->skins[skinIndex];
        for (int sl = 0; sl < slots; ++sl) {
            const int slotIndex = readIndex(data->slotsCount, "Invalid deform slot index: ", animationName);
            const int attachments = slotIndex < 0 ? -1 : readCount(kMinDeformAttachmentBytes);
            if (attachments < 0) {
                return false;
            }
            for (int a = 0; a < attachments; ++a) {
                char* attachmentName = skBinaryInput_readString(&input);
                skAttachment* found = skSkin_getAttachment(skin, slotIndex, attachmentName);
                skVertexAttachment* attachment =
                    found != nullptr ? skReader_vertexAttachment(found) : nullptr;
                // A cut-off name would not be found either, so overrun is asked first. An
                // attachment the loader left out is not in the skin, and a deform timeline that
                // names it fails the whole read.
                if (attachment == nullptr) {
                    const bool failed = input.overrun ? ended()
                                        : found == nullptr
                                            ? fail("Attachment not found: ", attachmentName)
                                            : fail("Attachment cannot be deformed: ", attachmentName);
                    // Freed only after the message has been made from it.
                    skMemory_free(attachmentName);
                    return failed;
                }
                const int count = readFrameCount(this, kMinDeformFrameBytes, attachmentName);
                const int length = skReader_deformLength(attachment);
                // Each frame takes `length` floats in memory however few bytes it has in the file:
                // 1000 empty frames of a 2000-float mesh are about 6 KB of input but 2 million
                // floats. The byte check cannot catch that, so the budget does. The product is
                // formed in 64 bits to avoid overflow.
                if (count >= 0 && !skReader_takeBudget(&budget, int64_t(length) * count)) {
                    fail("Skeleton data too large: ", attachmentName);
                }
                skMemory_free(attachmentName);
                // The failed budget above does not return at once, so that the name is freed in
                // one place; the error text carries it to this test.
                if (count < 0 || reader->error != nullptr) {
                    return false;
                }
                skDeformTimeline* timeline = skDeformTimeline_create(count, length);
                timeline->slotIndex = slotIndex;
                timeline->attachment = attachment;
                if (!collect(&timeline->super.super)) {
                    return false;
                }
                // One scratch frame serves the whole loop and is freed after it. The loop
                // therefore leaves through break and ok, not through return.
                float* frameVertices = skNewArray<float>(size_t(length));
                bool ok = true;
                for (int i = 0; ok && i < count; ++i) {
                    // The file stores only one run of changed values, so everything outside the
                    // run must be zero and not left over from the previous frame.
                    for (int v = 0; v < length; ++v) frameVertices[v] = 0;
                    const float time = skBinaryInput_readFloat(&input);
                    // This is the number of stored floats, despite its name; 0 means that no start
                    // and no values follow.
                    const int end = skBinaryInput_readVarint(&input, 1);
                    if (end > 0) {
                        const int start = skBinaryInput_readVarint(&input, 1);
                        // Comparing with length - start avoids the overflow that start + end could
                        // have. With a length of 16, a run of 6 from 4 fits (6 against 12), while
                        // one from 12 does not (6 against 4). A start beyond the length makes the
                        // right side negative and fails too.
                        if (start < 0 || end > length - start || !skBinaryInput_hasRoom(&input, end, 4)) {
                            ok = input.overrun ? ended()
                                               : fail("Deform keys do not fit the attachment: ",
                                                      attachment->super.name);
                            break;
                        }
                        // A run of 6 from 4 fills places 4 to 9; the values are distances and take
                        // the scale.
                        for (int v = start; v < start + end; ++v) {
                            frameVertices[v] = skBinaryInput_readFloat(&input) * scale;
                        }
                    } else if (end < 0) {
                        ok = fail("Deform keys do not fit the attachment: ", attachment->super.name);
                        break;
                    }
                    // Runs for frames without stored values too, and must come before the frame is
                    // set.
                    skReader_finishDeformFrame(attachment, frameVertices, length);
                    skDeformTimeline_setFrame(timeline, i, time, frameVertices);
                    ok = readCurve(&timeline->super, i, count, animationName);
                }
                skMemory_free(frameVertices);
                if (!ok) {
                    return false;
                }
                // Reached only with every frame set, so the last time is valid for this purpose.
                extend(&_duration, timeline->frames[count - 1]);
                if (input.overrun) {
                    return ended();
                }
            }
        }
    }
    return true;
}

bool BinarySkeletonRead::readDrawOrderTimeline(const char* animationName) {
    const int count = readCount(kMinDrawOrderFrameBytes);
    // There is at most one draw order timeline, and zero frames simply means none. A negative
    // count has already failed and returns false here.
    if (count <= 0) {
        return count == 0;
    }
    const int slotsCount = data->slotsCount;
    skDrawOrderTimeline* timeline = skDrawOrderTimeline_create(count, slotsCount);
    if (!collect(&timeline->super)) {
        return false;
    }
    // Its arrays are sized by the slot count and reused for each frame, which is why offsetCount
    // has to be checked before they are filled.
    DrawOrderKeys keys(slotsCount);
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        const float time = skBinaryInput_readFloat(&input);
        const int offsetCount = readCount(kMinOffsetBytes);
        if (offsetCount < 0) {
            ok = false;
            break;
        }
        // Each slot moves once, so there are at most as many offsets as slots.
        if (offsetCount > slotsCount) {
            ok = fail("Invalid draw order offset: ", animationName);
            break;
        }
        // A frame stores a whole order of slotsCount entries even when it lists no offsets, so its
        // memory is charged to the budget and not judged by its bytes.
        if (!skReader_takeBudget(&budget, slotsCount)) {
            ok = fail("Skeleton data too large: ", animationName);
            break;
        }
        for (int o = 0; o < offsetCount; ++o) {
            keys.slots()[o] = skBinaryInput_readVarint(&input, 1);
            // Not zig-zag: a negative offset is its two's complement.
            keys.offsets()[o] = skBinaryInput_readVarint(&input, 1);
        }
        // After an overrun the pairs may be incomplete, so no order is built from them. Otherwise
        // null means that the offsets do not form a valid order.
        const int* drawOrder = input.overrun ? nullptr : keys.build(offsetCount);
        if (input.overrun) {
            ok = ended();
        } else if (drawOrder == nullptr) {
            ok = fail("Invalid draw order offset: ", animationName);
        } else {
            skDrawOrderTimeline_setFrame(timeline, i, time, drawOrder);
        }
    }
    // A failed loop leaves frames unset, so the last time is only used after success. No curve
    // bytes follow these frames.
    if (ok) {
        extend(&_duration, timeline->frames[count - 1]);
    }
    return ok;
}

bool BinarySkeletonRead::readEventTimeline(const char* animationName) {
    const int count = readCount(kMinEventFrameBytes);
    // As with the draw order, zero frames means no timeline and is no failure.
    if (count <= 0) {
        return count == 0;
    }
    skEventTimeline* timeline = skEventTimeline_create(count);
    if (!collect(&timeline->super)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const float time = skBinaryInput_readFloat(&input);
        const int index = readIndex(data->eventsCount, "Invalid event index: ", animationName);
        if (index < 0) {
            return false;
        }
        skEventData* eventData = data->events[index];
        skEvent* event = skEvent_create(eventData, time);
        // Integer and float are stored with each frame, so the values of the event data are not
        // consulted for them.
        event->intValue = skBinaryInput_readVarint(&input, 0);
        event->floatValue = skBinaryInput_readFloat(&input);
        // Only the text is optional: without the flag the frame takes the one from the event data.
        if (skBinaryInput_readBoolean(&input)) {
            event->stringValue = skBinaryInput_readString(&input);
        } else {
            skSetText(&event->stringValue, eventData->stringValue);
        }
        // The event is handed over before the overrun test, so that an event from a truncated
        // frame is released with its timeline.
        skEventTimeline_setFrame(timeline, i, event);
        if (input.overrun) {
            return ended();
        }
    }
    extend(&_duration, timeline->frames[count - 1]);
    return true;
}

}  // namespace skel
