// Fitting a renderer to its widget's content size, shared by the widgets
// whose renderer is stretched by its scale (check buttons, bitmap-font and
// character-map texts).
#pragma once

#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class Node;

namespace ui {
namespace renderer_fit {

// A widget that follows its renderer's size shows the renderer at scale 1;
// one that keeps its custom size stretches the renderer over it. Either
// way the renderer is centred on the content size, except that a renderer
// of no width or height gets scale 1 and stays where it is (nothing to
// stretch). Returns the scale given.
Vec2 stretchOver(Node* renderer, const Size& contentSize, bool ignoreSize);

// The centre of a content size.
inline Vec2 centreOf(const Size& size) {
    return Vec2(size.width * 0.5f, size.height * 0.5f);
}

}  // namespace renderer_fit
}  // namespace ui
}  // namespace lark
