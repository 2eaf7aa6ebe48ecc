/*
 * Linked meshes are queued while skins are read, then resolved in one pass in list order, so a
 * linked mesh can serve as parent only for records after its own. Sizes that a file implies are
 * charged against a shared budget, which the caller carries from call to call. Deform helpers size
 * a key and finish it according to whether the attachment has bones. Draw-order pairs are written
 * into one scratch block and expanded there into a full order.
 */
#include "lark/skeleton/ReaderSupport.h"

#include <cstring>

#include "lark/skeleton/AttachmentLoader.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Skin.h"

namespace skel {

void skReader_setError(char** error, const char* text, const char* name) {
    skReader_setErrorRange(error, text, name, name != nullptr ? std::strlen(name) : 0);
}

void skReader_setErrorRange(char** error, const char* text, const char* name, size_t nameLength) {
    char message[kReaderErrorLength + 1];
    size_t length = std::strlen(text);
    // Text that fills the limit alone leaves no room for the name; the extra byte in the buffer is
    // for the terminator.
    if (length > kReaderErrorLength) {
        length = kReaderErrorLength;
    }
    std::memcpy(message, text, length);
    if (name != nullptr) {
        // Stops at the first of three ends: the given length, the message limit or a terminator
        // inside the range.
        for (size_t i = 0; i < nameLength && length < kReaderErrorLength && name[i] != '\0'; ++i) {
            message[length++] = name[i];
        }
    }
    message[length] = '\0';
    skSetText(error, message);
}

bool skReader_addLinkedMesh(skLinkedMesh** list, int* count, int* capacity, const skLinkedMesh& record) {
    if (*count == *capacity) {
        const int grown = *capacity > 0 ? *capacity * 2 : 8;
        auto* larger = skNewArray<skLinkedMesh>(size_t(grown));
        // On failure the old list, count and capacity are untouched, so the caller still holds a
        // valid list to free.
        if (larger == nullptr) {
            return false;
        }
        if (*count > 0) {
            std::memcpy(larger, *list, sizeof(skLinkedMesh) * size_t(*count));
        }
        skMemory_free(*list);
        *list = larger;
        *capacity = grown;
    }
    (*list)[(*count)++] = record;
    return true;
}

void skReader_markUnresolved(skMeshAttachment* mesh) {
    // A linked mesh points at itself until it is linked: disposal then
    // treats its (empty) geometry as borrowed, and the resolution refuses
    // it as a parent.
    mesh->parentMesh = mesh;
}

bool skReader_resolveLinkedMeshes(skSkeletonData* data, const skLinkedMesh* list, int count,
                                  skAttachmentLoader* loader, int64_t* budget, char** error) {
    for (int i = 0; i < count; ++i) {
        const skLinkedMesh& linked = list[i];
        // A null skin name selects the default skin, which may itself be null; the error is then
        // the text alone.
        skSkin* skin =
            linked.skin != nullptr ? skSkeletonData_findSkin(data, linked.skin) : data->defaultSkin;
        if (skin == nullptr) {
            skReader_setError(error, "Skin not found: ", linked.skin);
            return false;
        }
        skAttachment* parent = skSkin_getAttachment(skin, linked.slotIndex, linked.parent);
        if (parent == nullptr || parent->type != SK_ATTACHMENT_MESH) {
            skReader_setError(error, "Parent mesh not found: ", linked.parent);
            return false;
        }
        auto* parentMesh = reinterpret_cast<skMeshAttachment*>(parent);
        // A parent that still points at itself has no geometry to share yet. This also refuses a
        // mesh that names itself and any cycle of linked meshes.
        if (parentMesh->parentMesh == parentMesh) {
            skReader_setError(error, "Parent mesh not resolved: ", linked.parent);
            return false;
        }
        // Charged before linking, so a refused mesh never gets its texture coordinates computed.
        if (!skReader_takeBudget(budget, parentMesh->super.worldVerticesLength)) {
            skReader_setError(error, "Skeleton data too large: ", linked.mesh->super.super.name);
            return false;
        }
        skMeshAttachment_setParentMesh(linked.mesh, parentMesh);
        skMeshAttachment_updateUVs(linked.mesh);
        skAttachmentLoader_configureAttachment(loader, &linked.mesh->super.super);
    }
    return true;
}

bool skReader_takeBudget(int64_t* budget, int64_t count) {
    // Comparing before subtracting keeps the budget from going below zero, and a refusal leaves it
    // unchanged. A negative count would otherwise enlarge it.
    if (count < 0 || count > *budget) {
        return false;
    }
    *budget -= count;
    return true;
}

skVertexAttachment* skReader_vertexAttachment(skAttachment* attachment) {
    switch (attachment->type) {
        case SK_ATTACHMENT_BOUNDING_BOX:
        case SK_ATTACHMENT_MESH:
        case SK_ATTACHMENT_PATH:
            return reinterpret_cast<skVertexAttachment*>(attachment);
        default:
            return nullptr;
    }
}

// Weighted vertices take three floats per pair but only two of them deform: 12 floats are 4 pairs,
// giving 8 floats per key.
int skReader_deformLength(const skVertexAttachment* attachment) {
    return attachment->bones != nullptr ? attachment->verticesCount / 3 * 2 : attachment->verticesCount;
}

void skReader_finishDeformFrame(const skVertexAttachment* attachment, float* frame, int length) {
    // Weighted keys stay as plain offsets, since their setup vertices are stored per bone.
    if (attachment->bones != nullptr) {
        return;
    }
    for (int i = 0; i < length; ++i) {
        frame[i] += attachment->vertices[i];
    }
}

bool skReader_buildDrawOrder(int slotsCount, const int* slots, const int* offsets, int count, int* drawOrder,
                             int* unchanged) {
    // -1 marks a free place, which is how a second slot landing on the same place is detected.
    for (int i = 0; i < slotsCount; ++i) {
        drawOrder[i] = -1;
    }
    int originalIndex = 0;
    int unchangedIndex = 0;
    for (int i = 0; i < count; ++i) {
        const int slotIndex = slots[i];
        // originalIndex is one past the last moved slot, so this rejects repeated and backward
        // slots as well as negative ones.
        if (slotIndex < originalIndex || slotIndex >= slotsCount) {
            return false;
        }
        // Widened to 64 bits so that an extreme offset cannot overflow before the range check.
        const int64_t place = int64_t(slotIndex) + offsets[i];
        if (place < 0 || place >= slotsCount || drawOrder[place] != -1) {
            return false;
        }
        while (originalIndex != slotIndex) {
            unchanged[unchangedIndex++] = originalIndex++;
        }
        drawOrder[place] = originalIndex++;
    }
    // Free places and unchanged slots are now equal in number, so the fill below uses up both
    // exactly. With 4 slots and the pair (0, +2), slot 0 takes place 2, the unchanged slots are 1,
    // 2, 3, and the order becomes 1, 2, 0, 3.
    while (originalIndex < slotsCount) {
        unchanged[unchangedIndex++] = originalIndex++;
    }
    // The free places, from the end, take the unchanged slots from the end.
    for (int i = slotsCount - 1; i >= 0; --i) {
        if (drawOrder[i] == -1) {
            drawOrder[i] = unchanged[--unchangedIndex];
        }
    }
    return true;
}

DrawOrderKeys::DrawOrderKeys(int slotsCount)
    : _slotsCount(slotsCount), _scratch(skNewArray<int>(size_t(slotsCount) * 4)) {}

DrawOrderKeys::~DrawOrderKeys() {
    skMemory_free(_scratch);
}

// The result points into the scratch block: the next build overwrites it and destruction frees it,
// so copy it before either. The pairs must be filled in first, and count may not exceed the slot
// count.
const int* DrawOrderKeys::build(int count) {
    int* drawOrder = _scratch;
    int* unchanged = _scratch + _slotsCount;
    return skReader_buildDrawOrder(_slotsCount, slots(), offsets(), count, drawOrder, unchanged) ? drawOrder
                                                                                                 : nullptr;
}

}  // namespace skel
