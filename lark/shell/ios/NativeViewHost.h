// Where native views over the GL view go: the surface view of the
// director's GL view, or null while there is none.
#pragma once

namespace lark {

class LKEAGLView;

LKEAGLView* nativeViewHostSurface();

}  // namespace lark
