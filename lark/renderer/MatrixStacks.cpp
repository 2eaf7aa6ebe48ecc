/*
 * Rebuilds the projection stacks as a whole and answers lookups for a missing one with null or the
 * identity.
 */
#include "lark/renderer/MatrixStacks.h"

namespace lark {

MatrixStacks::MatrixStacks() {
    reset();
}

void MatrixStacks::reset() {
    _modelView.reset();
    initProjectionStacks(1);
    _texture.reset();
}

void MatrixStacks::initProjectionStacks(std::size_t count) {
    // Destroys the old stacks, so pointers from projection() and references from projectionTop()
    // do not survive this call. A count of 0 is allowed.
    _projections.clear();
    _projections.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        _projections.push_back(MatrixStack::withIdentity());
    }
}

MatrixStack* MatrixStacks::projection(std::size_t index) {
    return index < _projections.size() ? &_projections[index] : nullptr;
}

const MatrixStack* MatrixStacks::projection(std::size_t index) const {
    return index < _projections.size() ? &_projections[index] : nullptr;
}

const Mat4& MatrixStacks::projectionTop(std::size_t index) const {
    const MatrixStack* stack = projection(index);
    return stack != nullptr ? stack->top() : Mat4::IDENTITY;
}

}  // namespace lark
