// The transforms the renderer draws in: one model-view stack, a list of
// projection stacks (one per eye; index 0 is the projection every
// single-view operation means) and one texture stack.
//
// The renderer owns one set; programs read it when they upload their
// built-in matrices, nodes and cameras change it through the director's
// matrix operations. Every stack starts with exactly one identity matrix
// and there is one projection stack. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "lark/base/MatrixStack.h"
#include "lark/base/math/Mat4.h"

namespace lark {

class MatrixStacks {
public:
    MatrixStacks();

    // Each stack back to the identity alone, with one projection stack.
    void reset();
    // Discards every projection stack and makes `count` new ones, each
    // holding the identity.
    void initProjectionStacks(std::size_t count);

    MatrixStack& modelView() { return _modelView; }
    const MatrixStack& modelView() const { return _modelView; }
    MatrixStack& texture() { return _texture; }
    const MatrixStack& texture() const { return _texture; }

    std::size_t projectionCount() const { return _projections.size(); }
    // Null for an index past the last stack.
    MatrixStack* projection(std::size_t index);
    const MatrixStack* projection(std::size_t index) const;
    // The top of projection stack `index`; the identity for a missing one.
    const Mat4& projectionTop(std::size_t index = 0) const;

private:
    MatrixStack _modelView;
    std::vector<MatrixStack> _projections;
    MatrixStack _texture;
};

}  // namespace lark
