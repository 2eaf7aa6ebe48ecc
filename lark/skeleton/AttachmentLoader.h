// The abstract creator of attachments. The skeleton readers never create
// attachments themselves: they ask a loader for each one, fill it, and let
// the loader configure it; when the loader gives nothing, error1 and
// error2 say why (or nothing was wrong and the attachment is left out).
// Concrete loaders begin with this record and install their operations
// with skAttachmentLoader_init.
#pragma once

#include "lark/skeleton/Attachment.h"

namespace skel {

struct skSkin;
struct skAttachmentLoader;

struct skAttachmentLoaderOps {
    skAttachment* (*createAttachment)(skAttachmentLoader* self, skSkin* skin, skAttachmentType type,
                                      const char* name, const char* path);
    void (*configureAttachment)(skAttachmentLoader* self, skAttachment* attachment);  // may be null
    void (*disposeAttachment)(skAttachmentLoader* self, skAttachment* attachment);    // may be null
    void (*dispose)(skAttachmentLoader* self);
};

struct skAttachmentLoader {
    char* error1;  // the two halves of the last error; null after a clean creation
    char* error2;
    skAttachmentLoaderOps* ops;  // owned
};

void skAttachmentLoader_init(skAttachmentLoader* self, void (*dispose)(skAttachmentLoader* self),
                             skAttachment* (*createAttachment)(skAttachmentLoader* self, skSkin* skin,
                                                               skAttachmentType type, const char* name,
                                                               const char* path),
                             void (*configureAttachment)(skAttachmentLoader* self, skAttachment* attachment),
                             void (*disposeAttachment)(skAttachmentLoader* self, skAttachment* attachment));
// Releases the operations table and the error texts.
void skAttachmentLoader_deinit(skAttachmentLoader* self);
// The kind's dispose, then the record.
void skAttachmentLoader_dispose(skAttachmentLoader* self);

// Clears both error texts first, so an earlier failure never shows in a
// later one; then the kind's answer: an attachment, or null.
skAttachment* skAttachmentLoader_createAttachment(skAttachmentLoader* self, skSkin* skin, int type,
                                                  const char* name, const char* path);
void skAttachmentLoader_configureAttachment(skAttachmentLoader* self, skAttachment* attachment);
void skAttachmentLoader_disposeAttachment(skAttachmentLoader* self, skAttachment* attachment);
// Stores copies of both texts.
void skAttachmentLoader_setError(skAttachmentLoader* self, const char* error1, const char* error2);
// "Unknown attachment type: " and the code in decimal.
void skAttachmentLoader_setUnknownTypeError(skAttachmentLoader* self, int type);

}  // namespace skel
