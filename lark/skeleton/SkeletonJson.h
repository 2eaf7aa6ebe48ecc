// The reader of skeleton JSON documents. Every key is found without regard
// to letter case; lengths and positions are multiplied by `scale`.
// Attachments come from the attachment loader. A failed read returns null,
// leaves the reason in `error` (a text followed by the name that failed)
// and keeps nothing it built.
#pragma once

#include <cstddef>

namespace skel {

struct skAttachmentLoader;
struct skLinkedMesh;
struct skSkeletonData;

struct skSkeletonJson {
    float scale;
    skAttachmentLoader* attachmentLoader;  // borrowed unless ownsLoader
    char* error;                           // null after a successful read
    int ownsLoader;
    // Linked meshes waiting for their parents during one read; their names
    // point into the document being read.
    int linkedMeshCount;
    int linkedMeshCapacity;
    skLinkedMesh* linkedMeshes;
};

skSkeletonJson* skSkeletonJson_create(skAttachmentLoader* attachmentLoader);
void skSkeletonJson_dispose(skSkeletonJson* self);
skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* self, const char* path);
// A zero-terminated document.
skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json);
// length bytes of document; no terminator is needed or read.
skSkeletonData* skSkeletonJson_readSkeletonDataWithLength(skSkeletonJson* self, const char* json,
                                                          size_t length);

}  // namespace skel
