/*
 * Sets GL up for one draw of a technique and undoes it afterwards. bind chooses the program state,
 * then applies attributes, program, uniforms and finally the render states; unbind belongs after
 * the draw. A pass holds a reference on its program state and attribute binding, and caches its
 * hash until it is marked dirty.
 */
#include "lark/renderer/Pass.h"

#include <new>

#include "lark/base/Log.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Material.h"
#include "lark/renderer/MaterialHost.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/Technique.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/VertexAttribBinding.h"

namespace lark {

Pass* Pass::create(Technique* technique) {
    return createWithGLProgramState(technique, nullptr);
}

Pass* Pass::createWithGLProgramState(Technique* technique, GLProgramState* programState) {
    auto* pass = new (std::nothrow) Pass();
    if (pass == nullptr) {
        return nullptr;
    }
    pass->setParent(technique);
    pass->setGLProgramState(programState);
    pass->autorelease();
    return pass;
}

Pass::~Pass() {
    if (_glProgramState != nullptr) {
        _glProgramState->release();
    }
    if (_vertexAttributeBinding != nullptr) {
        _vertexAttributeBinding->release();
    }
}

void Pass::setGLProgramState(GLProgramState* programState) {
    if (_glProgramState != programState) {
        // The guard above keeps the cached hash when the same state is set again.
        assignRetained(_glProgramState, programState);
        _hashDirty = true;
    }
}

void Pass::setVertexAttribBinding(VertexAttribBinding* binding) {
    assignRetained(_vertexAttributeBinding, binding);
}

uint32_t Pass::getHash() {
    if (_hashDirty || _state->isDirty()) {
        const GLProgram* program = _glProgramState != nullptr ? _glProgramState->getGLProgram() : nullptr;
        const uint32_t programName = program != nullptr ? program->getProgram() : 0u;
        // Program 3, texture 5 and a state hash of 0 give 6. A pass that borrows its target's
        // program state hashes with program name 0.
        const uint32_t textureName = _texture != nullptr ? _texture->getName() : 0xFFFFFFFFu;
        _hash = programName ^ textureName ^ _state->getHash();
        _hashDirty = false;
    }
    return _hash;
}

GLProgramState* Pass::drawingProgramState() const {
    if (_glProgramState != nullptr) {
        return _glProgramState;
    }
    // The cast gives null when the technique's parent is not a Material, which ends in the null
    // return below.
    const auto* material = _parent != nullptr ? dynamic_cast<const Material*>(_parent->getParent()) : nullptr;
    MaterialHost* host = MaterialHost::getInstalled();
    if (material == nullptr || material->getTarget() == nullptr || host == nullptr) {
        return nullptr;
    }
    return host->getGLProgramState(material->getTarget());
}

bool Pass::bind(const Mat4& modelView, bool bindAttributes) {
    GLProgramState* programState = drawingProgramState();
    // Checked before any GL call, so a caller that gets false has nothing to unbind.
    if (programState == nullptr) {
        log("Pass::bind: the pass has no program state and its material no target node to take one from");
        return false;
    }
    if (bindAttributes) {
        if (_vertexAttributeBinding != nullptr) {
            _vertexAttributeBinding->bind();
        } else {
            // Without a binding of its own the pass reads the buffers its
            // caller bound.
            programState->applyAttributes(true);
        }
    }
    programState->applyGLProgram(modelView);
    programState->applyUniforms();
    RenderState::bind(this);
    return true;
}

void Pass::unbind() {
    StateBlock::restoreDefaults(0);
    // Attributes applied from the program state are not undone here; only the pass's own binding
    // is.
    if (_vertexAttributeBinding != nullptr) {
        _vertexAttributeBinding->unbind();
    }
}

Pass* Pass::clone() const {
    auto* pass = new (std::nothrow) Pass();
    if (pass == nullptr) {
        return nullptr;
    }
    copyInto(pass);
    if (_glProgramState != nullptr) {
        // The program state is cloned so that the copy has its own, while the attribute binding
        // below is shared by both passes.
        pass->setGLProgramState(_glProgramState->clone());
    }
    pass->setVertexAttribBinding(_vertexAttributeBinding);
    pass->autorelease();
    return pass;
}

}  // namespace lark
