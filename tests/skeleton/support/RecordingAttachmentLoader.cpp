/*
 * Lets a C++ object stand behind the engine's C loader interface. The constructor allocates a
 * record that starts with the C loader and carries a pointer back to the object, and hands plain
 * functions to the init call as its operations. Each create, configure and dispose request finds
 * the object through that record and is written to its journal; create then makes the attachment
 * or declines by name.
 */
#include "tests/skeleton/support/RecordingAttachmentLoader.h"

#include "lark/skeleton/BoundingBoxAttachment.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/PathAttachment.h"
#include "lark/skeleton/RegionAttachment.h"

namespace lark {
namespace test {
namespace {

// super must stay the first member: the engine passes a pointer to it, and ownerOf casts that same
// address back to the whole record.
struct RecordingLoaderRecord {
    skel::skAttachmentLoader super;
    RecordingAttachmentLoader* owner;
};

RecordingAttachmentLoader* ownerOf(skel::skAttachmentLoader* loader) {
    return reinterpret_cast<RecordingLoaderRecord*>(loader)->owner;
}

// A null name becomes -, in the journal and also as the key that create looks up.
const char* text(const char* value) {
    return value != nullptr ? value : "-";
}

skel::skAttachment* createRecorded(skel::skAttachmentLoader* loader, skel::skSkin*,
                                   skel::skAttachmentType type, const char* name, const char* path) {
    RecordingAttachmentLoader* owner = ownerOf(loader);
    // Noted before create decides, so names that are left out or refused are in the journal too.
    owner->note("create " + std::to_string(int(type)) + " " + text(name) + " " + text(path));
    return owner->create(type, name, path);
}

void configureRecorded(skel::skAttachmentLoader* loader, skel::skAttachment* attachment) {
    // As the engine's loader does: the attachment reports its disposal.
    attachment->attachmentLoader = loader;
    ownerOf(loader)->note(std::string("configure ") + text(attachment->name));
}

void disposeRecorded(skel::skAttachmentLoader* loader, skel::skAttachment* attachment) {
    ownerOf(loader)->note(std::string("dispose ") + text(attachment->name));
}

void disposeRecordingLoader(skel::skAttachmentLoader* loader) {
    skel::skAttachmentLoader_deinit(loader);
}

// The region of a 100 x 50 image that fills its page.
template <typename Attachment>
void setRegionMetrics(Attachment* attachment) {
    attachment->regionWidth = 100;
    attachment->regionHeight = 50;
    attachment->regionOriginalWidth = 100;
    attachment->regionOriginalHeight = 50;
}

}  // namespace

RecordingAttachmentLoader::RecordingAttachmentLoader() {
    auto* record = skel::skNew<RecordingLoaderRecord>();
    record->owner = this;
    skel::skAttachmentLoader_init(&record->super, disposeRecordingLoader, createRecorded, configureRecorded,
                                  disposeRecorded);
    _loader = &record->super;
}

// Runs the dispose operation given at init; attachments must be gone by then, since their disposal
// is reported through this loader.
RecordingAttachmentLoader::~RecordingAttachmentLoader() {
    skel::skAttachmentLoader_dispose(_loader);
}

int RecordingAttachmentLoader::count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : _journal) {
        // compare limits the entry to the prefix's length, so an entry shorter than the prefix
        // does not match, and an empty prefix counts every entry.
        n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    }
    return n;
}

skel::skAttachment* RecordingAttachmentLoader::create(skel::skAttachmentType type, const char* name,
                                                      const char* path) {
    const std::string key = text(name);
    // Checked before the refusals: a name in both sets gives null with no error set.
    if (_leftOut.count(key) != 0) {
        return nullptr;
    }
    if (_refused.count(key) != 0) {
        skel::skAttachmentLoader_setError(_loader, "Region not found: ", path);
        return nullptr;
    }
    switch (type) {
        case skel::SK_ATTACHMENT_REGION: {
            skel::skRegionAttachment* region = skel::skRegionAttachment_create(name);
            setRegionMetrics(region);
            skel::skRegionAttachment_setUVs(region, 0, 0, 1, 1, 0);
            return &region->super;
        }
        case skel::SK_ATTACHMENT_MESH:
        case skel::SK_ATTACHMENT_LINKED_MESH: {
            skel::skMeshAttachment* mesh = skel::skMeshAttachment_create(name);
            setRegionMetrics(mesh);
            mesh->regionU2 = 1;
            mesh->regionV2 = 1;
            return &mesh->super.super;
        }
        case skel::SK_ATTACHMENT_BOUNDING_BOX:
            return &skel::skBoundingBoxAttachment_create(name)->super.super;
        case skel::SK_ATTACHMENT_PATH:
            return &skel::skPathAttachment_create(name)->super.super;
        default:
            skel::skAttachmentLoader_setUnknownTypeError(_loader, int(type));
            return nullptr;
    }
}

}  // namespace test
}  // namespace lark
