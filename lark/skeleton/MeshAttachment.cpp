/*
 * Creates, links and releases mesh attachments and maps their region UVs to page UVs. A linked
 * mesh borrows its parent's geometry pointers but owns its path and uvs, and parentMesh is what
 * tells disposal which arrays to free. Link before computing UVs, because both the length and the
 * region UVs come from the parent.
 */
#include "lark/skeleton/MeshAttachment.h"

#include "lark/skeleton/Memory.h"

namespace skel {
namespace {

void disposeMeshAttachment(skAttachment* attachment) {
    auto* self = reinterpret_cast<skMeshAttachment*>(attachment);
    skMemory_free(self->path);
    skMemory_free(self->uvs);
    if (self->parentMesh == nullptr) {
        skVertexAttachment_freeArrays(&self->super);
        skMemory_free(self->regionUVs);
        skMemory_free(self->triangles);
        skMemory_free(self->edges);
    } else {
        // The shared arrays belong to the parent.
        skAttachment_deinit(attachment);
    }
    skMemory_free(self);
}

}  // namespace

skMeshAttachment* skMeshAttachment_create(const char* name) {
    auto* self = skNew<skMeshAttachment>();
    self->r = 1;
    self->g = 1;
    self->b = 1;
    self->a = 1;
    skAttachment_init(&self->super.super, name, SK_ATTACHMENT_MESH, disposeMeshAttachment);
    return self;
}

void skMeshAttachment_updateUVs(skMeshAttachment* self) {
    const int length = self->super.worldVerticesLength;
    skMemory_free(self->uvs);
    // A negative length would turn into a huge size_t, so it asks for no elements instead.
    self->uvs = skNewArray<float>(length > 0 ? size_t(length) : 0);
    const float width = self->regionU2 - self->regionU;
    const float height = self->regionV2 - self->regionV;
    if (self->regionUVs == nullptr || self->uvs == nullptr) {
        return;
    }
    for (int i = 0; i + 1 < length; i += 2) {
        // In a rotated region the two axes trade places and one runs backwards. With regionU 0.5,
        // regionU2 0.75, regionV 0 and regionV2 0.5, the pair (0.25, 0.5) gives (0.625, 0.125)
        // unrotated and (0.625, 0.375) rotated.
        if (self->regionRotate) {
            self->uvs[i] = self->regionU + self->regionUVs[i + 1] * width;
            self->uvs[i + 1] = self->regionV + height - self->regionUVs[i] * height;
        } else {
            self->uvs[i] = self->regionU + self->regionUVs[i] * width;
            self->uvs[i + 1] = self->regionV + self->regionUVs[i + 1] * height;
        }
    }
}

// Pointers are overwritten without being freed, so the mesh should hold no geometry of its own
// here. The parent must outlive each use of the shared arrays, and arrays it replaces later are
// not picked up.
void skMeshAttachment_setParentMesh(skMeshAttachment* self, skMeshAttachment* parentMesh) {
    self->parentMesh = parentMesh;
    if (parentMesh == nullptr) {
        return;
    }
    self->super.bonesCount = parentMesh->super.bonesCount;
    self->super.bones = parentMesh->super.bones;
    self->super.verticesCount = parentMesh->super.verticesCount;
    self->super.vertices = parentMesh->super.vertices;
    self->super.worldVerticesLength = parentMesh->super.worldVerticesLength;
    self->regionUVs = parentMesh->regionUVs;
    self->triangles = parentMesh->triangles;
    self->trianglesCount = parentMesh->trianglesCount;
    self->hullLength = parentMesh->hullLength;
    self->edges = parentMesh->edges;
    self->edgesCount = parentMesh->edgesCount;
    self->width = parentMesh->width;
    self->height = parentMesh->height;
}

void skMeshAttachment_computeWorldVertices(const skMeshAttachment* self, const skSlot* slot,
                                           float* worldVertices) {
    skVertexAttachment_computeWorldVertices(&self->super, slot, worldVertices);
}

}  // namespace skel
