// The polygon mesh of a format-3 sprite-sheet entry: "vertices" and
// "verticesUV" (pixel coordinates, y down from the top of the untrimmed
// image) and "triangles" (indices), each a list of integers separated by
// single spaces.
#pragma once

#include <string>

#include "lark/base/math/Size.h"
#include "lark/scene/PolygonInfo.h"

namespace lark {
namespace spriteSheet {

struct PolygonLists {
    std::string vertices;
    std::string verticesUV;
    std::string triangles;
};

// Builds the mesh into `out` (which then owns it): vertex positions in
// points, y up within the untrimmed image of `sourceSize` pixels, texture
// coordinates over a texture of `textureSize` pixels, and the rect
// (0, 0, sourceSize). False with the reason in `problem` when the lists do
// not make a mesh: no vertices, an odd count, more vertices than 16-bit
// indices reach, a UV list of another length, no whole triangle, an index
// past the last vertex, or an empty source or texture size.
bool buildPolygon(const PolygonLists& lists, const Size& sourceSize, const Size& textureSize,
                  float contentScale, PolygonInfo* out, std::string* problem);

}  // namespace spriteSheet
}  // namespace lark
