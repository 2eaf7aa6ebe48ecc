// The loader that makes attachment records and binds region and mesh
// attachments to their atlas regions by path. A path missing from the
// atlas fails the read ("Region not found: " and the path).
#pragma once

#include "lark/skeleton/AttachmentLoader.h"

namespace skel {

struct skAtlas;

struct skAtlasAttachmentLoader {
    skAttachmentLoader super;
    skAtlas* atlas;  // borrowed
};

skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(skAtlas* atlas);

}  // namespace skel
