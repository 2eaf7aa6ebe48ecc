/*
 * Allocates the vertex array and triangle record for one attachment and frees them with it, while
 * the texture and indices stay borrowed.
 */
#include "lark/skeleton/AttachmentVertices.h"

#include "lark/renderer/VertexFormats.h"

namespace skel {

unsigned short* skQuadTriangles() {
    // Never written: the triangles records only point at it.
    static unsigned short quadTriangles[6] = {0, 1, 2, 2, 3, 0};
    return quadTriangles;
}

AttachmentVertices::AttachmentVertices(lark::Texture2D* texture, int vertexCount, unsigned short* indices,
                                       int indexCount)
    : _texture(texture), _triangles(new lark::TrianglesCommand::Triangles()) {
    const int count = vertexCount > 0 ? vertexCount : 0;
    // The trailing parentheses zero the vertices, so none holds garbage before it is filled.
    _triangles->verts = new lark::V3F_C4B_T2F[static_cast<size_t>(count)]();
    _triangles->vertCount = count;
    _triangles->indices = indices;
    _triangles->indexCount = indexCount > 0 ? indexCount : 0;
}

AttachmentVertices::~AttachmentVertices() {
    // The indices are left alone: they may be the shared static quad list.
    delete[] _triangles->verts;
    delete _triangles;
}

}  // namespace skel
