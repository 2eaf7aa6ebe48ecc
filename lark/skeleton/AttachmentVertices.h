// The render-ready form of one region or mesh attachment: its atlas page
// texture and a triangle list whose texture coordinates the engine loader
// filled once. Drawing writes positions and colours into the vertices each
// frame; nothing ever looks at the atlas again.
#pragma once

#include <cstdint>

#include "lark/renderer/TrianglesCommand.h"

namespace lark {
class Texture2D;
}

namespace skel {

class AttachmentVertices {
public:
    // `indices` are borrowed (the shared quad list or the mesh's
    // triangles) and must outlive this record.
    AttachmentVertices(lark::Texture2D* texture, int vertexCount, unsigned short* indices, int indexCount);
    virtual ~AttachmentVertices();

    AttachmentVertices(const AttachmentVertices&) = delete;
    AttachmentVertices& operator=(const AttachmentVertices&) = delete;

    // The page texture, not retained: the atlas holds it. Null when the
    // page image did not load; such attachments are not drawn.
    lark::Texture2D* _texture;
    // Owned record: the vertices are owned, the indices borrowed.
    lark::TrianglesCommand::Triangles* _triangles;
};

// The six indices of a region's two triangles, shared by every region.
unsigned short* skQuadTriangles();

}  // namespace skel
