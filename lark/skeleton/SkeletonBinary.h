// The reader of binary skeleton files: the same content as the JSON
// document in one pass over big-endian numbers, varints and
// length-prefixed texts, with bones, slots, constraints, skins and events
// referred to by index. Every read is checked against the end of the
// bytes and every index against what it indexes. A failed read returns
// null, leaves the reason in `error` and keeps nothing it built.
#pragma once

namespace skel {

struct skAttachment;
struct skAttachmentLoader;
struct skBinaryInput;
struct skLinkedMesh;
struct skSkeletonData;
struct skSkin;

struct skSkeletonBinary {
    float scale;
    skAttachmentLoader* attachmentLoader;  // borrowed unless ownsLoader
    char* error;                           // null after a successful read
    int ownsLoader;
    // Linked meshes waiting for their parents during one read; their names
    // are the reader's own copies, released when the read ends.
    int linkedMeshCount;
    int linkedMeshCapacity;
    skLinkedMesh* linkedMeshes;
};

skSkeletonBinary* skSkeletonBinary_create(skAttachmentLoader* attachmentLoader);
void skSkeletonBinary_dispose(skSkeletonBinary* self);
skSkeletonData* skSkeletonBinary_readSkeletonDataFile(skSkeletonBinary* self, const char* path);
skSkeletonData* skSkeletonBinary_readSkeletonData(skSkeletonBinary* self, const unsigned char* binary,
                                                  int length);
// One attachment record of a skin block, read whole (also when the loader
// leaves it out, so that the stream stays in step). Null when the loader
// left it out or on failure; on failure `error` is set or the input is
// overrun. Bone indices of weighted vertices are not checked here.
skAttachment* skSkeletonBinary_readAttachment(skSkeletonBinary* self, skBinaryInput* input, skSkin* skin,
                                              int slotIndex, const char* attachmentName, int nonessential);

}  // namespace skel
