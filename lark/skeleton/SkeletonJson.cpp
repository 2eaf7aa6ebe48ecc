/*
 * Turns a skeleton JSON document into skSkeletonData. The three read functions meet in
 * skSkeletonJson_readSkeletonDataWithLength, which parses the text, creates empty data and runs
 * the section readers of one JsonSkeletonRead over it. The sections run in a fixed order because
 * later ones resolve names against records stored by earlier ones. The readers here put a new
 * record into data before any later step on it can fail, so disposing data cleans up a partial
 * read. A false from a reader, with the error kept in the skSkeletonJson, ends the chain.
 */
#include "lark/skeleton/SkeletonJson.h"

#include <cstring>

#include "lark/skeleton/AttachmentLoader.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/EventData.h"
#include "lark/skeleton/IkConstraintData.h"
#include "lark/skeleton/Json.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/PathConstraintData.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/SkeletonJsonRead.h"
#include "lark/skeleton/SlotData.h"
#include "lark/skeleton/TransformConstraintData.h"
#include "lark/skeleton/Util.h"

namespace skel {
namespace {

// Gives 0 to 15 for a digit of either letter case, so 'b' and 'B' are both 11. The -1 for other
// characters lets the caller tell them from the valid digit 0.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bones named by a constraint's "bones" array, looked up among the
// bones read; false with the error text and the unknown name.
bool readConstraintBones(JsonSkeletonRead* read, const Json* map, const char* notFound, int* count,
                         skBoneData*** bones) {
    // Unlike the optional sections, this array must exist; an empty one passes and gives a count
    // of 0.
    const Json* names = Json_getItem(map, "bones");
    if (names == nullptr || names->type != Json_Array) {
        return read->missing("bones");
    }
    *bones = skNewArray<skBoneData*>(size_t(names->size));
    *count = names->size;
    int i = 0;
    for (const Json* name = names->child; name != nullptr; name = name->next, ++i) {
        (*bones)[i] = read->boneNamed(name->valueString);
        // The array and its full count are already stored in the constraint at this point, so a
        // failure here leaves the entries after the unknown name unresolved. The caller must give
        // up on the whole read.
        if ((*bones)[i] == nullptr) {
            return read->fail(notFound, name->valueString);
        }
    }
    return true;
}

// The name every named record needs.
const char* requiredName(JsonSkeletonRead* read, const Json* map) {
    const char* name = Json_getString(map, "name", nullptr);
    // The error is recorded here, so callers only have to return false when they get null.
    if (name == nullptr) {
        read->missing("name");
    }
    return name;
}

// Each element of an optional array section, through read(element); the
// section may be absent.
template <typename ReadElement>
bool forEachElement(const Json* root, const char* section, ReadElement read) {
    const Json* array = Json_getItem(root, section);
    // An absent section counts as success, while a false from read stops at that element and is
    // passed on.
    if (array == nullptr) {
        return true;
    }
    for (const Json* element = array->child; element != nullptr; element = element->next) {
        if (!read(element)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Reads eight hex digits as red, green, blue and alpha, two digits each. In "ff8000ff" the pair
// "80" is 8 * 16 + 0 = 128, and 128 / 255 is about 0.502, so the result is 1, 0.502, 0, 1. A pair
// with a bad digit sets only its own component to -1. The text must not be null.
void skJson_readColor(const char* text, float* r, float* g, float* b, float* a) {
    float* components[4] = {r, g, b, a};
    // Checked before any digit is read: a shorter text such as "ff0000" would otherwise be indexed
    // past its end. With any other length all four components become -1.
    const bool whole = std::strlen(text) == 8;
    for (int i = 0; i < 4; ++i) {
        const int high = whole ? hexDigit(text[i * 2]) : -1;
        const int low = whole ? hexDigit(text[i * 2 + 1]) : -1;
        *components[i] = high < 0 || low < 0 ? -1.0f : float(high * 16 + low) / 255.0f;
    }
}

// The scale is copied, so one read uses a single value from start to end.
JsonSkeletonRead::JsonSkeletonRead(skSkeletonJson* reader, skSkeletonData* data)
    : reader(reader), data(data), scale(reader->scale) {}

// Finds just the bones that readBones has added so far. That is what makes the parent check in
// readBones work, and it is why the sections that name bones must come after it.
skBoneData* JsonSkeletonRead::boneNamed(const char* name) const {
    const int index = _bones.find(name);
    return index < 0 ? nullptr : data->bones[index];
}

// The slot counterpart of boneNamed; it finds nothing until readSlots has run.
skSlotData* JsonSkeletonRead::slotNamed(const char* name) const {
    const int index = _slots.find(name);
    return index < 0 ? nullptr : data->slots[index];
}

// The result is always false, so a reader can record the error and leave with a single return
// statement.
bool JsonSkeletonRead::fail(const char* text, const char* name) {
    // The first error is the one reported.
    if (reader->error == nullptr) {
        skReader_setError(&reader->error, text, name);
    }
    return false;
}

// The section may be absent, but once it is there both hash and version are required. Both are
// checked before either is stored.
bool JsonSkeletonRead::readHeader(const Json* root) {
    const Json* skeleton = Json_getItem(root, "skeleton");
    if (skeleton == nullptr) {
        return true;
    }
    const char* hash = Json_getString(skeleton, "hash", nullptr);
    if (hash == nullptr) {
        return missing("hash");
    }
    const char* version = Json_getString(skeleton, "version", nullptr);
    if (version == nullptr) {
        return missing("version");
    }
    skSetText(&data->hash, hash);
    skSetText(&data->version, version);
    data->width = Json_getFloat(skeleton, "width", 0);
    data->height = Json_getFloat(skeleton, "height", 0);
    return true;
}

// The only section read here that a document must have, since slots and constraints refer to bones
// by name. Lengths and positions are multiplied by scale; angles, scale factors and shears are
// kept as written.
bool JsonSkeletonRead::readBones(const Json* root) {
    const Json* bones = Json_getItem(root, "bones");
    if (bones == nullptr || bones->type != Json_Array) {
        return missing("bones");
    }
    // Sized from the element count, while bonesCount starts behind it and grows by one for each
    // bone created.
    data->bones = skNewArray<skBoneData*>(size_t(bones->size));
    for (const Json* map = bones->child; map != nullptr; map = map->next) {
        const char* name = requiredName(this, map);
        if (name == nullptr) {
            return false;
        }
        skBoneData* parent = nullptr;
        if (const char* parentName = Json_getString(map, "parent", nullptr)) {
            // Only bones before this one: parents precede their children.
            parent = boneNamed(parentName);
            if (parent == nullptr) {
                return fail("Parent bone not found: ", parentName);
            }
        }
        // bonesCount is still the position this bone is about to take, so its index matches its
        // place in data->bones. The first bone gets 0, the next 1.
        skBoneData* boneData = skBoneData_create(data->bonesCount, name, parent);
        // Added after the parent lookup above, so a parent name can only resolve to a bone with a
        // smaller index, not to the bone itself.
        _bones.add(boneData->name, data->bonesCount);
        // Stored before the remaining fields are filled, so from here on the bone is released
        // together with data.
        data->bones[data->bonesCount++] = boneData;
        boneData->length = Json_getFloat(map, "length", 0) * scale;
        boneData->x = Json_getFloat(map, "x", 0) * scale;
        boneData->y = Json_getFloat(map, "y", 0) * scale;
        boneData->rotation = Json_getFloat(map, "rotation", 0);
        boneData->scaleX = Json_getFloat(map, "scaleX", 1);
        boneData->scaleY = Json_getFloat(map, "scaleY", 1);
        boneData->shearX = Json_getFloat(map, "shearX", 0);
        boneData->shearY = Json_getFloat(map, "shearY", 0);
        boneData->inheritRotation = Json_getInt(map, "inheritRotation", 1);
        boneData->inheritScale = Json_getInt(map, "inheritScale", 1);
    }
    return true;
}

// Needs the bones in place, because each slot must name one. An absent section leaves the skeleton
// without slots and is no error.
bool JsonSkeletonRead::readSlots(const Json* root) {
    const Json* slots = Json_getItem(root, "slots");
    if (slots == nullptr) {
        return true;
    }
    data->slots = skNewArray<skSlotData*>(size_t(slots->size));
    for (const Json* map = slots->child; map != nullptr; map = map->next) {
        const char* name = requiredName(this, map);
        if (name == nullptr) {
            return false;
        }
        const char* boneName = Json_getString(map, "bone", nullptr);
        if (boneName == nullptr) {
            return missing("bone");
        }
        skBoneData* boneData = boneNamed(boneName);
        if (boneData == nullptr) {
            return fail("Slot bone not found: ", boneName);
        }
        // As with bones, the count before the increment serves as index, as entry in the name
        // lookup and as array position; the three must stay equal.
        skSlotData* slot = skSlotData_create(data->slotsCount, name, boneData);
        _slots.add(slot->name, data->slotsCount);
        data->slots[data->slotsCount++] = slot;
        // Without a color key the slot keeps the color it was created with. A malformed text does
        // not fail the read but gives components of -1.
        if (const char* color = Json_getString(map, "color", nullptr)) {
            skJson_readColor(color, &slot->r, &slot->g, &slot->b, &slot->a);
        }
        // A slot without this key gets a null name, which is how a slot that starts without an
        // attachment is recorded.
        skSlotData_setAttachmentName(slot, Json_getString(map, "attachment", nullptr));
        if (const char* blend = Json_getString(map, "blend", nullptr)) {
            // The texts must match exactly, letter case included. Any other text leaves the blend
            // mode that skSlotData_create set.
            if (std::strcmp(blend, "additive") == 0) {
                slot->blendMode = SK_BLEND_MODE_ADDITIVE;
            } else if (std::strcmp(blend, "multiply") == 0) {
                slot->blendMode = SK_BLEND_MODE_MULTIPLY;
            } else if (std::strcmp(blend, "screen") == 0) {
                slot->blendMode = SK_BLEND_MODE_SCREEN;
            }
        }
    }
    return true;
}

// Each constraint needs a name, a bones array and a target bone. Constraints keep the order of the
// document, and the IK timelines later refer to them by that position.
bool JsonSkeletonRead::readIkConstraints(const Json* root) {
    const Json* section = Json_getItem(root, "ik");
    // Allocated outside the element loop, so that the loop only has to append. An absent section
    // gives an array of size 0.
    data->ikConstraints = skNewArray<skIkConstraintData*>(section != nullptr ? size_t(section->size) : 0);
    return forEachElement(root, "ik", [this](const Json* map) {
        const char* name = requiredName(this, map);
        if (name == nullptr) {
            return false;
        }
        skIkConstraintData* ik = skIkConstraintData_create(name);
        // The constraint is stored before its bones are read, as several checks below can still
        // fail and data then releases it.
        data->ikConstraints[data->ikConstraintsCount++] = ik;
        if (!readConstraintBones(this, map, "IK bone not found: ", &ik->bonesCount, &ik->bones)) {
            return false;
        }
        // The chain is solved in the first bone's parent space.
        if (ik->bonesCount > 0 && ik->bones[0]->parent == nullptr) {
            return fail("IK chain starts at the root bone: ", name);
        }
        const char* targetName = Json_getString(map, "target", nullptr);
        if (targetName == nullptr) {
            return missing("target");
        }
        ik->target = boneNamed(targetName);
        if (ik->target == nullptr) {
            return fail("Target bone not found: ", targetName);
        }
        // The flag becomes a sign: absent or nonzero gives 1, zero gives -1.
        ik->bendDirection = Json_getInt(map, "bendPositive", 1) ? 1 : -1;
        ik->mix = Json_getFloat(map, "mix", 1);
        return true;
    });
}

// Follows the same steps as readIkConstraints, with a bone as target, but sets no condition on the
// parent of the first bone.
bool JsonSkeletonRead::readTransformConstraints(const Json* root) {
    const Json* section = Json_getItem(root, "transform");
    data->transformConstraints =
        skNewArray<skTransformConstraintData*>(section != nullptr ? size_t(section->size) : 0);
    return forEachElement(root, "transform", [this](const Json* map) {
        const char* name = requiredName(this, map);
        if (name == nullptr) {
            return false;
        }
        skTransformConstraintData* transform = skTransformConstraintData_create(name);
        data->transformConstraints[data->transformConstraintsCount++] = transform;
        if (!readConstraintBones(this, map, "Transform bone not found: ", &transform->bonesCount,
                                 &transform->bones)) {
            return false;
        }
        const char* targetName = Json_getString(map, "target", nullptr);
        if (targetName == nullptr) {
            return missing("target");
        }
        transform->target = boneNamed(targetName);
        if (transform->target == nullptr) {
            return fail("Target bone not found: ", targetName);
        }
        // Only the x and y offsets are lengths and take the scale. The offsets default to 0 and
        // the mixes to 1, so a constraint with nothing but bones and a target has full mixes and
        // no offset.
        transform->offsetRotation = Json_getFloat(map, "rotation", 0);
        transform->offsetX = Json_getFloat(map, "x", 0) * scale;
        transform->offsetY = Json_getFloat(map, "y", 0) * scale;
        transform->offsetScaleX = Json_getFloat(map, "scaleX", 0);
        transform->offsetScaleY = Json_getFloat(map, "scaleY", 0);
        transform->offsetShearY = Json_getFloat(map, "shearY", 0);
        transform->rotateMix = Json_getFloat(map, "rotateMix", 1);
        transform->translateMix = Json_getFloat(map, "translateMix", 1);
        transform->scaleMix = Json_getFloat(map, "scaleMix", 1);
        transform->shearMix = Json_getFloat(map, "shearMix", 1);
        return true;
    });
}

// The target of a path constraint is a slot, not a bone, so this must run after readSlots. The
// modes are read before position and spacing, because they decide whether those values are
// lengths.
bool JsonSkeletonRead::readPathConstraints(const Json* root) {
    const Json* section = Json_getItem(root, "path");
    data->pathConstraints = skNewArray<skPathConstraintData*>(section != nullptr ? size_t(section->size) : 0);
    return forEachElement(root, "path", [this](const Json* map) {
        const char* name = requiredName(this, map);
        if (name == nullptr) {
            return false;
        }
        skPathConstraintData* path = skPathConstraintData_create(name);
        data->pathConstraints[data->pathConstraintsCount++] = path;
        if (!readConstraintBones(this, map, "Path bone not found: ", &path->bonesCount, &path->bones)) {
            return false;
        }
        const char* targetName = Json_getString(map, "target", nullptr);
        if (targetName == nullptr) {
            return missing("target");
        }
        path->target = slotNamed(targetName);
        if (path->target == nullptr) {
            return fail("Target slot not found: ", targetName);
        }
        // Mode texts are exact; an unknown one leaves mode 0.
        const char* positionMode = Json_getString(map, "positionMode", "percent");
        // An absent key reads as "percent" and ends in percent mode; a text that is not "percent"
        // keeps the fixed mode set here.
        path->positionMode = SK_POSITION_MODE_FIXED;
        if (positionMode != nullptr && std::strcmp(positionMode, "percent") == 0) {
            path->positionMode = SK_POSITION_MODE_PERCENT;
        }
        const char* spacingMode = Json_getString(map, "spacingMode", "length");
        // Length is both the default for an absent key and the result for an unknown text.
        path->spacingMode = SK_SPACING_MODE_LENGTH;
        if (spacingMode != nullptr && std::strcmp(spacingMode, "fixed") == 0) {
            path->spacingMode = SK_SPACING_MODE_FIXED;
        } else if (spacingMode != nullptr && std::strcmp(spacingMode, "percent") == 0) {
            path->spacingMode = SK_SPACING_MODE_PERCENT;
        }
        const char* rotateMode = Json_getString(map, "rotateMode", "tangent");
        path->rotateMode = SK_ROTATE_MODE_TANGENT;
        if (rotateMode != nullptr && std::strcmp(rotateMode, "chain") == 0) {
            path->rotateMode = SK_ROTATE_MODE_CHAIN;
        } else if (rotateMode != nullptr && std::strcmp(rotateMode, "chainScale") == 0) {
            path->rotateMode = SK_ROTATE_MODE_CHAIN_SCALE;
        }
        path->offsetRotation = Json_getFloat(map, "rotation", 0);
        path->position = Json_getFloat(map, "position", 0);
        // With a scale of 0.5 a fixed position of 100 becomes 50, while a percent position of 0.25
        // stays 0.25. The timelines in readPathTimelines apply the same rule to their keys.
        if (path->positionMode == SK_POSITION_MODE_FIXED) {
            path->position *= scale;
        }
        path->spacing = Json_getFloat(map, "spacing", 0);
        if (path->spacingMode == SK_SPACING_MODE_LENGTH || path->spacingMode == SK_SPACING_MODE_FIXED) {
            path->spacing *= scale;
        }
        path->rotateMix = Json_getFloat(map, "rotateMix", 1);
        path->translateMix = Json_getFloat(map, "translateMix", 1);
        return true;
    });
}

// Events are members of an object, so the name is the key of each entry and not a "name" field
// inside it. The values read here become the defaults for event keys, which is why this must run
// before readAnimations.
bool JsonSkeletonRead::readEvents(const Json* root) {
    const Json* events = Json_getItem(root, "events");
    if (events == nullptr) {
        return true;
    }
    data->events = skNewArray<skEventData*>(size_t(events->size));
    for (const Json* map = events->child; map != nullptr; map = map->next) {
        skEventData* event = skEventData_create(map->name);
        data->events[data->eventsCount++] = event;
        event->intValue = Json_getInt(map, "int", 0);
        event->floatValue = Json_getFloat(map, "float", 0);
        skSetText(&event->stringValue, Json_getString(map, "string", nullptr));
    }
    return true;
}

skSkeletonJson* skSkeletonJson_create(skAttachmentLoader* attachmentLoader) {
    auto* self = skNew<skSkeletonJson>();
    self->scale = 1;
    self->attachmentLoader = attachmentLoader;
    return self;
}

// When the reader owns its loader, the loader goes too, so skeleton data that was read through it
// has to be disposed before the reader.
void skSkeletonJson_dispose(skSkeletonJson* self) {
    if (self->ownsLoader) {
        skAttachmentLoader_dispose(self->attachmentLoader);
    }
    // Only the array is released; the names in its records point into a document and are not owned
    // here.
    skMemory_free(self->linkedMeshes);
    skMemory_free(self->error);
    skMemory_free(self);
}

// An empty file is reported like one that cannot be read, before any parsing. The file buffer is
// not zero-terminated as far as this function assumes, so the length goes along with it.
skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* self, const char* path) {
    int length = 0;
    char* json = skUtil_readFile(path, &length);
    if (json == nullptr || length == 0) {
        skMemory_free(json);
        skReader_setError(&self->error, "Unable to read skeleton file: ", path);
        return nullptr;
    }
    skSkeletonData* data = skSkeletonJson_readSkeletonDataWithLength(self, json, size_t(length));
    // The buffer is gone when the caller gets the data, so nothing in the data may point into it.
    skMemory_free(json);
    return data;
}

// A null document is passed on with length 0, since strlen must not be given null, and ends in the
// invalid JSON error.
skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json) {
    return skSkeletonJson_readSkeletonDataWithLength(self, json, json != nullptr ? std::strlen(json) : 0);
}

skSkeletonData* skSkeletonJson_readSkeletonDataWithLength(skSkeletonJson* self, const char* json,
                                                          size_t length) {
    // Clearing the old error is needed for more than the caller: fail keeps an error that is
    // already set, so a leftover one would hide the new reason.
    skSetText(&self->error, nullptr);
    // Only the count is reset; the array and its capacity stay for reuse by the next read.
    self->linkedMeshCount = 0;
    size_t errorOffset = 0;
    Json* root = Json_parse(json, length, &errorOffset);
    if (root == nullptr) {
        if (json == nullptr) {
            skReader_setError(&self->error, "Invalid skeleton JSON: ", nullptr);
        } else {
            // The error quotes the document from the place where parsing stopped. The remaining
            // byte count is passed because the document need not have a terminator.
            skReader_setErrorRange(&self->error, "Invalid skeleton JSON: ", json + errorOffset,
                                   length - errorOffset);
        }
        return nullptr;
    }
    skSkeletonData* data = skSkeletonData_create();
    JsonSkeletonRead read(self, data);
    // The first failing step skips the rest, and the order carries the dependencies: slots look up
    // bones, path constraints look up slots, linked meshes are resolved once the skins are read,
    // deform keys search those skins, and event keys search the events. Moving readAnimations
    // forward would make its lookups miss names that the document does define.
    const bool ok = read.readHeader(root) && read.readBones(root) && read.readSlots(root) &&
                    read.readIkConstraints(root) && read.readTransformConstraints(root) &&
                    read.readPathConstraints(root) && read.readSkins(root) &&
                    skReader_resolveLinkedMeshes(data, self->linkedMeshes, self->linkedMeshCount,
                                                 self->attachmentLoader, &read.budget, &self->error) &&
                    read.readEvents(root) && read.readAnimations(root);
    // The pending records name texts of the document.
    self->linkedMeshCount = 0;
    // The tree is released on success and on failure alike, so no record in data may keep a
    // pointer into it.
    Json_dispose(root);
    // data holds the records stored up to the failure, and readAnimations has already released an
    // animation it could not finish.
    if (!ok) {
        skSkeletonData_dispose(data);
        return nullptr;
    }
    return data;
}

}  // namespace skel
