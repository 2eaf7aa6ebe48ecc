// One way of drawing a material: a name and passes drawn in order.
//
// A technique's parent is its material (not retained); its passes are
// retained and have it as their parent. Its name is the render-state name.
// Main thread only.
#pragma once

#include <cstddef>

#include "lark/base/Vector.h"
#include "lark/renderer/Pass.h"
#include "lark/renderer/RenderState.h"

namespace lark {

class GLProgramState;
class Material;

class Technique : public RenderState {
public:
    // Autoreleased, with the material as parent, no name and no passes.
    static Technique* create(Material* material);
    // The same with one pass holding the program state; null when either
    // cannot be made.
    static Technique* createWithGLProgramState(Material* material, GLProgramState* programState);

    ~Technique() override;

    // Retained; its parent is left as it is.
    void addPass(Pass* pass);
    const Vector<Pass*>& getPasses() const { return _passes; }
    size_t getPassCount() const { return _passes.size(); }
    // Null for an index outside the list.
    Pass* getPassByIndex(size_t index) const;

    // Autoreleased; the passes are cloned with the clone as their parent.
    Technique* clone() const;

private:
    Technique() = default;

    Vector<Pass*> _passes;
};

}  // namespace lark
