// A polygon for hit tests: vertices only.
#pragma once

#include "lark/skeleton/VertexAttachment.h"

namespace skel {

struct skBoundingBoxAttachment {
    skVertexAttachment super;
};

skBoundingBoxAttachment* skBoundingBoxAttachment_create(const char* name);

}  // namespace skel
