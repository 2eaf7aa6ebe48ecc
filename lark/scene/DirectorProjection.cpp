// Director: the projection, the GL defaults and the matrix stacks, which
// live in the renderer.
#include "lark/base/EventCustom.h"
#include "lark/base/GLViewProtocol.h"
#include "lark/base/Log.h"
#include "lark/base/MatrixStack.h"
#include "lark/base/math/Vec3.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/MatrixStacks.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"

namespace lark {

namespace {

// Depth range of the 2D projection, symmetrical about z = 0, so content up to 1024 units in front
// of or behind that plane is kept.
constexpr float kOrthographicNearPlane = -1024.0f;
constexpr float kOrthographicFarPlane = 1024.0f;
constexpr float kPerspectiveFieldOfView = 60.0f;
// A perspective needs a near plane above zero. The far plane is not a constant, as setProjection
// derives it from the window height.
constexpr float kPerspectiveNearPlane = 10.0f;
// With a 60-degree field of view, an eye at height / 1.1566 sees the whole
// window height on the plane z = 0.
constexpr float kEyeDistanceDivisor = 1.1566f;

}  // namespace

// ---------------------------------------------------------------------------
// Projection and GL defaults

void Director::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(false);
    // Reloads the mode already chosen, which also sets the viewport and sends the projection
    // event. With a window size of zero this call does nothing.
    setProjection(_projection);
}

void Director::setAlphaBlending(bool on) {
    if (on) {
        // The source factor is GL_ONE, so colours must arrive already multiplied by their alpha:
        // half-transparent white is (0.5, 0.5, 0.5, 0.5). Straight alpha would come out too
        // bright.
        GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        // The source replaces what is there, whatever its alpha.
        GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    }
}

void Director::setDepthTest(bool on) {
    _renderer->setDepthTest(on);
}

void Director::setViewport() {
    // Without a view only the viewport is skipped; setProjection still loads its matrices from the
    // window size.
    if (_openGLView != nullptr) {
        _openGLView->setViewPortInPoints(0.0f, 0.0f, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

float Director::getZEye() const {
    // A window 640 points high puts the eye about 553 points in front of the plane z = 0.
    return _winSizeInPoints.height / kEyeDistanceDivisor;
}

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    // A zero height would divide by zero in the aspect ratio, and a zero side leaves no area to
    // project. The call then changes neither the mode nor the matrices and sends no event, so it
    // has to be repeated once the size is known.
    if (size.width == 0.0f || size.height == 0.0f) {
        return;
    }

    setViewport();

    switch (projection) {
        case Projection::_2D: {
            Mat4 orthographic;
            Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, kOrthographicNearPlane,
                                              kOrthographicFarPlane, &orthographic);
            // Replaces the top of projection stack 0 only; stacks with a higher index keep their
            // matrices.
            loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, orthographic);
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
            break;
        }
        case Projection::_3D: {
            const float zEye = getZEye();
            Mat4 perspective;
            // The far plane lies half a window height behind z = 0. For a height of 640 that is
            // about 553 + 320 = 873 from the eye, and content further back is clipped.
            Mat4::createPerspective(kPerspectiveFieldOfView, size.width / size.height, kPerspectiveNearPlane,
                                    zEye + size.height / 2.0f, &perspective);
            // The eye looks straight at the window's centre, so x and y on the plane z = 0 match
            // window points closely, as in the 2D mode.
            const Vec3 eye(size.width / 2.0f, size.height / 2.0f, zEye);
            const Vec3 center(size.width / 2.0f, size.height / 2.0f, 0.0f);
            const Vec3 up(0.0f, 1.0f, 0.0f);
            Mat4 lookAt;
            Mat4::createLookAt(eye, center, up, &lookAt);
            // The view is folded into the projection, applied before the perspective, which is why
            // the order of the factors matters. The model-view stack can then start from identity
            // and hold node transforms alone.
            loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, perspective * lookAt);
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
            break;
        }
        default:
            // A custom projection is loaded by whoever chose it, typically
            // from a listener of the event below.
            break;
    }

    // Stored before the event goes out, so that a listener finds the new mode in place when it
    // loads its own matrix.
    _projection = projection;
    // loadMatrix does not report a change of projection, so it is marked here for each mode, a
    // custom one included.
    GLStateCache::markProjectionMatrixDirty();
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->dispatchEvent(_eventProjectionChanged);
    }
}

// ---------------------------------------------------------------------------
// Typed matrix stacks

MatrixStack* Director::stackOfType(MatrixStackType type) {
    MatrixStacks& stacks = _renderer->getMatrixStacks();
    switch (type) {
        case MatrixStackType::MATRIX_STACK_MODELVIEW:
            return &stacks.modelView();
        case MatrixStackType::MATRIX_STACK_PROJECTION:
            // The typed calls work on the first projection stack, the same one the indexed calls
            // reach with index 0.
            return stacks.projection(0);
        case MatrixStackType::MATRIX_STACK_TEXTURE:
            return &stacks.texture();
    }
    // For a type outside the enumeration. The typed operations below check for null and then do
    // nothing, without a log line.
    return nullptr;
}

void Director::pushMatrix(MatrixStackType type) {
    if (MatrixStack* stack = stackOfType(type)) {
        stack->push();
    }
}

void Director::popMatrix(MatrixStackType type) {
    if (MatrixStack* stack = stackOfType(type)) {
        stack->pop();
    }
}

void Director::loadIdentityMatrix(MatrixStackType type) {
    if (MatrixStack* stack = stackOfType(type)) {
        stack->loadIdentity();
    }
}

void Director::loadMatrix(MatrixStackType type, const Mat4& matrix) {
    if (MatrixStack* stack = stackOfType(type)) {
        stack->load(matrix);
    }
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& matrix) {
    if (MatrixStack* stack = stackOfType(type)) {
        stack->multiply(matrix);
    }
}

// The result is a reference, so a caller that needs the value across later stack changes takes a
// copy. An unknown type yields the model-view matrix here, where stackOfType gives null.
const Mat4& Director::getMatrix(MatrixStackType type) const {
    const MatrixStacks& stacks = _renderer->getMatrixStacks();
    switch (type) {
        case MatrixStackType::MATRIX_STACK_TEXTURE:
            return stacks.texture().top();
        case MatrixStackType::MATRIX_STACK_PROJECTION:
            return stacks.projectionTop(0);
        default:
            return stacks.modelView().top();
    }
}

void Director::resetMatrixStack() {
    _renderer->getMatrixStacks().reset();
}

// ---------------------------------------------------------------------------
// Projection stacks by index

void Director::initProjectionMatrixStack(std::size_t stackCount) {
    // One stack per view drawn in a frame: a count far beyond any would only
    // exhaust memory (a script's 1e9 asks for 64 GB).
    constexpr std::size_t kMostStacks = 256;
    // A count of exactly 256 passes. A refused count leaves the present stacks as they are.
    if (stackCount > kMostStacks) {
        log("Director::initProjectionMatrixStack: %zu stacks is more than the %zu a director keeps",
            stackCount, kMostStacks);
        return;
    }
    _renderer->getMatrixStacks().initProjectionStacks(stackCount);
}

std::size_t Director::getProjectionMatrixStackSize() const {
    return _renderer->getMatrixStacks().projectionCount();
}

// Shared lookup of the indexed operations. `operation` is the public method's name, so that the
// log line points at the call that failed; the caller must still check for null.
MatrixStack* Director::projectionStackAt(std::size_t index, const char* operation) {
    MatrixStacks& stacks = _renderer->getMatrixStacks();
    MatrixStack* stack = stacks.projection(index);
    if (stack == nullptr) {
        log("Director::%s: no projection stack %zu (there are %zu)", operation, index,
            stacks.projectionCount());
    }
    return stack;
}

void Director::pushProjectionMatrix(std::size_t index) {
    if (MatrixStack* stack = projectionStackAt(index, "pushProjectionMatrix")) {
        stack->push();
    }
}

void Director::popProjectionMatrix(std::size_t index) {
    if (MatrixStack* stack = projectionStackAt(index, "popProjectionMatrix")) {
        stack->pop();
    }
}

void Director::loadProjectionIdentityMatrix(std::size_t index) {
    if (MatrixStack* stack = projectionStackAt(index, "loadProjectionIdentityMatrix")) {
        stack->loadIdentity();
    }
}

void Director::loadProjectionMatrix(const Mat4& matrix, std::size_t index) {
    if (MatrixStack* stack = projectionStackAt(index, "loadProjectionMatrix")) {
        stack->load(matrix);
    }
}

void Director::multiplyProjectionMatrix(const Mat4& matrix, std::size_t index) {
    if (MatrixStack* stack = projectionStackAt(index, "multiplyProjectionMatrix")) {
        stack->multiply(matrix);
    }
}

const Mat4& Director::getProjectionMatrix(std::size_t index) const {
    const MatrixStacks& stacks = _renderer->getMatrixStacks();
    // Only logs and goes on, because a reference has to be returned; what a bad index yields is up
    // to projectionTop.
    if (index >= stacks.projectionCount()) {
        log("Director::getProjectionMatrix: no projection stack %zu (there are %zu)", index,
            stacks.projectionCount());
    }
    return stacks.projectionTop(index);
}

}  // namespace lark
