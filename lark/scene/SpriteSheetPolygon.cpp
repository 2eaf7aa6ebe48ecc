/*
 * Builds a textured triangle mesh from three text lists: vertices, UVs and triangle indices. Sizes
 * and lists are checked before anything is allocated, so a refusal leaves the output untouched and
 * has nothing to clean up. After that, positions are converted to points and UVs to fractions of
 * the texture.
 */
#include "lark/scene/SpriteSheetPolygon.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "lark/scene/SpriteSheetText.h"

namespace lark {
namespace spriteSheet {
namespace {

// 16-bit indices reach this many vertices.
constexpr size_t kMaxVertices = 65536;

bool positive(float value) {
    return std::isfinite(value) && value > 0.0f;
}

// Returns false so that a check can record its reason and leave in one statement; the problem
// pointer must not be null.
bool refuse(std::string* problem, const char* why) {
    *problem = why;
    return false;
}

}  // namespace

bool buildPolygon(const PolygonLists& lists, const Size& sourceSize, const Size& textureSize,
                  float contentScale, PolygonInfo* out, std::string* problem) {
    if (!positive(sourceSize.width) || !positive(sourceSize.height)) {
        return refuse(problem, "the source size is empty");
    }
    // These sizes and the content scale are divisors below.
    if (!positive(textureSize.width) || !positive(textureSize.height)) {
        return refuse(problem, "the metadata size is empty");
    }
    if (!positive(contentScale)) return refuse(problem, "the content scale factor is not positive");

    const std::vector<int> vertices = integerList(lists.vertices);
    const std::vector<int> uvs = integerList(lists.verticesUV);
    const std::vector<int> indices = integerList(lists.triangles);
    // Numbers come in x, y pairs.
    if (vertices.size() % 2 != 0) return refuse(problem, "the vertex list has an odd count");
    const size_t vertexCount = vertices.size() / 2;
    if (vertexCount == 0) return refuse(problem, "there are no vertices");
    if (vertexCount > kMaxVertices)
        return refuse(problem, "there are more vertices than 16-bit indices reach");
    if (uvs.size() != vertices.size()) return refuse(problem, "the UV list does not match the vertex list");
    if (indices.empty() || indices.size() % 3 != 0) {
        return refuse(problem, "the triangle list is not whole triangles");
    }
    // Together with the vertex limit this keeps indices at 65535 or less, so the narrowing to 16
    // bits below loses nothing.
    for (int index : indices) {
        if (index < 0 || static_cast<size_t>(index) >= vertexCount) {
            return refuse(problem, "a triangle index is outside the vertices");
        }
    }

    TrianglesCommand::Triangles triangles;
    triangles.verts = new V3F_C4B_T2F[vertexCount];
    triangles.indices = new unsigned short[indices.size()];
    triangles.vertCount = static_cast<int32_t>(vertexCount);
    triangles.indexCount = static_cast<int32_t>(indices.size());
    for (size_t k = 0; k < vertexCount; ++k) {
        V3F_C4B_T2F& vertex = triangles.verts[k];
        // The list measures y down from the top and the mesh measures it up from the bottom. With
        // a source height of 100 and a scale of 2, the vertex (20, 30) becomes (10, 35).
        vertex.vertices =
            Vec3(static_cast<float>(vertices[2 * k]) / contentScale,
                 (sourceSize.height - static_cast<float>(vertices[2 * k + 1])) / contentScale, 0.0f);
        vertex.colors = Color4B::WHITE;
        // Pixel 64 in a texture 256 wide gives 0.25; v is not turned over as y is.
        vertex.texCoords.u = static_cast<float>(uvs[2 * k]) / textureSize.width;
        vertex.texCoords.v = static_cast<float>(uvs[2 * k + 1]) / textureSize.height;
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        triangles.indices[i] = static_cast<unsigned short>(indices[i]);
    }
    out->setTriangles(triangles);
    out->setRect(Rect(0.0f, 0.0f, sourceSize.width, sourceSize.height));
    return true;
}

}  // namespace spriteSheet
}  // namespace lark
