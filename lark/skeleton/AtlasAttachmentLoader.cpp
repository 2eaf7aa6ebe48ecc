/*
 * Builds the attachment record for each creation request, finding region and mesh kinds by path in
 * a borrowed atlas and copying the texture coordinates and metrics of what it finds. Requests come
 * through the base loader, which clears the old error texts and then calls the function installed
 * at creation. A path that is not found or an unknown type leaves an error text and gives null.
 */
#include "lark/skeleton/AtlasAttachmentLoader.h"

#include "lark/skeleton/Atlas.h"
#include "lark/skeleton/BoundingBoxAttachment.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/PathAttachment.h"
#include "lark/skeleton/RegionAttachment.h"

namespace skel {

namespace {

// When this gives null the error texts are already set, so callers just pass the null on.
skAtlasRegion* findLoaderRegion(skAtlasAttachmentLoader* self, const char* path) {
    skAtlasRegion* region = skAtlas_findRegion(self->atlas, path);
    if (region == nullptr) {
        skAttachmentLoader_setError(&self->super, "Region not found: ", path);
    }
    return region;
}

// The six metrics region and mesh attachments copy from their region.
template <typename Attachment>
void copyRegionMetrics(Attachment* attachment, const skAtlasRegion* region) {
    attachment->regionOffsetX = region->offsetX;
    attachment->regionOffsetY = region->offsetY;
    attachment->regionWidth = region->width;
    attachment->regionHeight = region->height;
    attachment->regionOriginalWidth = region->originalWidth;
    attachment->regionOriginalHeight = region->originalHeight;
}

skAttachment* createAtlasAttachment(skAttachmentLoader* loader, skSkin* /*skin*/, skAttachmentType type,
                                    const char* name, const char* path) {
    // Works because the base record is the loader's first member; it must stay first.
    auto* self = reinterpret_cast<skAtlasAttachmentLoader*>(loader);
    switch (type) {
        case SK_ATTACHMENT_REGION: {
            // Looked up before the record is created, so a missing path leaves nothing to release.
            skAtlasRegion* region = findLoaderRegion(self, path);
            if (region == nullptr) {
                return nullptr;
            }
            skRegionAttachment* attachment = skRegionAttachment_create(name);
            // A plain pointer into the atlas, which owns the region: the atlas must outlive its
            // use.
            attachment->rendererObject = region;
            skRegionAttachment_setUVs(attachment, region->u, region->v, region->u2, region->v2,
                                      region->rotate);
            copyRegionMetrics(attachment, region);
            return &attachment->super;
        }
        case SK_ATTACHMENT_MESH:
        case SK_ATTACHMENT_LINKED_MESH: {
            skAtlasRegion* region = findLoaderRegion(self, path);
            if (region == nullptr) {
                return nullptr;
            }
            skMeshAttachment* attachment = skMeshAttachment_create(name);
            attachment->rendererObject = region;
            // Corners and rotation are only stored here, while the region case hands them to its
            // UV setter at once.
            attachment->regionU = region->u;
            attachment->regionV = region->v;
            attachment->regionU2 = region->u2;
            attachment->regionV2 = region->v2;
            attachment->regionRotate = region->rotate;
            copyRegionMetrics(attachment, region);
            return &attachment->super.super;
        }
        // This kind and paths need no atlas region, so `path` is not looked at and cannot fail the
        // request.
        case SK_ATTACHMENT_BOUNDING_BOX:
            return &skBoundingBoxAttachment_create(name)->super.super;
        case SK_ATTACHMENT_PATH:
            return &skPathAttachment_create(name)->super.super;
        default:
            skAttachmentLoader_setUnknownTypeError(loader, type);
            return nullptr;
    }
}

// Leaves the record itself to skAttachmentLoader_dispose, which frees it next, and the atlas to
// its owner.
void disposeAtlasAttachmentLoader(skAttachmentLoader* loader) {
    skAttachmentLoader_deinit(loader);
}

}  // namespace

skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(skAtlas* atlas) {
    auto* self = skNew<skAtlasAttachmentLoader>();
    skAttachmentLoader_init(&self->super, disposeAtlasAttachmentLoader, createAtlasAttachment, nullptr,
                            nullptr);
    self->atlas = atlas;
    return self;
}

}  // namespace skel
