// The GL set-up shared by nodes that draw textured, coloured vertices
// straight from client memory (progress timers, motion streaks): program
// state with the node's transform, blend function, texture, and the three
// attribute arrays (2 float positions, 2 float texture coordinates, 4
// normalised colour bytes) with no buffer bound. The caller then draws.
#pragma once

#include <GLES2/gl2.h>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Mat4.h"

namespace lark {

class GLProgramState;
class Texture2D;

struct ClientArrays {
    const void* positions;
    const void* texCoords;
    const void* colors;
    // Bytes from one vertex to the next; 0 for tightly packed arrays.
    GLsizei stride;
};

// A null texture binds none.
void prepareClientArrayDraw(GLProgramState* state, const Mat4& transform, const BlendFunc& blend,
                            Texture2D* texture, const ClientArrays& arrays);

}  // namespace lark
