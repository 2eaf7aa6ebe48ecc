// Text atlases: skAtlas_create over an exact-size block (no terminator),
// its page images looked up in a folder that does not exist (every page is
// kept without texture), then every region bound to a region and a mesh
// attachment through the engine loader, prepared and disposed.
// Input: the atlas text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fuzz/FuzzChecks.h"
#include "lark/skeleton/Atlas.h"
#include "lark/skeleton/AttachmentLoader.h"
#include "lark/skeleton/AttachmentVertices.h"
#include "lark/skeleton/LarkAttachmentLoader.h"
#include "lark/skeleton/RegionAttachment.h"

namespace lark {
namespace fuzz {

namespace {

constexpr const char* kAtlasTarget = "SkeletonAtlas";

// Checks one region against the atlas that lists it. The page is compared by address with the
// atlas's own list, so a page that is found is also not null, which the last check needs before it
// reads through region->page.
void checkAtlasRegion(const skel::skAtlas* atlas, const skel::skAtlasRegion* region) {
    bool pageFound = false;
    for (const skel::skAtlasPage* page = atlas->pages; page != nullptr; page = page->next) {
        pageFound = pageFound || page == region->page;
    }
    fuzzCheck(pageFound, kAtlasTarget, "a region lies on a page of its atlas");
    fuzzCheck(region->name != nullptr, kAtlasTarget, "a region has a name");
    // Splits may stand alone, and a region may have neither; only pads without splits fail.
    fuzzCheck(region->pads == nullptr || region->splits != nullptr, kAtlasTarget,
              "pads come only with splits");
    fuzzCheck(std::isfinite(region->u) && std::isfinite(region->v) && std::isfinite(region->u2) &&
                  std::isfinite(region->v2),
              kAtlasTarget, "texture coordinates are finite");
    fuzzCheck(region->page->rendererObject == nullptr, kAtlasTarget, "no page image exists to load");
}

}  // namespace

void fuzzSkeletonAtlas(const uint8_t* data, size_t size) {
    // The length goes along with the pointer because the input has no terminator to stop at. A
    // null result is an accepted outcome for malformed text and leaves nothing to dispose.
    skel::skAtlas* atlas = skel::skAtlas_create(reinterpret_cast<const char*>(data), static_cast<int>(size),
                                                "/nonexistent-fuzz-pages", nullptr);
    if (atlas == nullptr) {
        return;
    }
    skel::LarkAttachmentLoader* loader = skel::LarkAttachmentLoader_create(atlas);
    for (const skel::skAtlasRegion* region = atlas->regions; region != nullptr; region = region->next) {
        checkAtlasRegion(atlas, region);
        // Regions may share a name, so this asks only that the lookup finds one, not that it finds
        // this very region.
        fuzzCheck(skel::skAtlas_findRegion(atlas, region->name) != nullptr, kAtlasTarget,
                  "every region is found by its name");
        // Each region is tried as both types, with its own name serving as attachment name and as
        // path. Every attachment is created, configured and disposed within its pass, so none
        // outlives the loader.
        for (int type : {skel::SK_ATTACHMENT_REGION, skel::SK_ATTACHMENT_MESH}) {
            skel::skAttachment* attachment = skel::skAttachmentLoader_createAttachment(
                &loader->super, nullptr, type, region->name, region->name);
            fuzzCheck(attachment != nullptr, kAtlasTarget, "a region of the atlas makes an attachment");
            // The cast is valid only for the region type; a mesh has no such offsets to compute.
            if (type == skel::SK_ATTACHMENT_REGION) {
                skel::skRegionAttachment_updateOffset(
                    reinterpret_cast<skel::skRegionAttachment*>(attachment));
            }
            skel::skAttachmentLoader_configureAttachment(&loader->super, attachment);
            skel::skAttachment_dispose(attachment);
        }
    }
    // The loader was created over the atlas, so it is disposed first, once no attachment is left.
    skel::skAttachmentLoader_dispose(&loader->super);
    skel::skAtlas_dispose(atlas);
}

}  // namespace fuzz
}  // namespace lark
