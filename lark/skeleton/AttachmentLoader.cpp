/*
 * Forwards each loader request to the operations a concrete loader installed at init, and keeps
 * the two error texts that explain a null answer. Init must come before any other call, since
 * creation and disposal go through the table without a check.
 */
#include "lark/skeleton/AttachmentLoader.h"

#include <cstdio>

#include "lark/skeleton/Memory.h"

namespace skel {

void skAttachmentLoader_init(skAttachmentLoader* self, void (*dispose)(skAttachmentLoader* self),
                             skAttachment* (*createAttachment)(skAttachmentLoader* self, skSkin* skin,
                                                               skAttachmentType type, const char* name,
                                                               const char* path),
                             void (*configureAttachment)(skAttachmentLoader* self, skAttachment* attachment),
                             void (*disposeAttachment)(skAttachmentLoader* self, skAttachment* attachment)) {
    self->ops = skNew<skAttachmentLoaderOps>();
    self->ops->createAttachment = createAttachment;
    self->ops->configureAttachment = configureAttachment;
    self->ops->disposeAttachment = disposeAttachment;
    self->ops->dispose = dispose;
}

// Frees what the record holds but not the record, so a concrete loader can call it from its own
// dispose.
void skAttachmentLoader_deinit(skAttachmentLoader* self) {
    skMemory_free(self->ops);
    skMemory_free(self->error1);
    skMemory_free(self->error2);
}

void skAttachmentLoader_dispose(skAttachmentLoader* self) {
    // Must run before the free below, as it still uses the record. The kind's dispose must not
    // free the record itself, or it would be freed twice.
    self->ops->dispose(self);
    skMemory_free(self);
}

skAttachment* skAttachmentLoader_createAttachment(skAttachmentLoader* self, skSkin* skin, int type,
                                                  const char* name, const char* path) {
    skSetText(&self->error1, nullptr);
    skSetText(&self->error2, nullptr);
    // The code is not checked here; an unknown one reaches the kind's function, which has to
    // refuse it.
    return self->ops->createAttachment(self, skin, static_cast<skAttachmentType>(type), name, path);
}

void skAttachmentLoader_configureAttachment(skAttachmentLoader* self, skAttachment* attachment) {
    if (self->ops->configureAttachment != nullptr) {
        self->ops->configureAttachment(self, attachment);
    }
}

void skAttachmentLoader_disposeAttachment(skAttachmentLoader* self, skAttachment* attachment) {
    if (self->ops->disposeAttachment != nullptr) {
        self->ops->disposeAttachment(self, attachment);
    }
}

void skAttachmentLoader_setError(skAttachmentLoader* self, const char* error1, const char* error2) {
    skSetText(&self->error1, error1);
    skSetText(&self->error2, error2);
}

void skAttachmentLoader_setUnknownTypeError(skAttachmentLoader* self, int type) {
    // Room for the longest int, "-2147483648", which takes 12 bytes with its terminator. A local
    // buffer will do because the error texts are copies.
    char code[16];
    std::snprintf(code, sizeof(code), "%d", type);
    skAttachmentLoader_setError(self, "Unknown attachment type: ", code);
}

}  // namespace skel
