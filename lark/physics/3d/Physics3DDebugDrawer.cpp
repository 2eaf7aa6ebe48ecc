/*
 * Collects Bullet's debug lines as pairs of coloured vertices in a malloc'd array and later draws
 * them all with one GL_LINES call. Bullet's callbacks fill the array through drawLine, draw()
 * queues a command, and the renderer runs onDraw when it reaches that command. The vertex count
 * and the dirty flag link the two halves: the count says how much to draw, the flag whether the GL
 * buffer is out of date. A frame goes clear, collect, draw, and the array must stay as it is until
 * the command has run.
 */
#include "lark/physics/3d/Physics3DDebugDrawer.h"

#include <cstddef>
#include <cstdlib>

#include "lark/base/Configuration.h"
#include "lark/base/Log.h"
#include "lark/base/math/Mat4.h"
#include "lark/gl/GLCalls.h"
#include "lark/gl/GLExtensions.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/Renderer.h"

namespace lark {

namespace {

// Seven floats of 4 bytes without padding: position takes bytes 0 to 11 and color bytes 12 to 27.
static_assert(sizeof(Physics3DDebugDrawer::Vertex) == 28, "debug vertices are 3 + 4 floats");

constexpr GLsizei kStride = sizeof(Physics3DDebugDrawer::Vertex);

// The count is widened before it is multiplied, so the product is not computed in int. 512
// vertices give 512 * 28 = 14336 bytes.
GLsizeiptr bytesFor(int vertices) {
    return static_cast<GLsizeiptr>(vertices) * kStride;
}

}  // namespace

Physics3DDebugDrawer::Physics3DDebugDrawer()
    : _vao(0),
      _vbo(0),
      _bufferCapacity(0),
      _bufferCount(0),
      _buffer(nullptr),
      _blendFunc(BlendFunc::DISABLE),
      _program(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR)),
      _dirty(true),
      _debugMode(kDefaultDebugMode) {
    // Construction goes on without the program: lines are still collected, and onDraw returns
    // early.
    if (_program == nullptr) {
        log("Physics3DDebugDrawer: the program \"%s\" is missing; nothing will be drawn",
            GLProgram::SHADER_NAME_POSITION_COLOR);
    }
    // Comes before the GL buffer is made, because glBufferData below takes its size from the
    // capacity. Starting from 0, this allocates exactly kInitialCapacity vertices.
    ensureCapacity(kInitialCapacity);

    const bool useVAO = Configuration::getInstance()->supportsShareableVAO();
    // With a vertex array object the enabled attributes and their pointers are recorded once here.
    // Without one, _vao stays 0 and onDraw sets them up for each draw.
    if (useVAO) {
        GLExtensions::genVertexArraysOES(1, &_vao);
        GLStateCache::bindVAO(_vao);
    }
    glGenBuffers(1, &_vbo);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, bytesFor(_bufferCapacity), _buffer, GL_STREAM_DRAW);
    gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    setVertexAttribPointers();
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    if (useVAO) {
        GLStateCache::bindVAO(0);
    }
}

Physics3DDebugDrawer::~Physics3DDebugDrawer() {
    std::free(_buffer);
    if (_vao != 0) {
        GLExtensions::deleteVertexArraysOES(1, &_vao);
        GLStateCache::bindVAO(0);
    }
    if (_vbo != 0) {
        glDeleteBuffers(1, &_vbo);
    }
}

// The pointers are byte offsets into whatever buffer is bound to GL_ARRAY_BUFFER, so _vbo must be
// bound before this is called.
void Physics3DDebugDrawer::setVertexAttribPointers() {
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kStride,
                                  reinterpret_cast<const void*>(offsetof(Vertex, position)));
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, kStride,
                                  reinterpret_cast<const void*>(offsetof(Vertex, color)));
}

// Makes room for count more vertices beyond those collected. A full buffer of 512 asked for 2 more
// doubles to 1024; a capacity smaller than the request grows by the request instead, which also
// covers the first call, when doubling 0 would give nothing.
bool Physics3DDebugDrawer::ensureCapacity(int count) {
    if (_bufferCapacity - _bufferCount >= count) {
        return true;
    }
    const int capacity = _bufferCapacity < count ? _bufferCapacity + count : _bufferCapacity * 2;
    // The result goes into its own pointer because a failed realloc returns null and leaves the
    // old block valid; assigning it to _buffer directly would lose the collected lines.
    auto* grown = static_cast<Vertex*>(std::realloc(_buffer, static_cast<size_t>(bytesFor(capacity))));
    if (grown == nullptr) {
        // The collected lines stay; the new ones are dropped.
        log("Physics3DDebugDrawer: out of memory for %d debug vertices", capacity);
        return false;
    }
    _buffer = grown;
    _bufferCapacity = capacity;
    return true;
}

// Appends two vertices of the same opaque colour. Both fit or neither is written, so the count
// stays even, as GL_LINES needs.
void Physics3DDebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color) {
    if (!ensureCapacity(2)) {
        return;
    }
    const float r = static_cast<float>(color.x());
    const float g = static_cast<float>(color.y());
    const float b = static_cast<float>(color.z());
    Vertex* vertex = _buffer + _bufferCount;
    vertex[0] =
        Vertex{{static_cast<float>(from.x()), static_cast<float>(from.y()), static_cast<float>(from.z())},
               {r, g, b, 1.0f}};
    vertex[1] = Vertex{{static_cast<float>(to.x()), static_cast<float>(to.y()), static_cast<float>(to.z())},
                       {r, g, b, 1.0f}};
    _bufferCount += 2;
    _dirty = true;
}

void Physics3DDebugDrawer::drawContactPoint(const btVector3& pointOnB, const btVector3& normalOnB,
                                            btScalar distance, int /*lifeTime*/, const btVector3& color) {
    // The contact is shown as a line from the point on B along the normal, as long as the contact
    // distance; a negative distance, meaning penetration, points it the other way.
    drawLine(pointOnB, pointOnB + normalOnB * distance, color);
}

void Physics3DDebugDrawer::reportErrorWarning(const char* /*warningString*/) {}

void Physics3DDebugDrawer::draw3dText(const btVector3& /*location*/, const char* /*textString*/) {}

void Physics3DDebugDrawer::setDebugMode(int debugMode) {
    _debugMode = debugMode;
}

int Physics3DDebugDrawer::getDebugMode() const {
    return _debugMode;
}

void Physics3DDebugDrawer::clear() {
    // The dirty flag can stay as it is: with a count of 0 nothing is drawn, and the next drawLine
    // sets it.
    _bufferCount = 0;
}

void Physics3DDebugDrawer::draw(Renderer* renderer) {
    if (renderer == nullptr) {
        log("Physics3DDebugDrawer::draw: the renderer is null");
        return;
    }
    _customCommand.init(0.0f, Mat4::IDENTITY, 0);
    // The command keeps bare pointers to this drawer and the renderer, so both must live until it
    // has run. The count is read at that time, not here.
    _customCommand.func = [this, renderer] { onDraw(renderer); };
    renderer->addCommand(&_customCommand);
}

void Physics3DDebugDrawer::onDraw(Renderer* renderer) {
    if (_program == nullptr) {
        return;
    }
    _program->use();
    // Bullet hands over world coordinates, so the vertices need no model transform.
    _program->setUniformsForBuiltins(Mat4::IDENTITY);

    gl::calls.enable(GL_DEPTH_TEST);
    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);

    if (_dirty) {
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, _vbo);
        // Uploads the whole capacity, not just the collected part; drawArrays below stops at
        // _bufferCount, so the unused tail is not read.
        glBufferData(GL_ARRAY_BUFFER, bytesFor(_bufferCapacity), _buffer, GL_STREAM_DRAW);
        _dirty = false;
    }
    if (_vao != 0) {
        GLStateCache::bindVAO(_vao);
    } else {
        GLStateCache::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                          (1u << GLProgram::VERTEX_ATTRIB_COLOR));
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, _vbo);
        setVertexAttribPointers();
    }
    gl::calls.drawArrays(GL_LINES, 0, _bufferCount);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);

    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<uint64_t>(_bufferCount));

    // Depth testing was switched on above by a direct call, so it is switched off again and the
    // default state block, if there is one, is told so.
    gl::calls.disable(GL_DEPTH_TEST);
    if (RenderState::StateBlock* defaults = RenderState::getDefaultStateBlock()) {
        defaults->setDepthTest(false);
    }
}

}  // namespace lark
