/*
 * Collects coloured vertices and the primitives that index them, then draws them later from a
 * render command. Between begin() and end() each vertex is appended to one shared array, and a
 * primitive records only its range in that array. draw() merely queues the command;
 * drawCollected() runs when the renderer executes it, creates the GL objects if needed, uploads
 * the array if _dirty is set and walks the primitives. The drawer must therefore stay alive, with
 * its contents unchanged, until the command has run.
 */
#include "lark/physics/navmesh/NavMeshDebugDraw.h"

#include <cstddef>

#include "lark/base/Log.h"
#include "lark/base/math/Mat4.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/Renderer.h"

namespace lark {

namespace {

// The array is uploaded as raw bytes with sizeof(Vertex) as the stride, so padding or a changed
// member type would shift what the shader reads.
static_assert(sizeof(NavMeshDebugDraw::Vertex) == 28, "debug vertices are 3 position and 4 colour floats");

// 1/255, which maps a byte of 255 to 1.
constexpr float kByteToUnit = 0.003921569f;
constexpr uint32_t kPositionAndColorAttribs =
    1u << GLProgram::VERTEX_ATTRIB_POSITION | 1u << GLProgram::VERTEX_ATTRIB_COLOR;

// Detour packs colours as RGBA with red in the lowest byte.
Color4F unpackColor(unsigned int color) {
    // For example, 0x800000ff becomes red 1, green 0, blue 0 and alpha about 0.5.
    return Color4F(static_cast<float>(color & 0xffu) * kByteToUnit,
                   static_cast<float>((color >> 8) & 0xffu) * kByteToUnit,
                   static_cast<float>((color >> 16) & 0xffu) * kByteToUnit,
                   static_cast<float>((color >> 24) & 0xffu) * kByteToUnit);
}

// The result 0 marks a primitive that drawCollected() skips. GL_POINTS itself has the value 0, so
// points are skipped along with quads.
GLenum glPrimitiveOf(duDebugDrawPrimitives primitive) {
    switch (primitive) {
        case DU_DRAW_POINTS:
            return GL_POINTS;
        case DU_DRAW_LINES:
            return GL_LINES;
        case DU_DRAW_TRIS:
            return GL_TRIANGLES;
        default:
            // Quads have no GLES2 primitive.
            return 0;
    }
}

}  // namespace

NavMeshDebugDraw::NavMeshDebugDraw()
    : _primitiveOpen(false),
      _program(nullptr),
      _stateBlock(new RenderState::StateBlock()),
      _currentDepthMask(true),
      _vertexBuffer(0),
      _dirty(false),
      _overflowLogged(false) {
    // Translucent debug colours over the scene, hidden behind nearer geometry.
    _stateBlock->setDepthTest(true);
    _stateBlock->setDepthWrite(true);
    _stateBlock->setBlend(true);
    _stateBlock->setBlendSrc(GL_SRC_ALPHA);
    _stateBlock->setBlendDst(GL_ONE_MINUS_SRC_ALPHA);
}

// The buffer name is non-zero only after a draw has created it; deleting it then needs the GL
// context to be current.
NavMeshDebugDraw::~NavMeshDebugDraw() {
    if (_vertexBuffer != 0) {
        glDeleteBuffers(1, &_vertexBuffer);
    }
    if (_program != nullptr) {
        _program->release();
    }
    _stateBlock->release();
}

// Takes effect from the next begin(), which stores the value in the primitive; one already open
// keeps its own.
void NavMeshDebugDraw::depthMask(bool state) {
    _currentDepthMask = state;
}

void NavMeshDebugDraw::texture(bool /*state*/) {
    // Debug geometry is drawn untextured.
}

void NavMeshDebugDraw::begin(duDebugDrawPrimitives primitive, float size) {
    // A nested begin() is ignored, and its vertices join the primitive that is already open.
    if (_primitiveOpen) {
        return;
    }
    _openPrimitive = Primitive();
    _openPrimitive.type = glPrimitiveOf(primitive);
    _openPrimitive.depthMask = _currentDepthMask;
    // The vertex limit of 65535 keeps both start and the exclusive end within 16 bits; at 65536
    // the end would wrap to 0.
    _openPrimitive.start = static_cast<uint16_t>(_vertices.size());
    _openPrimitive.size = size;
    _primitiveOpen = true;
}

void NavMeshDebugDraw::vertex(const float* pos, unsigned int color) {
    vertex(pos[0], pos[1], pos[2], color);
}

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color) {
    if (!_primitiveOpen) {
        return;
    }
    // The open primitive stays open and simply stops growing, so end() still records the part that
    // fitted. GL ignores leftover vertices that do not complete a line or triangle.
    if (_vertices.size() >= kMaxVertices) {
        if (!_overflowLogged) {
            _overflowLogged = true;
            log("NavMeshDebugDraw: more than %zu vertices between two clears, the rest is not drawn",
                static_cast<std::size_t>(kMaxVertices));
        }
        return;
    }
    _vertices.push_back(Vertex{Vec3(x, y, z), unpackColor(color)});
    _dirty = true;
}

void NavMeshDebugDraw::vertex(const float* pos, unsigned int color, const float* /*uv*/) {
    vertex(pos[0], pos[1], pos[2], color);
}

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color,
                              const float /*u*/, const float /*v*/) {
    vertex(x, y, z, color);
}

void NavMeshDebugDraw::end() {
    if (!_primitiveOpen) {
        return;
    }
    // The end is exclusive, so a primitive without vertices has start equal to end and is skipped
    // when drawing.
    _openPrimitive.end = static_cast<uint16_t>(_vertices.size());
    _primitives.push_back(_openPrimitive);
    _primitiveOpen = false;
}

// Also abandons a primitive still open, whose start would otherwise refer to the old array. Later
// vertex() calls do nothing until the next begin().
void NavMeshDebugDraw::clear() {
    _vertices.clear();
    _primitives.clear();
    _primitiveOpen = false;
    _overflowLogged = false;
    _dirty = true;
}

void NavMeshDebugDraw::draw(Renderer* renderer) {
    if (renderer == nullptr) {
        return;
    }
    // The command is a member and is set up afresh on each call, so one drawer has a single
    // command to queue per frame.
    _command.init(0.0f, Mat4::IDENTITY, RenderCommand::kFlagsRenderAs3D);
    _command.func = [this, renderer] { drawCollected(renderer); };
    renderer->addCommand(&_command);
}

// Returns false while the program or the buffer is unavailable; drawCollected() then draws nothing
// and the next draw tries again.
bool NavMeshDebugDraw::prepareGL() {
    if (_program == nullptr) {
        _program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
        if (_program == nullptr) {
            log("NavMeshDebugDraw: the program \"%s\" is missing", GLProgram::SHADER_NAME_POSITION_COLOR);
            return false;
        }
        _program->retain();
    }
    if (_vertexBuffer == 0) {
        glGenBuffers(1, &_vertexBuffer);
        // A new buffer has no contents, so an upload is forced even if the vertices have not
        // changed.
        _dirty = true;
    }
    return _vertexBuffer != 0;
}

void NavMeshDebugDraw::drawCollected(Renderer* renderer) {
    if (!prepareGL()) {
        return;
    }
    _program->use();
    _program->setUniformsForBuiltins(Mat4::IDENTITY);

    // Must come before the attribute pointers and the upload, since both refer to the buffer bound
    // at that moment. The pointers are then byte offsets into it: 0 for the position and 12 for
    // the colour.
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    GLStateCache::enableVertexAttribs(kPositionAndColorAttribs);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offsetof(Vertex, position)));
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offsetof(Vertex, color)));
    if (_dirty) {
        // Replaces the whole store, so the buffer follows the array when it grows or shrinks.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)),
                     _vertices.data(), GL_STATIC_DRAW);
        _dirty = false;
    }

    for (const Primitive& primitive : _primitives) {
        if (primitive.type == 0) {
            continue;
        }
        // A primitive with start 6 and end 12 draws 6 vertices.
        const GLsizei count = static_cast<GLsizei>(primitive.end) - static_cast<GLsizei>(primitive.start);
        if (count <= 0) {
            continue;
        }
        // Set before bind(), which applies the state block to GL for this primitive's draw call.
        _stateBlock->setDepthWrite(primitive.depthMask);
        if (primitive.type == GL_LINES) {
            glLineWidth(primitive.size);
        }
        _stateBlock->bind();
        gl::calls.drawArrays(primitive.type, primitive.start, count);
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<uint64_t>(count));
    }

    // Left bound, the buffer would turn the client-memory pointers of later attribute setups into
    // offsets into it.
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    // Later commands expect the default depth-write and blend state back.
    RenderState::StateBlock::restoreDefaults(0);
}

}  // namespace lark
