/*
 * Wraps an atlas attachment loader and swaps what rendererObject points to. Creation is passed on
 * to the wrapped loader, which leaves an atlas region there; configuration reads the page texture
 * from that region and puts an AttachmentVertices in its place, and disposal deletes it. The three
 * steps must run in that order for an attachment, since each casts rendererObject to the type the
 * step before left there.
 */
#include "lark/skeleton/LarkAttachmentLoader.h"

#include "lark/skeleton/Atlas.h"
#include "lark/skeleton/AtlasAttachmentLoader.h"
#include "lark/skeleton/AttachmentVertices.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/RegionAttachment.h"

namespace skel {

namespace {

lark::Texture2D* regionPageTexture(void* rendererObject) {
    auto* region = static_cast<skAtlasRegion*>(rendererObject);
    return region != nullptr && region->page != nullptr
               ? static_cast<lark::Texture2D*>(region->page->rendererObject)
               : nullptr;
}

skAttachment* createLarkAttachment(skAttachmentLoader* loader, skSkin* skin, skAttachmentType type,
                                   const char* name, const char* path) {
    // The cast holds because super is the first member of LarkAttachmentLoader.
    auto* self = reinterpret_cast<LarkAttachmentLoader*>(loader);
    return skAttachmentLoader_createAttachment(&self->atlasAttachmentLoader->super, skin, type, name, path);
}

void configureLarkAttachment(skAttachmentLoader* loader, skAttachment* attachment) {
    attachment->attachmentLoader = loader;
    switch (attachment->type) {
        case SK_ATTACHMENT_REGION: {
            auto* region = reinterpret_cast<skRegionAttachment*>(attachment);
            // The texture is taken from the atlas region before rendererObject is overwritten
            // below. Configuring the same attachment again would read the AttachmentVertices as an
            // atlas region.
            auto* vertices =
                new AttachmentVertices(regionPageTexture(region->rendererObject), 4, skQuadTriangles(), 6);
            lark::V3F_C4B_T2F* verts = vertices->_triangles->verts;
            for (int i = 0; i < 4; ++i) {
                verts[i].texCoords.u = region->uvs[2 * i];
                verts[i].texCoords.v = region->uvs[2 * i + 1];
            }
            region->rendererObject = vertices;
            break;
        }
        case SK_ATTACHMENT_MESH: {
            auto* mesh = reinterpret_cast<skMeshAttachment*>(attachment);
            // The length counts floats, two to a vertex, so 8 floats make 4 vertices.
            const int vertexCount = mesh->super.worldVerticesLength / 2;
            auto* vertices = new AttachmentVertices(regionPageTexture(mesh->rendererObject), vertexCount,
                                                    mesh->triangles, mesh->trianglesCount);
            lark::V3F_C4B_T2F* verts = vertices->_triangles->verts;
            // uvs is null when skMeshAttachment_updateUVs has not run or could not allocate; the
            // texture coordinates are then left as constructed.
            for (int i = 0; i < vertexCount && mesh->uvs != nullptr; ++i) {
                verts[i].texCoords.u = mesh->uvs[2 * i];
                verts[i].texCoords.v = mesh->uvs[2 * i + 1];
            }
            mesh->rendererObject = vertices;
            break;
        }
        default:
            break;
    }
}

void disposeLarkAttachment(skAttachmentLoader* /*loader*/, skAttachment* attachment) {
    switch (attachment->type) {
        case SK_ATTACHMENT_REGION: {
            auto* region = reinterpret_cast<skRegionAttachment*>(attachment);
            delete static_cast<AttachmentVertices*>(region->rendererObject);
            // Cleared so that the attachment keeps no pointer to the deleted vertices; deleting
            // null on a repeated call does nothing.
            region->rendererObject = nullptr;
            break;
        }
        case SK_ATTACHMENT_MESH: {
            auto* mesh = reinterpret_cast<skMeshAttachment*>(attachment);
            delete static_cast<AttachmentVertices*>(mesh->rendererObject);
            mesh->rendererObject = nullptr;
            break;
        }
        default:
            break;
    }
}

void disposeLarkAttachmentLoader(skAttachmentLoader* loader) {
    auto* self = reinterpret_cast<LarkAttachmentLoader*>(loader);
    // The wrapped loader is owned here, so it goes first, while self can still be read.
    skAttachmentLoader_dispose(&self->atlasAttachmentLoader->super);
    skAttachmentLoader_deinit(loader);
}

}  // namespace

LarkAttachmentLoader* LarkAttachmentLoader_create(skAtlas* atlas) {
    auto* self = skNew<LarkAttachmentLoader>();
    skAttachmentLoader_init(&self->super, disposeLarkAttachmentLoader, createLarkAttachment,
                            configureLarkAttachment, disposeLarkAttachment);
    self->atlasAttachmentLoader = skAtlasAttachmentLoader_create(atlas);
    return self;
}

}  // namespace skel
