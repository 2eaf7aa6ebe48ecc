// The base of every attachment (what a slot shows or uses): its name, its
// kind and the dispose operation of that kind. Skins own attachments.
//
// The kinds are records that begin with this one (a vertex attachment
// begins with it through skVertexAttachment), so a pointer to any kind is
// also a pointer to its skAttachment part.
#pragma once

namespace skel {

struct skAttachmentLoader;

// Codes used in memory, in skeleton files and in loader requests. A linked
// mesh (3) is asked of loaders and read from files, but in memory it is a
// mesh record whose type is SK_ATTACHMENT_MESH.
enum skAttachmentType : int {
    SK_ATTACHMENT_REGION = 0,
    SK_ATTACHMENT_BOUNDING_BOX = 1,
    SK_ATTACHMENT_MESH = 2,
    SK_ATTACHMENT_LINKED_MESH = 3,
    SK_ATTACHMENT_PATH = 4,
};

struct skAttachment;

struct skAttachmentOps {
    void (*dispose)(skAttachment* self);
};

struct skAttachment {
    char* name;
    skAttachmentType type;
    skAttachmentOps* ops;  // owned
    // The loader that configured the attachment (null until then); told
    // when the attachment goes.
    skAttachmentLoader* attachmentLoader;
};

// Creates the operations table, stores a copy of the name and the type.
void skAttachment_init(skAttachment* self, const char* name, skAttachmentType type,
                       void (*dispose)(skAttachment* self));
// Tells the configuring loader first, then releases the table and the name.
void skAttachment_deinit(skAttachment* self);
// Releases the whole record through its kind.
void skAttachment_dispose(skAttachment* self);

}  // namespace skel
