#include "lark/base/MatrixStack.h"

#include "lark/base/Log.h"

namespace lark {

namespace {
// Deep enough for any scene graph without growing during a frame.
constexpr std::size_t kReservedDepth = 32;
}  // namespace

MatrixStack MatrixStack::withIdentity() {
    MatrixStack stack;
    stack.reset();
    return stack;
}

void MatrixStack::reset() {
    _matrices.clear();
    _matrices.reserve(kReservedDepth);
    _matrices.push_back(Mat4::IDENTITY);
}

void MatrixStack::push() {
    // Copy first: push_back may reallocate under a reference to the top.
    const Mat4 top = this->top();
    _matrices.push_back(top);
}

bool MatrixStack::refusePop() {
    log("MatrixStack::pop: refused, the bottom matrix must stay");
    return false;
}

void MatrixStack::loadIdentity() {
    load(Mat4::IDENTITY);
}

void MatrixStack::load(const Mat4& matrix) {
    if (_matrices.empty()) {
        _matrices.push_back(matrix);
        return;
    }
    _matrices.back() = matrix;
}

void MatrixStack::multiply(const Mat4& matrix) {
    if (_matrices.empty()) {
        _matrices.push_back(matrix);
        return;
    }
    _matrices.back().multiply(matrix);
}

const Mat4& MatrixStack::top() const {
    return _matrices.empty() ? Mat4::IDENTITY : _matrices.back();
}

}  // namespace lark
