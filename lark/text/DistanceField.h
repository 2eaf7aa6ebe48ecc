// Signed distance maps of glyph coverage images, for labels that draw
// TrueType text with a distance field: Gustavson's anti-aliased Euclidean
// distance transform, run outside and inside the glyph.
#pragma once

#include <vector>

namespace lark {
namespace distanceField {

// The map of a width x height coverage image (one byte a pixel): (width + 2
// spread) x (height + 2 spread) bytes, 128 on the edge, larger inside. The
// image lies `spread` columns in from the left and on the first rows; the
// extra rows are below it.
void makeDistanceMap(const unsigned char* image, int width, int height, int spread,
                     std::vector<unsigned char>& outMap);

}  // namespace distanceField
}  // namespace lark
