// Mesh command: state-block drawing and vertex-array batching.
#include "lark/renderer/MeshCommand.h"

#include <xxhash.h>

#include "lark/base/Configuration.h"
#include "lark/gl/GLCalls.h"
#include "lark/gl/GLExtensions.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Material.h"
#include "lark/renderer/Pass.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Technique.h"

namespace lark {

MeshCommand::MeshCommand()
    : _materialID(0),
      _vao(0),
      _vertexBuffer(0),
      _indexBuffer(0),
      _primitive(GL_TRIANGLES),
      _indexFormat(GL_UNSIGNED_SHORT),
      _indexCount(0),
      _material(nullptr),
      _glProgramState(nullptr),
      _stateBlock(nullptr),
      _textureID(0) {
    _type = Type::MESH;
}

// Makes a GL call when a vertex array exists, so the context must still be current.
MeshCommand::~MeshCommand() {
    deleteVertexArray();
}

void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* programState,
                       RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, int64_t indexCount, const Mat4& modelView,
                       uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    _material = nullptr;
    _textureID = textureID;
    _glProgramState = programState;
    _stateBlock = stateBlock;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = modelView;
}

void MeshCommand::init(float globalOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, int64_t indexCount, const Mat4& modelView,
                       uint32_t flags) {
    init(globalOrder, 0, nullptr, nullptr, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount,
         modelView, flags);
    // Must come after the other init, which sets _material to null.
    _material = material;
    // Hashes the pointer's own bytes, not the material's contents: commands sharing one Material
    // object get equal ids, whatever that object holds.
    _materialID = XXH32(&material, sizeof(material), 0);
}

void MeshCommand::draw() {
    // The null pointer is an offset into the bound index buffer, so that buffer, or a vertex array
    // that recorded it, must be bound by the caller.
    gl::calls.drawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    if (Renderer* renderer = FrameDriver::installedRenderer()) {
        renderer->addDrawnBatches(1);
        // A negative count adds 0; cast directly to unsigned it would become a huge total.
        renderer->addDrawnVertices(static_cast<uint64_t>(_indexCount > 0 ? _indexCount : 0));
    }
}

void MeshCommand::drawWithStateBlock() {
    GLStateCache::bindTexture2D(_textureID);
    if (_stateBlock != nullptr) {
        _stateBlock->bind();
    }
    draw();
}

// Picks whose attribute layout a vertex array records: the command's own program state or, with a
// material, that of the current technique's first pass.
GLProgramState* MeshCommand::vertexArrayProgramState() const {
    if (_material == nullptr) {
        return _glProgramState;
    }
    const Technique* technique = _material->getTechnique();
    const Pass* first = technique != nullptr ? technique->getPassByIndex(0) : nullptr;
    return first != nullptr ? first->getGLProgramState() : nullptr;
}

void MeshCommand::drawPasses() {
    // A vertex-array object left bound by a batch would record the buffers
    // bound below.
    GLStateCache::bindVAO(0);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    if (Technique* technique = _material->getTechnique()) {
        for (Pass* pass : technique->getPasses()) {
            if (pass->bind(_mv, true)) {
                draw();
            }
            // Runs even when bind returned false and nothing was drawn.
            pass->unbind();
        }
    }
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::createVertexArray() {
    GLProgramState* programState = vertexArrayProgramState();
    if (programState == nullptr) {
        return;
    }
    // Comes after the null check, so without a program state an existing array is left as it was.
    deleteVertexArray();
    GLExtensions::genVertexArraysOES(1, &_vao);
    // From here until the unbinding, attribute and index-buffer settings are recorded in the new
    // array. The vertex buffer is bound next because attribute pointers capture the one bound when
    // they are set.
    GLStateCache::bindVAO(_vao);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const uint32_t flags = programState->getVertexAttribsFlags();
    for (GLuint i = 0; i < 32; ++i) {
        // One bit per attribute index: flags of 11 (binary 1011) enable attributes 0, 1 and 3.
        if ((flags & (1u << i)) != 0) {
            gl::calls.enableVertexAttribArray(i);
        }
    }
    programState->applyAttributes(false);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The array must be unbound before the index buffer; the other way round, binding 0 would
    // overwrite the index buffer it has just recorded.
    GLStateCache::bindVAO(0);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::deleteVertexArray() {
    if (_vao != 0) {
        GLExtensions::deleteVertexArraysOES(1, &_vao);
        _vao = 0;
        // GL itself falls back to 0 when the bound array is deleted; this call goes through the
        // state cache as well.
        GLStateCache::bindVAO(0);
    }
}

// Sets up the buffers and attributes that drawInBatch then relies on; endBatch undoes them.
// Material commands do nothing here, as drawPasses binds for itself.
void MeshCommand::beginBatch() {
    if (_material != nullptr) {
        return;
    }
    // Built on the first batch and reused later. If createVertexArray finds no program state, _vao
    // stays 0 and the plain buffer path below is taken.
    if (Configuration::getInstance()->supportsShareableVAO() && _vao == 0) {
        createVertexArray();
    }
    if (_vao != 0) {
        GLStateCache::bindVAO(_vao);
    } else {
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        if (_glProgramState != nullptr) {
            _glProgramState->applyAttributes(true);
        }
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::drawInBatch() {
    if (_material != nullptr) {
        drawPasses();
        return;
    }
    // Attributes are already in place from beginBatch, so only the program is applied, with this
    // command's transform.
    if (_glProgramState != nullptr) {
        _glProgramState->applyGLProgram(_mv);
    }
    drawWithStateBlock();
}

void MeshCommand::endBatch() {
    if (_material != nullptr) {
        return;
    }
    // Has to take the same branch as beginBatch, so _vao must not change in between.
    if (_vao != 0) {
        GLStateCache::bindVAO(0);
    } else {
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    RenderState::StateBlock::restoreDefaults(0);
}

// Draws on its own, without beginBatch or endBatch. It does not use the vertex array even if one
// exists, so the buffers are bound before apply, which sets up the program state in full.
void MeshCommand::execute() {
    if (_material != nullptr) {
        drawPasses();
        return;
    }
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    if (_glProgramState != nullptr) {
        _glProgramState->apply(_mv);
    }
    drawWithStateBlock();
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace lark
