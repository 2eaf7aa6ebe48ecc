// What the JSON and the binary skeleton readers share: error messages,
// the pending linked meshes and their resolution, the budget for data a
// file implies without holding it, and the frame builders for deform and
// draw-order keys.
#pragma once

#include <cstddef>
#include <cstdint>

namespace skel {

struct skAttachment;
struct skAttachmentLoader;
struct skMeshAttachment;
struct skSkeletonData;
struct skVertexAttachment;

// Messages are cut to this many characters.
constexpr int kReaderErrorLength = 255;

// *error becomes the text followed by as much of the name as fits (the
// name may be null: the text alone).
void skReader_setError(char** error, const char* text, const char* name);
// The same with a name of nameLength bytes that needs no terminator.
void skReader_setErrorRange(char** error, const char* text, const char* name, size_t nameLength);

// A linked mesh waiting for its parent until every skin is read.
struct skLinkedMesh {
    char* parent;  // parent mesh name
    char* skin;    // skin name, or null for the default skin
    int slotIndex;
    skMeshAttachment* mesh;
};

// Appends to the list (room for 8 at first, doubling); false when memory
// runs out.
bool skReader_addLinkedMesh(skLinkedMesh** list, int* count, int* capacity, const skLinkedMesh& record);
// Marks a mesh as linked but not yet resolved: it shares no arrays of its
// own, is never taken for a parent, and disposes cleanly if the read fails.
void skReader_markUnresolved(skMeshAttachment* mesh);
// Links every pending mesh to its parent in order, computes its texture
// coordinates and lets the loader configure it. The parent must be a mesh
// of that skin and slot that has geometry (a full mesh or one already
// linked). False with *error set otherwise.
bool skReader_resolveLinkedMeshes(skSkeletonData* data, const skLinkedMesh* list, int count,
                                  skAttachmentLoader* loader, int64_t* budget, char** error);

// What a read may allocate beyond what the file holds (deform frames that
// repeat the setup vertices, draw orders, linked meshes' texture
// coordinates), in elements: 64 MiB of floats.
constexpr int64_t kReaderDerivedBudget = int64_t(1) << 24;
// Takes count elements from the budget; false when it would run out.
bool skReader_takeBudget(int64_t* budget, int64_t count);

// The attachment as a vertex attachment, or null for a region.
skVertexAttachment* skReader_vertexAttachment(skAttachment* attachment);
// Floats per deform key: two per (vertex, bone) pair of a weighted
// attachment, the vertex floats of an unweighted one.
int skReader_deformLength(const skVertexAttachment* attachment);
// Keys of unweighted attachments hold positions: the setup vertices are
// added to the offsets a file gives.
void skReader_finishDeformFrame(const skVertexAttachment* attachment, float* frame, int length);

// The draw order of one key from (slot, offset) pairs given in increasing
// slot order: each slot moves by its offset, the others keep their order
// in the remaining places. False when a slot repeats or goes backwards, is
// out of range, or lands outside the slots or on a taken place.
// drawOrder and unchanged hold slotsCount ints.
bool skReader_buildDrawOrder(int slotsCount, const int* slots, const int* offsets, int count, int* drawOrder,
                             int* unchanged);

// The working arrays of one draw-order timeline's keys: room for a key's
// (slot, offset) pairs, and its order built from them.
class DrawOrderKeys {
public:
    explicit DrawOrderKeys(int slotsCount);
    ~DrawOrderKeys();
    DrawOrderKeys(const DrawOrderKeys&) = delete;
    DrawOrderKeys& operator=(const DrawOrderKeys&) = delete;

    int* slots() { return _scratch + 2 * _slotsCount; }
    int* offsets() { return _scratch + 3 * _slotsCount; }
    // The order from the first count pairs; null when they are invalid.
    const int* build(int count);

private:
    int _slotsCount;
    int* _scratch;  // order, unchanged slots, pair slots, pair offsets
};

}  // namespace skel
