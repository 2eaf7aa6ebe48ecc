// The loader the skeleton nodes use: an atlas loader underneath, and, as
// each region or mesh attachment is configured, its render-ready vertices
// (skel::AttachmentVertices) in place of the atlas region in its
// rendererObject. A path missing from the atlas leaves the attachment out
// of its skin instead of failing the read (the atlas loader's error stays
// on the atlas loader).
#pragma once

#include "lark/skeleton/AttachmentLoader.h"

namespace skel {

struct skAtlas;
struct skAtlasAttachmentLoader;

struct LarkAttachmentLoader {
    skAttachmentLoader super;
    skAtlasAttachmentLoader* atlasAttachmentLoader;  // owned
};

LarkAttachmentLoader* LarkAttachmentLoader_create(skAtlas* atlas);

}  // namespace skel
