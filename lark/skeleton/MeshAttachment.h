// A textured triangle mesh. A linked mesh is a mesh that shares a parent
// mesh's geometry (vertices, weights, triangles, region UVs) and keeps its
// own image, colour and path, which is how one shape shows different
// images.
#pragma once

#include "lark/skeleton/VertexAttachment.h"

namespace skel {

struct skMeshAttachment {
    skVertexAttachment super;
    void* rendererObject;  // managed by the loader
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    char* path;
    float* regionUVs;  // worldVerticesLength floats, 0..1 within the region
    float* uvs;        // worldVerticesLength floats within the page (skMeshAttachment_updateUVs)
    int trianglesCount;
    unsigned short* triangles;
    float r, g, b, a;
    int hullLength;
    skMeshAttachment* parentMesh;  // borrowed; set for a linked mesh
    int inheritDeform;
    int edgesCount;
    int* edges;
    float width, height;
};

// White; type SK_ATTACHMENT_MESH (linked meshes too).
skMeshAttachment* skMeshAttachment_create(const char* name);
// Replaces uvs by page coordinates computed from regionUVs and the region.
void skMeshAttachment_updateUVs(skMeshAttachment* self);
// Links the mesh to the parent's geometry (shared, not copied); null
// unlinks nothing and only clears the parent.
void skMeshAttachment_setParentMesh(skMeshAttachment* self, skMeshAttachment* parentMesh);
void skMeshAttachment_computeWorldVertices(const skMeshAttachment* self, const skSlot* slot,
                                           float* worldVertices);

}  // namespace skel
