/*
 * Prepares the texture, grabber and cell geometry of a grid, and runs the capture that a derived
 * mesh then draws back. All the initWithSize overloads end in the one taking a texture and a rect,
 * which finishes by calling the virtual calculateVertexPoints. For each frame, beforeDraw
 * redirects drawing into the texture, and afterDraw ends that, restores the director's view and
 * calls the blit hooks. Derived blits can hand their arrays to drawMesh, which relies on afterDraw
 * having bound the texture.
 */
#include "lark/scene/GridBase.h"

#include <cmath>
#include <memory>
#include <new>

#include "lark/base/Configuration.h"
#include "lark/base/Log.h"
#include "lark/base/Utils.h"
#include "lark/base/math/Mat4.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Grabber.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Camera.h"

namespace lark {

namespace {

// Indices are unsigned 16-bit.
constexpr double kMaxMeshVertices = 65536.0;

}  // namespace

GridBase* GridBase::create(const Size& gridSize) {
    // initWithSize is overloaded, so the typed member pointer is what selects the version to run.
    bool (GridBase::*init)(const Size&) = &GridBase::initWithSize;
    return createAutoreleased<GridBase>(init, gridSize);
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    bool (GridBase::*init)(const Size&, Texture2D*, bool) = &GridBase::initWithSize;
    return createAutoreleased<GridBase>(init, gridSize, texture, flipped);
}

GridBase::GridBase() : GridBase(MeshLayout::NONE) {}

GridBase::GridBase(MeshLayout layout)
    : _active(false),
      _reuseGrid(0),
      _texture(nullptr),
      _grabber(nullptr),
      _isTextureFlipped(false),
      _shaderProgram(nullptr),
      _directorProjection(Director::Projection::DEFAULT),
      _layout(layout) {}

// The shader program was taken from the cache without a retain, so it is not released here.
GridBase::~GridBase() {
    if (_texture != nullptr) {
        _texture->release();
    }
    if (_grabber != nullptr) {
        _grabber->release();
    }
}

bool GridBase::initWithSize(const Size& gridSize) {
    return initWithSize(gridSize, Rect::ZERO);
}

bool GridBase::initWithSize(const Size& gridSize, const Rect& rect) {
    // The inner overload checks again; testing here first avoids allocating a window-sized texture
    // for a size that will be refused.
    if (!acceptsGridSize(gridSize, "GridBase::initWithSize")) {
        return false;
    }
    const Size pixels = Director::getInstance()->getWinSizeInPixels();
    const int32_t width = nextPowerOfTwo(static_cast<int32_t>(static_cast<uint32_t>(pixels.width)));
    const int32_t height = nextPowerOfTwo(static_cast<int32_t>(static_cast<uint32_t>(pixels.height)));
    const int32_t maxSize = Configuration::getInstance()->getMaxTextureSize();
    // A maximum texture size of 0 or less counts as unknown and sets no limit.
    if (width <= 0 || height <= 0 || (maxSize > 0 && (width > maxSize || height > maxSize))) {
        log("GridBase::initWithSize error: no texture of %d x %d pixels for a window of %g x %g", width,
            height, pixels.width, pixels.height);
        return false;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
    // The trailing parentheses zero the buffer, so the texture starts out transparent black. A
    // window of 1136 x 640 pixels needs 2048 x 1024 x 4 = 8388608 bytes, hence the non-throwing
    // allocation and the check.
    std::unique_ptr<unsigned char[]> zeros(new (std::nothrow) unsigned char[bytes]());
    if (!zeros) {
        log("GridBase::initWithSize error: out of memory for %d x %d pixels", width, height);
        return false;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithData(zeros.get(), static_cast<ssize_t>(bytes), Texture2D::PixelFormat::RGBA8888,
                               width, height, pixels)) {
        texture->release();
        return false;
    }
    // The pixels are given back before the mesh arrays are built, which keeps peak memory lower.
    zeros.reset();
    const bool done = initWithSize(gridSize, texture, false, rect);
    // The grid took its own reference in the inner call; this drops the one from new, on success
    // and failure alike.
    texture->release();
    return done;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped) {
    return initWithSize(gridSize, texture, flipped, Rect::ZERO);
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
    if (!acceptsGridSize(gridSize, "GridBase::initWithSize")) {
        return false;
    }
    if (texture == nullptr) {
        log("GridBase::initWithSize error: texture is nullptr");
        return false;
    }
    // Both checks come before this point, so a refused size or a null texture leaves an already
    // initialised grid as it was.
    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;
    assignRetained(_texture, texture);
    _isTextureFlipped = flipped;
    if (rect.equals(Rect::ZERO)) {
        const Size content = _texture->getContentSize();
        _gridRect = Rect(0.0f, 0.0f, content.width, content.height);
    } else {
        _gridRect = rect;
    }
    // A rect of 480 x 320 with 16 x 8 cells gives a step of 30 x 40. The size check has already
    // ruled out a division by zero.
    _step = Vec2(_gridRect.size.width / _gridSize.width, _gridRect.size.height / _gridSize.height);

    // Set only when the grid is initialised again; the earlier grabber is dropped before its
    // replacement is made.
    if (_grabber != nullptr) {
        _grabber->release();
    }
    _grabber = new (std::nothrow) Grabber();
    if (_grabber == nullptr) {
        log("GridBase::initWithSize error: no grabber");
        return false;
    }
    _grabber->grab(_texture);
    _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    // Comes last because a mesh is built from the grid size, rect, step, texture and flip state
    // set above.
    calculateVertexPoints();
    return true;
}

bool GridBase::acceptsGridSize(const Size& gridSize, const char* operation) const {
    const float columns = gridSize.width;
    const float rows = gridSize.height;
    // Written so that a NaN fails every test.
    const bool whole = columns >= 1.0f && rows >= 1.0f && std::isfinite(columns) && std::isfinite(rows) &&
                       std::floor(columns) == columns && std::floor(rows) == rows;
    double vertices = 0.0;
    if (whole) {
        switch (_layout) {
            case MeshLayout::SHARED_VERTICES:
                // Computed in double, so huge sizes cannot overflow. 255 x 255 cells need 256 x
                // 256 = 65536 vertices and pass; 256 x 255 need 65792 and are refused.
                vertices = (static_cast<double>(columns) + 1.0) * (static_cast<double>(rows) + 1.0);
                break;
            case MeshLayout::TILES:
                // Tiles share no corners: 128 x 128 cells need exactly 65536 vertices, the largest
                // count accepted.
                vertices = 4.0 * static_cast<double>(columns) * static_cast<double>(rows);
                break;
            // Without a mesh the count stays 0, so only the whole-number test applies.
            case MeshLayout::NONE:
                break;
        }
    }
    if (!whole || vertices > kMaxMeshVertices) {
        log("%s error: grid size %g x %g refused (whole columns and rows from 1, at most %d vertices)",
            operation, static_cast<double>(columns), static_cast<double>(rows),
            static_cast<int>(kMaxMeshVertices));
        return false;
    }
    return true;
}

void GridBase::drawMesh(const float* vertices, const float* texCoords, const uint16_t* indices,
                        int32_t indexCount) {
    // The program is null until initWithSize has succeeded in reaching the shader cache.
    if (_shaderProgram == nullptr || indexCount <= 0) {
        return;
    }
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    GLStateCache::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                      (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    // The arrays live in client memory: no buffer may stay bound.
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // With no buffer bound, these are plain addresses that GL reads during drawElements, so the
    // arrays must stay valid until then. Stride 0 means tightly packed: three floats per position,
    // two per texture coordinate.
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    gl::calls.drawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, indices);
}

void GridBase::setActive(bool active) {
    _active = active;
    if (!active) {
        Director* director = Director::getInstance();
        // Setting the projection to its current value is deliberate: set2DProjection overwrites
        // the matrices without going through setProjection, and this call rebuilds them.
        director->setProjection(director->getProjection());
    }
}

void GridBase::setGridSize(const Size& gridSize) {
    if (gridSize.width == _gridSize.width && gridSize.height == _gridSize.height) {
        return;
    }
    if (!acceptsGridSize(gridSize, "GridBase::setGridSize")) {
        return;
    }
    _gridSize = gridSize;
    // Replaces any step given through setStep.
    _step = Vec2(_gridRect.size.width / _gridSize.width, _gridRect.size.height / _gridSize.height);
    // Before initWithSize there is no texture and no mesh to rebuild; initWithSize builds one
    // itself.
    if (_texture != nullptr) {
        calculateVertexPoints();
    }
}

void GridBase::setTextureFlipped(bool flipped) {
    if (_isTextureFlipped == flipped) {
        return;
    }
    _isTextureFlipped = flipped;
    // Rebuilds the whole mesh, not just the texture coordinates, so a Grid3D loses its current
    // deformation and gets a new rest shape.
    calculateVertexPoints();
}

void GridBase::set2DProjection() {
    Director* director = Director::getInstance();
    const Size size = director->getWinSizeInPixels();
    // Overwrites the top of both matrix stacks without pushing, so the caller has to restore the
    // projection afterwards, as afterDraw does.
    director->loadIdentityMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, -1.0f, 1.0f, &orthographic);
    director->multiplyMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION, orthographic);
    director->loadIdentityMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    GLStateCache::markProjectionMatrixDirty();
}

void GridBase::beforeDraw() {
    Director* director = Director::getInstance();
    // Remembered for afterDraw, which hands it back to the director once the capture is over.
    _directorProjection = director->getProjection();
    set2DProjection();
    const Size size = director->getWinSizeInPixels();
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    if (_grabber != nullptr) {
        _grabber->beforeRender(_texture);
    }
}

void GridBase::afterDraw(Node* /*target*/) {
    if (_grabber != nullptr) {
        // The capture must end first, so that the mesh is drawn to the target in use before it and
        // not into the texture it samples.
        _grabber->afterRender(_texture);
    }
    Director* director = Director::getInstance();
    director->setProjection(_directorProjection);
    director->setViewport();
    Camera::applyDefaultViewport();
    if (_texture != nullptr) {
        // drawMesh binds no texture itself, so this has to come before blit.
        GLStateCache::bindTexture2D(_texture->getName());
    }
    beforeBlit();
    blit();
    afterBlit();
}

}  // namespace lark
