/*
 * Draws triangles, points and lines from vertices kept in memory, with one buffer, one vertex
 * buffer object and one render command for each kind. Before vertices are added, reserve makes
 * room for them, and a dirty flag marks the buffer for upload. draw only queues commands; the
 * upload and the GL calls happen later, when the renderer runs them and they reach drawBuffer.
 * init must have succeeded first, since it creates the storage and the GL objects that all of this
 * uses.
 */
#include "lark/scene/DrawNode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Configuration.h"
#include "lark/base/Log.h"
#include "lark/gl/GLCalls.h"
#include "lark/gl/GLExtensions.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Renderer.h"

namespace lark {

namespace {

constexpr GLsizei kStride = static_cast<GLsizei>(sizeof(V2F_C4B_T2F));
constexpr uint32_t kDrawNodeAttributes = (1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                         (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                                         (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD);

// The pointers are byte offsets into whichever buffer is bound to GL_ARRAY_BUFFER, so the vertex
// buffer must be bound before this is called.
void setVertexPointers() {
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kStride,
                                  reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, vertices)));
    // Normalised: a colour byte of 255 reaches the shader as 1.0.
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                                  reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, colors)));
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                                  reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, texCoords)));
}

// Sends the whole capacity, so the GL buffer always has the size of the storage; vertices past the
// count are sent but not drawn. The buffer stays bound afterwards, which setupBuffer relies on.
void uploadWhole(GLuint vbo, const V2F_C4B_T2F* vertices, int32_t capacity) {
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * capacity, vertices,
                 GL_STREAM_DRAW);
}

}  // namespace

DrawNode* DrawNode::create(float defaultLineWidth) {
    DrawNode* node = new (std::nothrow) DrawNode(defaultLineWidth);
    if (node == nullptr) {
        return nullptr;
    }
    if (!node->init()) {
        // A half-initialised node can be deleted, since releaseBuffer skips GL objects that were
        // never made.
        delete node;
        return nullptr;
    }
    // The caller gets no reference of its own and must retain the node to keep it.
    node->autorelease();
    return node;
}

DrawNode::DrawNode(float defaultLineWidth)
    : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED),
      _lineWidth(defaultLineWidth),
      _defaultLineWidth(defaultLineWidth),
      _drawingRenderer(nullptr) {}

DrawNode::~DrawNode() {
    releaseBuffer(_triangles);
    releaseBuffer(_points);
    releaseBuffer(_lines);
}

void DrawNode::releaseBuffer(Buffer& buffer) {
    // The storage comes from realloc, hence free; a null pointer is allowed.
    std::free(buffer.vertices);
    buffer.vertices = nullptr;
    if (buffer.vbo != 0) {
        glDeleteBuffers(1, &buffer.vbo);
        buffer.vbo = 0;
    }
    if (buffer.vao != 0) {
        // Unbound first, so that the state cache does not go on holding the name of a deleted
        // array.
        GLStateCache::bindVAO(0);
        GLExtensions::deleteVertexArraysOES(1, &buffer.vao);
        buffer.vao = 0;
    }
}

bool DrawNode::init() {
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
    // Memory is charged and reserved before any GL object is made. The first failure stops the
    // chain, and create then deletes the node, which frees what was reserved so far.
    if (!AllocationAllowance::chargeCurrent(kObjectBytes, "a draw node") ||
        !reserveTriangles(kInitialTriangleCapacity) || !reservePoints(kInitialPointCapacity) ||
        !reserveLines(kInitialLineCapacity)) {
        return false;
    }
    setupBuffer(_triangles);
    setupBuffer(_lines);
    setupBuffer(_points);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    // setupBuffer has uploaded the storage already, but vertices written after it need another
    // upload at the first draw.
    _triangles.dirty = true;
    _lines.dirty = true;
    _points.dirty = true;
    return true;
}

void DrawNode::setupBuffer(Buffer& buffer) {
    if (Configuration::getInstance()->supportsShareableVAO()) {
        GLExtensions::genVertexArraysOES(1, &buffer.vao);
        // While this array is bound it records the attribute setup below, including the buffer
        // that uploadWhole leaves bound, so drawBuffer later needs only to bind the array.
        GLStateCache::bindVAO(buffer.vao);
        glGenBuffers(1, &buffer.vbo);
        uploadWhole(buffer.vbo, buffer.vertices, buffer.capacity);
        gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setVertexPointers();
        GLStateCache::bindVAO(0);
    } else {
        glGenBuffers(1, &buffer.vbo);
        uploadWhole(buffer.vbo, buffer.vertices, buffer.capacity);
    }
}

bool DrawNode::reserve(Buffer& buffer, int32_t n, const char* what) {
    if (n < 0) {
        return false;
    }
    // Added in 64 bits, so that a large count and `n` cannot overflow.
    const int64_t needed = static_cast<int64_t>(buffer.count) + n;
    if (needed <= buffer.capacity) {
        return true;
    }
    // Doubles the capacity, or adds `n` if that is more. From 512, a request that needs 516 gives
    // 1024, while n = 2000 gives 2512. As the count never exceeds the capacity, one step is always
    // enough.
    const int64_t grown = static_cast<int64_t>(buffer.capacity) + std::max(buffer.capacity, n);
    // The GL upload size is a signed byte count; stay far below it.
    constexpr int64_t kMaxVertices = INT32_MAX / static_cast<int64_t>(sizeof(V2F_C4B_T2F));
    // The limit also keeps the new capacity within int32_t for the cast below. At 20 bytes a
    // vertex it is 107,374,182 vertices.
    if (grown > kMaxVertices) {
        log("DrawNode: the %s buffer cannot grow to %lld vertices", what, static_cast<long long>(grown));
        return false;
    }
    // The vertices and the GL buffer the whole capacity is uploaded to.
    const int64_t addedBytes = (grown - buffer.capacity) * static_cast<int64_t>(2 * sizeof(V2F_C4B_T2F));
    if (!AllocationAllowance::chargeCurrent(addedBytes, "a draw node's vertices")) {
        return false;
    }
    void* storage = std::realloc(buffer.vertices, static_cast<size_t>(grown) * sizeof(V2F_C4B_T2F));
    if (storage == nullptr) {
        // The old storage stays valid; the primitive is dropped.
        log("DrawNode: out of memory growing the %s buffer to %lld vertices", what,
            static_cast<long long>(grown));
        return false;
    }
    // The storage may have moved, so a pointer into the old vertices must not be used after this.
    // The GL buffer takes the new size at the next upload, which needs the dirty flag set by
    // whoever adds the vertices.
    buffer.vertices = static_cast<V2F_C4B_T2F*>(storage);
    buffer.capacity = static_cast<int32_t>(grown);
    return true;
}

// Capacity and storage are kept, so refilling the node to the same size allocates nothing.
void DrawNode::clear() {
    _triangles.count = 0;
    _points.count = 0;
    _lines.count = 0;
    _triangles.dirty = true;
    _points.dirty = true;
    _lines.dirty = true;
    _lineWidth = _defaultLineWidth;
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr) {
        return;
    }
    queue(_triangles, renderer, transform, flags, &DrawNode::onDraw);
    queue(_points, renderer, transform, flags, &DrawNode::onDrawGLPoint);
    queue(_lines, renderer, transform, flags, &DrawNode::onDrawGLLine);
}

void DrawNode::queue(Buffer& buffer, Renderer* renderer, const Mat4& transform, uint32_t flags,
                     void (DrawNode::*drawFn)(const Mat4&, uint32_t)) {
    if (buffer.count == 0) {
        return;
    }
    buffer.command.init(_globalZOrder, transform, flags);
    // Runs after draw has returned, so the transform is captured by value. The node is captured as
    // a bare pointer and the renderer is handed the address of a command inside it, so the node
    // must live until the command has run.
    buffer.command.func = [this, renderer, transform, flags, drawFn]() {
        // Set only while the draw function runs, so that drawBuffer can report its counts to this
        // renderer.
        _drawingRenderer = renderer;
        (this->*drawFn)(transform, flags);
        _drawingRenderer = nullptr;
    };
    renderer->addCommand(&buffer.command);
}

void DrawNode::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    // Triangles use the node's own program state, which setGLProgramState can change; lines and
    // points look up fixed programs by name instead.
    GLProgramState* state = getGLProgramState();
    if (state == nullptr) {
        return;
    }
    state->apply(transform);
    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
    drawBuffer(_triangles, GL_TRIANGLES);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t /*flags*/) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (program == nullptr) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
    // The width is read when the command runs, so one value applies to all lines of the node,
    // whatever it was when each was added.
    glLineWidth(_lineWidth);
    drawBuffer(_lines, GL_LINES);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t /*flags*/) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    if (program == nullptr) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
    drawBuffer(_points, GL_POINTS);
}

void DrawNode::drawBuffer(Buffer& buffer, GLenum mode) {
    if (buffer.dirty) {
        // Uploaded at most once per change: a node that stays the same is drawn again from the GL
        // buffer.
        uploadWhole(buffer.vbo, buffer.vertices, buffer.capacity);
        buffer.dirty = false;
    }
    if (buffer.vao != 0) {
        GLStateCache::bindVAO(buffer.vao);
    } else {
        // Without a vertex array object nothing remembers the attribute setup, so it is repeated
        // for each draw, with the buffer bound before the pointers are set.
        GLStateCache::enableVertexAttribs(kDrawNodeAttributes);
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        setVertexPointers();
    }
    gl::calls.drawArrays(mode, 0, buffer.count);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    if (buffer.vao != 0) {
        // Unbound so that attribute changes made by later drawing code do not end up in this
        // node's array.
        GLStateCache::bindVAO(0);
    }
    if (_drawingRenderer != nullptr) {
        _drawingRenderer->addDrawnBatches(1);
        // Counts the vertices drawn, not the capacity uploaded.
        _drawingRenderer->addDrawnVertices(static_cast<uint64_t>(buffer.count));
    }
}

}  // namespace lark
