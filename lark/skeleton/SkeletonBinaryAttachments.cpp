// The attachment records of a binary skeleton file's skin blocks
// (skSkeletonBinary_readAttachment, SkeletonBinary.h).
#include <climits>
#include <cstdio>

#include "lark/skeleton/AttachmentLoader.h"
#include "lark/skeleton/BinaryInput.h"
#include "lark/skeleton/BoundingBoxAttachment.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/PathAttachment.h"
#include "lark/skeleton/ReaderSupport.h"
#include "lark/skeleton/RegionAttachment.h"
#include "lark/skeleton/SkeletonBinary.h"

namespace skel {
namespace {

// A (bone index, x, y, weight) group takes at least a byte and three floats.
constexpr int64_t kMinWeightedGroupBytes = 1 + 3 * 4;

// A vertices block for vertexCount vertices: a weighted flag, then the
// positions, or per vertex a bone count and its groups. The weighted form
// is measured first, so the arrays get their exact sizes.
bool readVertices(skBinaryInput* input, skVertexAttachment* attachment, int vertexCount, float scale) {
    // The upper bound keeps vertexCount * 2 within int. A count outside the range is flagged as an
    // overrun, so finish() later drops the attachment just as it does for a record cut short.
    if (vertexCount < 0 || vertexCount > INT_MAX / 2) {
        input->overrun = 1;
        return false;
    }
    // Two floats per vertex in either form, so a weighted block's vertices array can be longer
    // than this: it holds three floats per bone influence instead.
    attachment->worldVerticesLength = vertexCount * 2;
    const int weighted = skBinaryInput_readBoolean(input);
    if (!weighted) {
        const int length = vertexCount * 2;
        if (!skBinaryInput_hasRoom(input, length, 4)) {
            return false;
        }
        attachment->vertices = skNewArray<float>(size_t(length));
        attachment->verticesCount = length;
        for (int i = 0; i < length; ++i) {
            attachment->vertices[i] = skBinaryInput_readFloat(input) * scale;
        }
        return true;
    }
    // Every vertex takes at least one byte for its bone count, so a count larger than the
    // remaining input is turned away before the measuring pass.
    if (!skBinaryInput_hasRoom(input, vertexCount, 1)) {
        return false;
    }
    // The measuring pass moves the cursor; this is where the filling pass starts again.
    const unsigned char* start = input->cursor;
    // bonesLength counts one entry per vertex plus one per influence, and pairs counts the
    // influences alone. Two vertices with 1 and 2 influences give bonesLength 2 + 3 = 5 and pairs
    // 3, hence 9 floats.
    int64_t bonesLength = 0;
    int64_t pairs = 0;
    for (int v = 0; v < vertexCount && !input->overrun; ++v) {
        const int influences = skBinaryInput_readVarint(input, 1);
        // A group takes at least 13 bytes, so the inner loop cannot be sent round for more groups
        // than the input could hold.
        if (!skBinaryInput_hasRoom(input, influences, kMinWeightedGroupBytes)) {
            return false;
        }
        bonesLength += 1 + influences;
        pairs += influences;
        for (int i = 0; i < influences; ++i) {
            skBinaryInput_readVarint(input, 1);
            skBinaryInput_skip(input, 3 * 4);
        }
    }
    // Varints may be longer than the single byte assumed above, so the input can still run out
    // inside the loop. Leaving here means nothing is allocated from half-measured totals.
    if (input->overrun) {
        return false;
    }
    input->cursor = start;
    attachment->bones = skNewArray<int>(size_t(bonesLength));
    // The narrowing fits because each entry was backed by at least one byte of input, and each
    // float by four.
    attachment->bonesCount = int(bonesLength);
    attachment->vertices = skNewArray<float>(size_t(pairs) * 3);
    attachment->verticesCount = int(pairs * 3);
    // Same walk as the first pass, now storing. b and f advance separately: a vertex bound to
    // bones 4 and 7 appends 2, 4, 7 to bones and x, y, weight twice to vertices. The reads must
    // mirror the first pass exactly, or the arrays would be overfilled.
    for (int v = 0, b = 0, f = 0; v < vertexCount; ++v) {
        const int influences = skBinaryInput_readVarint(input, 1);
        attachment->bones[b++] = influences;
        for (int i = 0; i < influences; ++i) {
            attachment->bones[b++] = skBinaryInput_readVarint(input, 1);
            attachment->vertices[f++] = skBinaryInput_readFloat(input) * scale;
            attachment->vertices[f++] = skBinaryInput_readFloat(input) * scale;
            // The weight is a proportion, not a distance, so it is not scaled.
            attachment->vertices[f++] = skBinaryInput_readFloat(input);
        }
    }
    return true;
}

// `count` unsigned 16-bit values after a count.
unsigned short* readShorts(skBinaryInput* input, int* count) {
    *count = skBinaryInput_readVarint(input, 1);
    if (!skBinaryInput_hasRoom(input, *count, 2)) {
        *count = 0;
        // With the count set to 0, the callers' loops over the values do nothing, so the null
        // array is not indexed.
        return nullptr;
    }
    auto* values = skNewArray<unsigned short>(size_t(*count));
    for (int i = 0; i < *count; ++i) {
        // The cast keeps the low 16 bits, so a value read as -2 becomes 65534 and large indices
        // stay positive.
        values[i] = static_cast<unsigned short>(skBinaryInput_readShort(input));
    }
    return values;
}

// The loader's answer; when it gives nothing and says why, the read fails.
bool loaderFailed(skSkeletonBinary* self, skAttachment* attachment) {
    const skAttachmentLoader* loader = self->attachmentLoader;
    if (attachment == nullptr && loader->error1 != nullptr) {
        skReader_setError(&self->error, loader->error1, loader->error2);
        return true;
    }
    return false;
}

// Reads into the loader's attachment, or, when the loader left the record
// out, into a stand-in of the same kind that is disposed afterwards: the
// record's bytes are consumed either way.
template <typename Kind>
Kind* targetOf(skAttachment* attachment, Kind* (*create)(const char*), const char* name) {
    // The cast needs the loader to have returned the requested kind, and the base struct to sit at
    // the very start of Kind.
    return attachment != nullptr ? reinterpret_cast<Kind*>(attachment) : create(name);
}

// The attachment, configured when its kind is; nothing when the loader left
// it out or the record was cut short (whatever it holds is not the file's).
skAttachment* finish(skSkeletonBinary* self, const skBinaryInput* input, skAttachment* attachment,
                     skAttachment* target, bool configure) {
    if (attachment == nullptr || input->overrun) {
        skAttachment_dispose(target);
        return nullptr;
    }
    if (configure) {
        skAttachmentLoader_configureAttachment(self->attachmentLoader, attachment);
    }
    return attachment;
}

// For the kinds whose record has a path after the type (absent means the
// name): the loader's attachment in *attachment, and the record's target
// holding the path; null when the loader refused with an error.
template <typename Kind>
Kind* createWithPath(skSkeletonBinary* self, skBinaryInput* input, skSkin* skin, skAttachmentType type,
                     const char* name, Kind* (*create)(const char*), skAttachment** attachment) {
    // This function owns the path string until it is stored on the target; the error exit has to
    // free it.
    char* path = skBinaryInput_readString(input);
    if (path == nullptr) {
        path = skCopyText(name);
    }
    *attachment = skAttachmentLoader_createAttachment(self->attachmentLoader, skin, type, name, path);
    if (loaderFailed(self, *attachment)) {
        skMemory_free(path);
        return nullptr;
    }
    Kind* target = targetOf(*attachment, create, name);
    // The loader or create() may already have set a path, which is released before being replaced
    // so that the target owns exactly one string.
    skMemory_free(target->path);
    target->path = path;
    return target;
}

// Position and size are distances and take the skeleton's scale; rotation and the two scale
// factors are read as they stand. The reads follow the record's order and cannot be rearranged.
skAttachment* readRegion(skSkeletonBinary* self, skBinaryInput* input, skSkin* skin, const char* name) {
    skAttachment* attachment = nullptr;
    skRegionAttachment* region =
        createWithPath(self, input, skin, SK_ATTACHMENT_REGION, name, skRegionAttachment_create, &attachment);
    if (region == nullptr) {
        return nullptr;
    }
    const float scale = self->scale;
    region->rotation = skBinaryInput_readFloat(input);
    region->x = skBinaryInput_readFloat(input) * scale;
    region->y = skBinaryInput_readFloat(input) * scale;
    region->scaleX = skBinaryInput_readFloat(input);
    region->scaleY = skBinaryInput_readFloat(input);
    region->width = skBinaryInput_readFloat(input) * scale;
    region->height = skBinaryInput_readFloat(input) * scale;
    skBinaryInput_readColor(input, &region->r, &region->g, &region->b, &region->a);
    // The offsets are derived from the fields above, so they are computed after all of them are
    // read, and only for an attachment that will be kept.
    if (attachment != nullptr && !input->overrun) {
        skRegionAttachment_updateOffset(region);
    }
    return finish(self, input, attachment, &region->super, true);
}

skAttachment* readBoundingBox(skSkeletonBinary* self, skBinaryInput* input, skSkin* skin, const char* name,
                              int nonessential) {
    skAttachment* attachment = skAttachmentLoader_createAttachment(self->attachmentLoader, skin,
                                                                   SK_ATTACHMENT_BOUNDING_BOX, name, nullptr);
    if (loaderFailed(self, attachment)) {
        return nullptr;
    }
    skBoundingBoxAttachment* box = targetOf(attachment, skBoundingBoxAttachment_create, name);
    readVertices(input, &box->super, skBinaryInput_readVarint(input, 1), self->scale);
    // These bytes are present only in files with nonessential data and must be stepped over, or
    // the next record would be read from the wrong place.
    if (nonessential) {
        skBinaryInput_skip(input, 4);  // the editor's colour
    }
    return finish(self, input, attachment, &box->super.super, true);
}

// Keeps reading to the end of the record even when the hull is bad or the loader left the mesh
// out. The checks on the contents come last and apply only to a mesh that is kept and was read
// whole.
skAttachment* readMesh(skSkeletonBinary* self, skBinaryInput* input, skSkin* skin, const char* name,
                       int nonessential) {
    skAttachment* attachment = nullptr;
    skMeshAttachment* mesh =
        createWithPath(self, input, skin, SK_ATTACHMENT_MESH, name, skMeshAttachment_create, &attachment);
    if (mesh == nullptr) {
        return nullptr;
    }
    const float scale = self->scale;
    skBinaryInput_readColor(input, &mesh->r, &mesh->g, &mesh->b, &mesh->a);
    const int vertexCount = skBinaryInput_readVarint(input, 1);
    if (!skBinaryInput_hasRoom(input, vertexCount, 2 * 4)) {
        return finish(self, input, nullptr, &mesh->super.super, false);
    }
    mesh->regionUVs = skNewArray<float>(size_t(vertexCount) * 2);
    for (int i = 0; i < vertexCount * 2; ++i) {
        mesh->regionUVs[i] = skBinaryInput_readFloat(input);
    }
    mesh->triangles = readShorts(input, &mesh->trianglesCount);
    readVertices(input, &mesh->super, vertexCount, scale);
    // The hull is the outline at the start of the vertex list: never longer.
    const int hull = skBinaryInput_readVarint(input, 1);
    const bool hullFits = hull >= 0 && hull <= vertexCount;
    // Counted in coordinates, not vertices: a hull of 4 vertices gives 8. A hull that does not fit
    // is stored as 0 and reported further down, once the rest of the record is consumed.
    mesh->hullLength = hullFits ? hull * 2 : 0;
    if (nonessential) {
        int edgesCount = 0;
        // Edges are 16-bit in the file but int on the mesh, so they go through a temporary array
        // that is freed after widening.
        unsigned short* edges = readShorts(input, &edgesCount);
        mesh->edges = skNewArray<int>(size_t(edgesCount));
        mesh->edgesCount = edgesCount;
        for (int i = 0; i < edgesCount; ++i) mesh->edges[i] = edges[i];
        skMemory_free(edges);
        mesh->width = skBinaryInput_readFloat(input) * scale;
        mesh->height = skBinaryInput_readFloat(input) * scale;
    }
    // After an overrun the hull value may be meaningless, so no hull error is raised and finish()
    // handles the short record.
    if (attachment != nullptr && !input->overrun && !hullFits) {
        skReader_setError(&self->error, "Hull longer than the mesh: ", name);
        skAttachment_dispose(attachment);
        return nullptr;
    }
    if (attachment != nullptr && !input->overrun) {
        // Triangle indices name vertices of this mesh.
        for (int i = 0; i < mesh->trianglesCount; ++i) {
            // With 4 vertices, index 3 passes and 4 is refused. One bad index rejects the whole
            // mesh.
            if (mesh->triangles[i] >= vertexCount) {
                skReader_setError(&self->error, "Triangle index out of range: ", name);
                skAttachment_dispose(attachment);
                return nullptr;
            }
        }
        skMeshAttachment_updateUVs(mesh);
    }
    return finish(self, input, attachment, &mesh->super.super, true);
}

// The parent mesh is known only by name here, so the mesh is queued on the reader with its slot,
// skin name and parent name, to be linked later.
skAttachment* readLinkedMesh(skSkeletonBinary* self, skBinaryInput* input, skSkin* skin, int slotIndex,
                             const char* name, int nonessential) {
    char* path = skBinaryInput_readString(input);
    if (path == nullptr) {
        path = skCopyText(name);
    }
    skAttachment* attachment = skAttachmentLoader_createAttachment(self->attachmentLoader, skin,
                                                                   SK_ATTACHMENT_LINKED_MESH, name, path);
    if (loaderFailed(self, attachment)) {
        skMemory_free(path);
        return nullptr;
    }
    skMeshAttachment* mesh = targetOf(attachment, skMeshAttachment_create, name);
    skMemory_free(mesh->path);
    mesh->path = path;
    skBinaryInput_readColor(input, &mesh->r, &mesh->g, &mesh->b, &mesh->a);
    char* skinName = skBinaryInput_readString(input);
    char* parent = skBinaryInput_readString(input);
    mesh->inheritDeform = skBinaryInput_readBoolean(input);
    if (nonessential) {
        mesh->width = skBinaryInput_readFloat(input) * self->scale;
        mesh->height = skBinaryInput_readFloat(input) * self->scale;
    }
    // Nothing has been queued yet, so both strings still belong to this function and are freed
    // before finish() disposes the mesh.
    if (attachment == nullptr || input->overrun) {
        skMemory_free(skinName);
        skMemory_free(parent);
        return finish(self, input, attachment, &mesh->super.super, false);
    }
    skReader_markUnresolved(mesh);
    // On success the list takes over both strings and keeps a pointer to the mesh; on failure they
    // remain here to be freed.
    if (!skReader_addLinkedMesh(&self->linkedMeshes, &self->linkedMeshCount, &self->linkedMeshCapacity,
                                skLinkedMesh{parent, skinName, slotIndex, mesh})) {
        skMemory_free(skinName);
        skMemory_free(parent);
        skAttachment_dispose(attachment);
        skReader_setError(&self->error, "Out of memory: ", name);
        return nullptr;
    }
    // Configured once linked to its parent.
    return attachment;
}

skAttachment* readPath(skSkeletonBinary* self, skBinaryInput* input, skSkin* skin, const char* name,
                       int nonessential) {
    skAttachment* attachment =
        skAttachmentLoader_createAttachment(self->attachmentLoader, skin, SK_ATTACHMENT_PATH, name, nullptr);
    if (loaderFailed(self, attachment)) {
        return nullptr;
    }
    skPathAttachment* path = targetOf(attachment, skPathAttachment_create, name);
    path->closed = skBinaryInput_readBoolean(input);
    path->constantSpeed = skBinaryInput_readBoolean(input);
    const int vertexCount = skBinaryInput_readVarint(input, 1);
    // The lengths follow the vertices directly, so they are read only when the vertices were. Nine
    // vertices make 9 / 3 = 3 lengths, which are distances and so are scaled too.
    if (readVertices(input, &path->super, vertexCount, self->scale)) {
        // One cumulative length per curve, as many as the vertices make.
        const int lengthsLength = vertexCount / 3;
        if (skBinaryInput_hasRoom(input, lengthsLength, 4)) {
            path->lengthsLength = lengthsLength;
            path->lengths = skNewArray<float>(size_t(lengthsLength));
            for (int i = 0; i < lengthsLength; ++i) {
                path->lengths[i] = skBinaryInput_readFloat(input) * self->scale;
            }
        }
    }
    if (nonessential) {
        skBinaryInput_skip(input, 4);  // the editor's colour
    }
    // Path attachments are not configured: nothing is drawn for them.
    return finish(self, input, attachment, &path->super.super, false);
}

}  // namespace

// Null has three meanings: the loader left the attachment out, the input ended, or an error was
// stored on the reader. The caller has to look at input->overrun and self->error to tell them
// apart.
skAttachment* skSkeletonBinary_readAttachment(skSkeletonBinary* self, skBinaryInput* input, skSkin* skin,
                                              int slotIndex, const char* attachmentName, int nonessential) {
    char* name = skBinaryInput_readString(input);
    if (name == nullptr) {
        name = skCopyText(attachmentName);
    }
    const int type = skBinaryInput_readByte(input);
    skAttachment* attachment = nullptr;
    // After an overrun the type byte means nothing, so it must not be reported as an unknown type.
    if (!input->overrun) {
        switch (type) {
            case SK_ATTACHMENT_REGION:
                attachment = readRegion(self, input, skin, name);
                break;
            case SK_ATTACHMENT_BOUNDING_BOX:
                attachment = readBoundingBox(self, input, skin, name, nonessential);
                break;
            case SK_ATTACHMENT_MESH:
                attachment = readMesh(self, input, skin, name, nonessential);
                break;
            case SK_ATTACHMENT_LINKED_MESH:
                attachment = readLinkedMesh(self, input, skin, slotIndex, name, nonessential);
                break;
            case SK_ATTACHMENT_PATH:
                attachment = readPath(self, input, skin, name, nonessential);
                break;
            default: {
                // Nothing says how long an unknown record is.
                char code[16];
                // Sixteen characters hold any 32-bit int: the longest, -2147483648, takes 11 plus
                // the terminator.
                std::snprintf(code, sizeof(code), "%d", type);
                skReader_setError(&self->error, "Unknown attachment type: ", code);
                break;
            }
        }
    }
    // The name is only lent to the functions above, so nothing that outlives this call may keep
    // the pointer.
    skMemory_free(name);
    return attachment;
}

}  // namespace skel
