// A renderer ready to draw in a GL test: the director's projection is the
// given matrix (identity: world coordinates are clip coordinates), the
// model-view is identity and the default render state exists.
#pragma once

#include <memory>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"

namespace lark {
namespace test {

inline std::unique_ptr<Renderer> makeTestRenderer(const Mat4& projection = Mat4::IDENTITY) {
    Director* director = Director::getInstance();
    director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION, projection);
    director->loadIdentityMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    RenderState::initialize();
    auto renderer = std::make_unique<Renderer>();
    renderer->initGLView();
    return renderer;
}

}  // namespace test
}  // namespace lark
