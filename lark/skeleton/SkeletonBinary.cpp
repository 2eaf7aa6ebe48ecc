/*
 * Turns the bytes of a binary skeleton into an skSkeletonData, one section after another in the
 * order the stream stores them. Later sections name bones, slots and skins by index, so what they
 * point at must already be read. One BinarySkeletonRead lives for a single read and carries the
 * input position, the section name, the budget and the timelines not yet handed over. Its steps
 * return false once they fail, which stops the chain in skSkeletonBinary_readSkeletonData. Nearly
 * every object joins the data as soon as it exists, so disposing the data cleans up after a
 * failure.
 */
#include "lark/skeleton/SkeletonBinary.h"

#include "lark/skeleton/Animation.h"
#include "lark/skeleton/AttachmentLoader.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/EventData.h"
#include "lark/skeleton/IkConstraintData.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/PathConstraintData.h"
#include "lark/skeleton/SkeletonBinaryRead.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Skin.h"
#include "lark/skeleton/SlotData.h"
#include "lark/skeleton/Timeline.h"
#include "lark/skeleton/TransformConstraintData.h"
#include "lark/skeleton/Util.h"
#include "lark/skeleton/VertexAttachment.h"

namespace skel {
namespace {

// Fewest bytes each record of a section can take, for checking counts
// against the bytes left: texts and varints take at least one byte.
constexpr int64_t kMinBoneBytes = 1 + 8 * 4 + 2;
// Name, bone index, packed colour, attachment name and blend mode: 8 bytes, so 80 remaining bytes
// admit at most 10 slots.
constexpr int64_t kMinSlotBytes = 1 + 1 + 4 + 1 + 1;
// Name, bone count, target, mix and bend direction. The bone list may be empty, so it adds nothing
// to the minimum.
constexpr int64_t kMinIkBytes = 1 + 1 + 1 + 4 + 1;
// The ten floats are six offsets and four mixes.
constexpr int64_t kMinTransformBytes = 1 + 1 + 1 + 10 * 4;
// Name, bone count and target, then three modes and five floats.
constexpr int64_t kMinPathBytes = 1 + 1 + 1 + 3 + 5 * 4;
constexpr int64_t kMinSkinBytes = 1 + 1;
constexpr int64_t kMinSlotGroupBytes = 1 + 1;
constexpr int64_t kMinAttachmentBytes = 1 + 1 + 1;
// Name, integer, float and text value.
constexpr int64_t kMinEventBytes = 1 + 1 + 4 + 1;

// Frees the names but keeps the array and its capacity for the next read. Setting the count to
// zero lets this run again before a read, after it and on disposal without freeing a name twice.
void releaseLinkedMeshNames(skSkeletonBinary* self) {
    for (int i = 0; i < self->linkedMeshCount; ++i) {
        skMemory_free(self->linkedMeshes[i].parent);
        skMemory_free(self->linkedMeshes[i].skin);
    }
    self->linkedMeshCount = 0;
}

// A file text that may be absent or empty: empty leaves the field unset.
void setHeaderText(char** field, char* text) {
    // The text changes owner here: a non-empty one moves into the field, any other is freed. The
    // old field value is not released, so the field must still be unset.
    if (text != nullptr && text[0] != '\0') {
        *field = text;
    } else {
        skMemory_free(text);
    }
}

// The bone indices of a weighted vertex attachment name skeleton bones.
bool weightedBonesValid(const skAttachment* attachment, int bonesCount) {
    // Regions carry no vertex header, so they must leave before the cast below.
    if (attachment->type == SK_ATTACHMENT_REGION) {
        return true;
    }
    const auto* vertices = reinterpret_cast<const skVertexAttachment*>(attachment);
    // The array is a row of runs, each a count followed by that many bone indices. For {2, 5, 7,
    // 1, 3} the first run ends at 3 and checks 5 and 7, the second ends at 5 and checks 3.
    for (int i = 0; i < vertices->bonesCount;) {
        const int last = i + 1 + vertices->bones[i];
        for (++i; i < last; ++i) {
            if (vertices->bones[i] < 0 || vertices->bones[i] >= bonesCount) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

BinarySkeletonRead::BinarySkeletonRead(skSkeletonBinary* reader, skSkeletonData* data,
                                       const unsigned char* bytes, int length)
    : reader(reader), data(data), scale(reader->scale) {
    skBinaryInput_init(&input, bytes, length);
}

// Timelines still listed here belong to an animation that failed midway. After a finished
// animation the count is zero and only the array is left to free.
BinarySkeletonRead::~BinarySkeletonRead() {
    for (int i = 0; i < _timelinesCount; ++i) {
        skTimeline_dispose(_timelines[i]);
    }
    skMemory_free(_timelines);
}

// Keeps the first error, since later ones are usually its consequences. The result is false in
// both cases, so callers can return the call itself.
bool BinarySkeletonRead::fail(const char* text, const char* name) {
    if (reader->error == nullptr) {
        skReader_setError(&reader->error, text, name);
    }
    return false;
}

// Reads a record count and returns -1 after failing. minBytes is the least size of one record:
// with 35 bytes per bone and 100 bytes left, a count of 3 is refused. Callers allocate by the
// result, so a damaged count is stopped before it becomes a huge array.
int BinarySkeletonRead::readCount(int64_t minBytes) {
    const int count = skBinaryInput_readVarint(&input, 1);
    if (input.overrun || !skBinaryInput_hasRoom(&input, count, minBytes)) {
        ended();
        return -1;
    }
    return count;
}

// Returns an index from 0 to limit - 1, or -1 after failing; a limit of 0 refuses every index.
// Overrun is tested first because a value read past the end says nothing about the index.
int BinarySkeletonRead::readIndex(int limit, const char* text, const char* name) {
    const int index = skBinaryInput_readVarint(&input, 1);
    if (input.overrun) {
        ended();
        return -1;
    }
    if (index < 0 || index >= limit) {
        fail(text, name);
        return -1;
    }
    return index;
}

bool BinarySkeletonRead::readHeader(int* nonessential) {
    setHeaderText(&data->hash, skBinaryInput_readString(&input));
    setHeaderText(&data->version, skBinaryInput_readString(&input));
    data->width = skBinaryInput_readFloat(&input);
    data->height = skBinaryInput_readFloat(&input);
    *nonessential = skBinaryInput_readBoolean(&input);
    // The text must be read even though it is dropped, or the bones would start in the middle of
    // it.
    if (*nonessential) {
        // The images path only matters to the editor.
        skMemory_free(skBinaryInput_readString(&input));
    }
    // The reads above are not checked one by one; this single test relies on overrun staying set
    // once a read has passed the end.
    return !input.overrun || ended();
}

bool BinarySkeletonRead::readBones(int nonessential) {
    section = "bones";
    // The minimum leaves out the parent index, which the root lacks, and the colour, which only
    // nonessential files carry.
    const int count = readCount(kMinBoneBytes);
    if (count < 0) {
        return false;
    }
    data->bones = skNewArray<skBoneData*>(size_t(count));
    for (int i = 0; i < count; ++i) {
        char* name = skBinaryInput_readString(&input);
        skBoneData* parent = nullptr;
        // The root comes first and has no parent field.
        if (i > 0) {
            // The limit is the bone's own index, so bone 3 can only name 0, 1 or 2. Parents
            // therefore always exist already and no cycle can form.
            const int parentIndex = readIndex(i, "Invalid parent bone index: ", name);
            if (parentIndex < 0) {
                skMemory_free(name);
                return false;
            }
            parent = data->bones[parentIndex];
        }
        skBoneData* bone = skBoneData_create(i, name, parent);
        skMemory_free(name);
        // The bone is stored and counted before its fields are read, so a truncated record still
        // leaves it owned by the data.
        data->bones[data->bonesCount++] = bone;
        bone->rotation = skBinaryInput_readFloat(&input);
        // Only x, y and length are distances and take the scale: at 0.5 an x of 120 becomes 60.
        // Angles, scales and shears stay as read.
        bone->x = skBinaryInput_readFloat(&input) * scale;
        bone->y = skBinaryInput_readFloat(&input) * scale;
        bone->scaleX = skBinaryInput_readFloat(&input);
        bone->scaleY = skBinaryInput_readFloat(&input);
        bone->shearX = skBinaryInput_readFloat(&input);
        bone->shearY = skBinaryInput_readFloat(&input);
        bone->length = skBinaryInput_readFloat(&input) * scale;
        bone->inheritRotation = skBinaryInput_readBoolean(&input);
        bone->inheritScale = skBinaryInput_readBoolean(&input);
        if (nonessential) {
            skBinaryInput_skip(&input, 4);  // the editor's bone colour
        }
        if (input.overrun) {
            return ended();
        }
    }
    return true;
}

bool BinarySkeletonRead::readSlots() {
    section = "slots";
    const int count = readCount(kMinSlotBytes);
    if (count < 0) {
        return false;
    }
    data->slots = skNewArray<skSlotData*>(size_t(count));
    for (int i = 0; i < count; ++i) {
        char* name = skBinaryInput_readString(&input);
        // bonesCount is final by now, and a skeleton without bones cannot have slots.
        const int boneIndex = readIndex(data->bonesCount, "Invalid slot bone index: ", name);
        if (boneIndex < 0) {
            skMemory_free(name);
            return false;
        }
        skSlotData* slot = skSlotData_create(i, name, data->bones[boneIndex]);
        skMemory_free(name);
        data->slots[data->slotsCount++] = slot;
        skBinaryInput_readColor(&input, &slot->r, &slot->g, &slot->b, &slot->a);
        // This text is handed to the slot without a further copy, unlike the name, which is freed
        // above.
        slot->attachmentName = skBinaryInput_readString(&input);
        slot->blendMode = static_cast<skBlendMode>(skBinaryInput_readVarint(&input, 1));
        if (input.overrun) {
            return ended();
        }
    }
    return true;
}

namespace {

// A constraint's bone list: a count, then that many bone indices.
bool readConstraintBones(BinarySkeletonRead* read, const char* text, const char* name, int* count,
                         skBoneData*** bones) {
    const int n = read->readCount(1);
    if (n < 0) {
        return false;
    }
    *bones = skNewArray<skBoneData*>(size_t(n));
    *count = n;
    // The count is already set, so a bad index leaves the list partly filled. The callers then
    // fail the whole read, and the list is never used.
    for (int i = 0; i < n; ++i) {
        const int index = read->readIndex(read->data->bonesCount, text, name);
        if (index < 0) {
            return false;
        }
        (*bones)[i] = read->data->bones[index];
    }
    return true;
}

}  // namespace

bool BinarySkeletonRead::readIkConstraints() {
    section = "ik";
    const int count = readCount(kMinIkBytes);
    if (count < 0) {
        return false;
    }
    data->ikConstraints = skNewArray<skIkConstraintData*>(size_t(count));
    for (int i = 0; i < count; ++i) {
        char* name = skBinaryInput_readString(&input);
        skIkConstraintData* ik = skIkConstraintData_create(name);
        // From here on messages must use the constraint's own ik->name, because the local text is
        // gone.
        skMemory_free(name);
        data->ikConstraints[data->ikConstraintsCount++] = ik;
        if (!readConstraintBones(this, "Invalid IK bone index: ", ik->name, &ik->bonesCount, &ik->bones)) {
            return false;
        }
        // The chain is solved in the first bone's parent space.
        if (ik->bonesCount > 0 && ik->bones[0]->parent == nullptr) {
            return fail("IK chain starts at the root bone: ", ik->name);
        }
        const int target = readIndex(data->bonesCount, "Invalid IK target index: ", ik->name);
        if (target < 0) {
            return false;
        }
        ik->target = data->bones[target];
        ik->mix = skBinaryInput_readFloat(&input);
        // The byte is signed, so a stored 255 gives -1.
        ik->bendDirection = skBinaryInput_readSByte(&input);
        if (input.overrun) {
            return ended();
        }
    }
    return true;
}

bool BinarySkeletonRead::readTransformConstraints() {
    section = "transform";
    const int count = readCount(kMinTransformBytes);
    if (count < 0) {
        return false;
    }
    data->transformConstraints = skNewArray<skTransformConstraintData*>(size_t(count));
    for (int i = 0; i < count; ++i) {
        char* name = skBinaryInput_readString(&input);
        skTransformConstraintData* transform = skTransformConstraintData_create(name);
        skMemory_free(name);
        data->transformConstraints[data->transformConstraintsCount++] = transform;
        if (!readConstraintBones(this, "Invalid transform bone index: ", transform->name,
                                 &transform->bonesCount, &transform->bones)) {
            return false;
        }
        const int target = readIndex(data->bonesCount, "Invalid transform target index: ", transform->name);
        if (target < 0) {
            return false;
        }
        transform->target = data->bones[target];
        transform->offsetRotation = skBinaryInput_readFloat(&input);
        // Of the offsets only these two are distances; the others and the mixes are not scaled.
        transform->offsetX = skBinaryInput_readFloat(&input) * scale;
        transform->offsetY = skBinaryInput_readFloat(&input) * scale;
        transform->offsetScaleX = skBinaryInput_readFloat(&input);
        transform->offsetScaleY = skBinaryInput_readFloat(&input);
        transform->offsetShearY = skBinaryInput_readFloat(&input);
        transform->rotateMix = skBinaryInput_readFloat(&input);
        transform->translateMix = skBinaryInput_readFloat(&input);
        transform->scaleMix = skBinaryInput_readFloat(&input);
        transform->shearMix = skBinaryInput_readFloat(&input);
        if (input.overrun) {
            return ended();
        }
    }
    return true;
}

bool BinarySkeletonRead::readPathConstraints() {
    section = "path";
    const int count = readCount(kMinPathBytes);
    if (count < 0) {
        return false;
    }
    data->pathConstraints = skNewArray<skPathConstraintData*>(size_t(count));
    for (int i = 0; i < count; ++i) {
        char* name = skBinaryInput_readString(&input);
        skPathConstraintData* path = skPathConstraintData_create(name);
        skMemory_free(name);
        data->pathConstraints[data->pathConstraintsCount++] = path;
        if (!readConstraintBones(this, "Invalid path bone index: ", path->name, &path->bonesCount,
                                 &path->bones)) {
            return false;
        }
        // Unlike the other constraints, a path constraint targets a slot, so the limit is the slot
        // count.
        const int target = readIndex(data->slotsCount, "Invalid path target index: ", path->name);
        if (target < 0) {
            return false;
        }
        path->target = data->slots[target];
        // The modes come before the numbers because they decide whether position and spacing are
        // distances.
        path->positionMode = static_cast<skPositionMode>(skBinaryInput_readVarint(&input, 1));
        path->spacingMode = static_cast<skSpacingMode>(skBinaryInput_readVarint(&input, 1));
        path->rotateMode = static_cast<skRotateMode>(skBinaryInput_readVarint(&input, 1));
        path->offsetRotation = skBinaryInput_readFloat(&input);
        path->position = skBinaryInput_readFloat(&input);
        // At a scale of 0.5 a fixed position of 200 becomes 100, while a position in any other
        // mode is kept. readPathTimelines must scale its keys by the same rule.
        if (path->positionMode == SK_POSITION_MODE_FIXED) {
            path->position *= scale;
        }
        path->spacing = skBinaryInput_readFloat(&input);
        if (path->spacingMode == SK_SPACING_MODE_LENGTH || path->spacingMode == SK_SPACING_MODE_FIXED) {
            path->spacing *= scale;
        }
        path->rotateMix = skBinaryInput_readFloat(&input);
        path->translateMix = skBinaryInput_readFloat(&input);
        if (input.overrun) {
            return ended();
        }
    }
    return true;
}

// Reads slot groups, each a slot index followed by its attachments. *skin is set before the first
// group, so after a failure the caller may receive a half-read skin and has to take ownership of
// it.
bool BinarySkeletonRead::readSkin(const char* name, bool isDefault, int nonessential, skSkin** skin) {
    const int groups = readCount(kMinSlotGroupBytes);
    if (groups < 0) {
        return false;
    }
    // An empty default skin counts as absent. An empty named skin is still created, so the skins
    // after it keep the index that deform timelines use.
    if (groups == 0 && isDefault) {
        return true;
    }
    *skin = skSkin_create(name);
    for (int g = 0; g < groups; ++g) {
        const int slotIndex = readIndex(data->slotsCount, "Invalid skin slot index: ", name);
        if (slotIndex < 0) {
            return false;
        }
        const int count = readCount(kMinAttachmentBytes);
        if (count < 0) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            char* key = skBinaryInput_readString(&input);
            // Null is not yet a failure, as the loader may leave an attachment out; the error and
            // overrun tests below tell the cases apart.
            skAttachment* attachment =
                skSkeletonBinary_readAttachment(reader, &input, *skin, slotIndex, key, nonessential);
            if (attachment != nullptr) {
                // Adding it before those tests gives the attachment an owner on every failing
                // path.
                skSkin_addAttachment(*skin, slotIndex, key, attachment);
            }
            skMemory_free(key);
            if (reader->error != nullptr) {
                return false;
            }
            if (input.overrun) {
                return ended();
            }
            // This waits for the overrun test because it walks the bone runs, which must have been
            // read whole.
            if (attachment != nullptr && !weightedBonesValid(attachment, data->bonesCount)) {
                return fail("Invalid vertex bone index: ", attachment->name);
            }
        }
    }
    return true;
}

bool BinarySkeletonRead::readSkins(int nonessential) {
    section = "skins";
    skSkin* defaultSkin = nullptr;
    const bool ok = readSkin("default", true, nonessential, &defaultSkin);
    // Whatever was read belongs to the data from here on, also on failure.
    data->skins = skNewArray<skSkin*>(1);
    // With a default skin present it takes index 0 and the named skins follow from 1; without one
    // they start at 0.
    if (defaultSkin != nullptr) {
        data->skins[data->skinsCount++] = defaultSkin;
        data->defaultSkin = defaultSkin;
    }
    if (!ok) {
        return false;
    }
    const int count = readCount(kMinSkinBytes);
    if (count < 0) {
        return false;
    }
    // The count in the stream leaves out the default skin, so the array grows to hold both: one
    // default and 3 named skins need 4 places.
    skSkin** skins = skNewArray<skSkin*>(size_t(data->skinsCount) + size_t(count));
    for (int i = 0; i < data->skinsCount; ++i) skins[i] = data->skins[i];
    skMemory_free(data->skins);
    data->skins = skins;
    for (int i = 0; i < count; ++i) {
        char* name = skBinaryInput_readString(&input);
        skSkin* skin = nullptr;
        const bool read = readSkin(name, false, nonessential, &skin);
        skMemory_free(name);
        // Stored even when readSkin failed, so that the part already read is released with the
        // data.
        if (skin != nullptr) {
            data->skins[data->skinsCount++] = skin;
        }
        if (!read) {
            return false;
        }
    }
    return true;
}

bool BinarySkeletonRead::readEvents() {
    section = "events";
    const int count = readCount(kMinEventBytes);
    if (count < 0) {
        return false;
    }
    data->events = skNewArray<skEventData*>(size_t(count));
    for (int i = 0; i < count; ++i) {
        char* name = skBinaryInput_readString(&input);
        skEventData* event = skEventData_create(name);
        skMemory_free(name);
        data->events[data->eventsCount++] = event;
        // The 0 selects the zig-zag form for signed values, where a stored 3 means -2 and a stored
        // 4 means 2. Counts and indices pass 1 instead.
        event->intValue = skBinaryInput_readVarint(&input, 0);
        event->floatValue = skBinaryInput_readFloat(&input);
        event->stringValue = skBinaryInput_readString(&input);
        if (input.overrun) {
            return ended();
        }
    }
    return true;
}

// The scale of 1 keeps distances as stored. Set another one before reading, since each read copies
// it at its start.
skSkeletonBinary* skSkeletonBinary_create(skAttachmentLoader* attachmentLoader) {
    auto* self = skNew<skSkeletonBinary>();
    self->scale = 1;
    self->attachmentLoader = attachmentLoader;
    return self;
}

// The error text goes with the reader, so a caller must use it before this call. The names are
// freed before the array that holds them.
void skSkeletonBinary_dispose(skSkeletonBinary* self) {
    if (self->ownsLoader) {
        skAttachmentLoader_dispose(self->attachmentLoader);
    }
    releaseLinkedMeshNames(self);
    skMemory_free(self->linkedMeshes);
    skMemory_free(self->error);
    skMemory_free(self);
}

skSkeletonData* skSkeletonBinary_readSkeletonDataFile(skSkeletonBinary* self, const char* path) {
    int length = 0;
    char* binary = skUtil_readFile(path, &length);
    // An empty file is reported like one that cannot be read.
    if (binary == nullptr || length == 0) {
        skMemory_free(binary);
        skReader_setError(&self->error, "Unable to read skeleton file: ", path);
        return nullptr;
    }
    skSkeletonData* data =
        skSkeletonBinary_readSkeletonData(self, reinterpret_cast<const unsigned char*>(binary), length);
    // The texts in the data are allocations of their own, so the file bytes can go as soon as the
    // read returns.
    skMemory_free(binary);
    return data;
}

skSkeletonData* skSkeletonBinary_readSkeletonData(skSkeletonBinary* self, const unsigned char* binary,
                                                  int length) {
    // Clearing what the previous read left behind lets one reader be used for several files.
    skSetText(&self->error, nullptr);
    releaseLinkedMeshNames(self);
    skSkeletonData* data = skSkeletonData_create();
    bool ok = false;
    {
        // The inner block ends the read object before the data can be disposed below, so timelines
        // of a failed animation go while the skeleton they refer to still exists.
        BinarySkeletonRead read(self, data, binary, length);
        int nonessential = 0;
        // Linked meshes are resolved after all skins, when every possible parent has been read,
        // and before the animations, whose deform timelines need the finished meshes.
        ok = read.readHeader(&nonessential) && read.readBones(nonessential) && read.readSlots() &&
             read.readIkConstraints() && read.readTransformConstraints() && read.readPathConstraints() &&
             read.readSkins(nonessential) &&
             skReader_resolveLinkedMeshes(data, self->linkedMeshes, self->linkedMeshCount,
                                          self->attachmentLoader, &read.budget, &self->error) &&
             read.readEvents() && read.readAnimations();
    }
    // The pending names are only needed during the read.
    releaseLinkedMeshNames(self);
    if (!ok) {
        skSkeletonData_dispose(data);
        return nullptr;
    }
    return data;
}

}  // namespace skel
