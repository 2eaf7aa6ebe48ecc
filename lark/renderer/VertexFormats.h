// Vertex records shared by the renderer, render commands and texture
// atlases.
//
// V3F_C4B_T2F is 24 bytes: position (3 floats) at 0, colour (4 bytes) at 12,
// texture coordinate (2 floats) at 16; the GL attribute pointers rely on
// this layout. A quad is four such vertices in the order top-left,
// bottom-left, top-right, bottom-right.
#pragma once

#include "lark/base/math/Color.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"

namespace lark {

struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;
};

struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

static_assert(sizeof(V2F_C4B_T2F) == 20, "V2F_C4B_T2F must be packed to 20 bytes");
static_assert(sizeof(V3F_C4B_T2F) == 24, "V3F_C4B_T2F must be packed to 24 bytes");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "V3F_C4B_T2F_Quad must be 4 vertices");

}  // namespace lark
