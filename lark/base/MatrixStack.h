// A stack of 4x4 matrices whose top is the current transform.
//
// The director keeps one for model-view transforms, a list of them for
// projections (one per eye) and one for texture transforms. A stack never
// gives up its bottom matrix: once reset it always has a top to read, and a
// pop that would empty it is refused with a log line.
#pragma once

#include <cstddef>
#include <vector>

#include "lark/base/math/Mat4.h"

namespace lark {

class MatrixStack {
public:
    // Empty until reset(); an empty stack reads as the identity.
    MatrixStack() = default;
    // The identity as the only matrix.
    static MatrixStack withIdentity();

    // Drops every matrix and pushes the identity.
    void reset();
    void clear() { _matrices.clear(); }

    // Pushes a copy of the top.
    void push();
    // Pushes the matrix as the new top: push() then load(), with one copy
    // (every visited node does this).
    void push(const Mat4& matrix) { _matrices.push_back(matrix); }
    // Removes the top unless it is the last matrix (refused with a log
    // line; false).
    bool pop() {
        if (_matrices.size() <= 1) {
            return refusePop();
        }
        _matrices.pop_back();
        return true;
    }
    void loadIdentity();
    void load(const Mat4& matrix);
    // top = top * matrix.
    void multiply(const Mat4& matrix);

    const Mat4& top() const;
    std::size_t size() const { return _matrices.size(); }
    bool empty() const { return _matrices.empty(); }

private:
    // Logs the refusal; false.
    static bool refusePop();

    std::vector<Mat4> _matrices;
};

}  // namespace lark
