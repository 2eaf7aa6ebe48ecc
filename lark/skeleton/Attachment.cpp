/*
 * Sets up and takes down the part shared by all attachment kinds, and routes disposal to the
 * function each kind gave at init.
 */
#include "lark/skeleton/Attachment.h"

#include "lark/skeleton/AttachmentLoader.h"
#include "lark/skeleton/Memory.h"

namespace skel {

void skAttachment_init(skAttachment* self, const char* name, skAttachmentType type,
                       void (*dispose)(skAttachment* self)) {
    self->ops = skNew<skAttachmentOps>();
    self->ops->dispose = dispose;
    self->name = skCopyText(name);
    self->type = type;
}

void skAttachment_deinit(skAttachment* self) {
    // Told first, while the name and operations table can still be read.
    if (self->attachmentLoader != nullptr) {
        skAttachmentLoader_disposeAttachment(self->attachmentLoader, self);
    }
    skMemory_free(self->ops);
    skMemory_free(self->name);
}

void skAttachment_dispose(skAttachment* self) {
    self->ops->dispose(self);
}

}  // namespace skel
