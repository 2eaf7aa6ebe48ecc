/*
 * Switches a mesh between two states: arrays that this info must delete, and borrowed quads with a
 * shared index table. The isVertsOwner flag tells them apart and releaseVertsAndIndices acts on
 * it, so the old mesh is released first and only then are the flag and pointers changed. A
 * negative count in a mesh handed in is treated as empty.
 */
#include "lark/scene/PolygonInfo.h"

#include <algorithm>

#include "lark/base/Log.h"

namespace lark {
// For quad k (corners top-left, bottom-left, top-right, bottom-right at 4k..4k+3)
// the shared pattern holds the triangles tl-bl-tr and br-tr-bl; pointing at
// it tells the renderer that the mesh is whole quads.
static_assert(PolygonInfo::kMaxQuads <= TrianglesCommand::kPatternQuads, "the pattern covers nine quads");

PolygonInfo::PolygonInfo() = default;

PolygonInfo::PolygonInfo(const PolygonInfo& other) {
    *this = other;
}

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other) {
    if (this == &other) {
        return *this;
    }
    // Copy first: `other` may point into arrays this info owns.
    const int32_t vertCount = std::max(other.triangles.vertCount, 0);
    const int32_t indexCount = std::max(other.triangles.indexCount, 0);
    // A count of zero allocates an empty array and copy_n then reads nothing, so an empty mesh
    // with null pointers can be copied.
    auto* verts = new V3F_C4B_T2F[size_t(vertCount)];
    auto* indices = new unsigned short[size_t(indexCount)];
    std::copy_n(other.triangles.verts, vertCount, verts);
    std::copy_n(other.triangles.indices, indexCount, indices);

    releaseVertsAndIndices();
    filename = other.filename;
    rect = other.rect;
    triangles.verts = verts;
    triangles.indices = indices;
    triangles.vertCount = vertCount;
    triangles.indexCount = indexCount;
    isVertsOwner = true;
    return *this;
}

PolygonInfo::~PolygonInfo() {
    releaseVertsAndIndices();
}

void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad) {
    setQuads(quad, 1);
}

void PolygonInfo::setQuads(V3F_C4B_T2F_Quad* quads, int count) {
    if (quads == nullptr || count < 1 || count > kMaxQuads) {
        log("PolygonInfo: cannot point at %d quads (1 to %d)", count, kMaxQuads);
        return;
    }
    releaseVertsAndIndices();
    // Cleared after the release, which still needs the old value. Left true, the next release
    // would delete the caller's quads and the shared index table.
    isVertsOwner = false;
    triangles.verts = reinterpret_cast<V3F_C4B_T2F*>(quads);
    triangles.indices = const_cast<unsigned short*>(TrianglesCommand::quadPatternIndices());
    // Four corners and two triangles per quad: nine quads give 36 vertices and 54 indices.
    triangles.vertCount = 4 * count;
    triangles.indexCount = 6 * count;
}

void PolygonInfo::setTriangles(const TrianglesCommand::Triangles& other) {
    releaseVertsAndIndices();
    isVertsOwner = true;
    triangles = other;
}

unsigned int PolygonInfo::getVertCount() const {
    return static_cast<unsigned int>(std::max(triangles.vertCount, 0));
}

unsigned int PolygonInfo::getTrianglesCount() const {
    return static_cast<unsigned int>(std::max(triangles.indexCount, 0) / 3);
}

float PolygonInfo::getArea() const {
    float area = 0.0f;
    // A trailing incomplete triangle is ignored: 7 indices are cut to 6, so two triangles are
    // summed.
    const int32_t count = triangles.indexCount - triangles.indexCount % 3;
    for (int32_t i = 0; i < count; i += 3) {
        const Vec3& a = triangles.verts[triangles.indices[i]].vertices;
        const Vec3& b = triangles.verts[triangles.indices[i + 1]].vertices;
        const Vec3& c = triangles.verts[triangles.indices[i + 2]].vertices;
        // Corners (0, 0), (1, 0), (0, 1) give 1 * (1 - 0) / 2 = 0.5; swapping two of them gives
        // -0.5.
        area += (c.x * (a.y - b.y) + a.x * (b.y - c.y) + b.x * (c.y - a.y)) / 2.0f;
    }
    return area;
}

void PolygonInfo::releaseVertsAndIndices() {
    if (isVertsOwner) {
        delete[] triangles.verts;
        delete[] triangles.indices;
    }
    // Reset for borrowed arrays too, so no stale pointer stays behind. The ownership flag is left
    // for the caller to set.
    triangles = TrianglesCommand::Triangles();
}

}  // namespace lark
