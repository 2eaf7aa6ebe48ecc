#include "lark/scene/StencilStateManager.h"

#include "lark/base/Log.h"
#include "lark/base/math/Mat4.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/Renderer.h"

namespace lark {

namespace {

// Shared by every clipping node and layout: layers nest across them.
int gCurrentLayer = -1;

GLint stencilBits() {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return bits;
}

// Tells the render state's default block what GL now holds, so that the
// next state block bound does not trust a stale depth-write value.
void recordDepthWrite(bool enabled) {
    if (RenderState::StateBlock* block = RenderState::getDefaultStateBlock()) {
        block->setDepthWrite(enabled);
    }
}

GLuint readUnsigned(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<GLuint>(value);
}

GLenum readEnum(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<GLenum>(value);
}

}  // namespace

int StencilStateManager::getCurrentLayer() {
    return gCurrentLayer;
}

void StencilStateManager::saveState() {
    _savedStencilTestEnabled = glIsEnabled(GL_STENCIL_TEST);
    _savedWriteMask = readUnsigned(GL_STENCIL_WRITEMASK);
    _savedFunc = readEnum(GL_STENCIL_FUNC);
    glGetIntegerv(GL_STENCIL_REF, &_savedRef);
    _savedValueMask = readUnsigned(GL_STENCIL_VALUE_MASK);
    _savedFail = readEnum(GL_STENCIL_FAIL);
    _savedDepthFail = readEnum(GL_STENCIL_PASS_DEPTH_FAIL);
    _savedDepthPass = readEnum(GL_STENCIL_PASS_DEPTH_PASS);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_savedDepthWriteMask);
}

void StencilStateManager::beginStencilLayer() {
    ++gCurrentLayer;
    saveState();
    glDepthMask(GL_FALSE);
    recordDepthWrite(false);

    _refused = gCurrentLayer >= stencilBits();
    if (_refused) {
        // 1 << layer would land outside the buffer (or, shifted far enough,
        // on another layer's bit): this layer clips nothing of its own, and
        // its stencil must not show as colour.
        if (!_refusalLogged) {
            _refusalLogged = true;
            log("StencilStateManager: stencil layer %d exceeds the %d stencil bits; its clipping is skipped",
                gCurrentLayer, stencilBits());
        }
        glGetBooleanv(GL_COLOR_WRITEMASK, _savedColorMask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilMask(0);
        return;
    }

    const GLint maskLayer = 1 << gCurrentLayer;
    const GLint maskLayerL = maskLayer - 1;
    _maskLayerLE = maskLayer | maskLayerL;
    const auto layerBit = static_cast<GLuint>(maskLayer);

    gl::calls.enable(GL_STENCIL_TEST);
    glStencilMask(layerBit);
    // GL_NEVER: every fragment fails, so only the fail operation acts.
    glStencilFunc(GL_NEVER, maskLayer, layerBit);
    glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    clearLayerWithFullScreenQuad();
    glStencilFunc(GL_NEVER, maskLayer, layerBit);
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void StencilStateManager::clearLayerWithFullScreenQuad() {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program == nullptr) {
        log("StencilStateManager: no program '%s' to clear the stencil layer",
            GLProgram::SHADER_NAME_POSITION_U_COLOR);
        return;
    }
    // The corners are in clip space: an identity transform makes the quad
    // cover the viewport whatever the matrix stacks hold at this point of
    // the frame.
    program->use();
    program->setUniformLocationWithMatrix4fv(program->getUniformLocation(GLProgram::UNIFORM_NAME_MVP_MATRIX),
                                             Mat4::IDENTITY.m, 1);
    program->setUniformLocationWith4f(program->getUniformLocation("u_color"), 1.0f, 1.0f, 1.0f, 1.0f);

    static const GLfloat kCorners[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    GLStateCache::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
    gl::calls.drawArrays(GL_TRIANGLE_FAN, 0, 4);
    if (Renderer* renderer = FrameDriver::installedRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

void StencilStateManager::beginClippedContent() {
    glDepthMask(_savedDepthWriteMask);
    recordDepthWrite(_savedDepthWriteMask != GL_FALSE);
    if (_refused) {
        // The enclosing layers' test, as it was before this layer began.
        glColorMask(_savedColorMask[0], _savedColorMask[1], _savedColorMask[2], _savedColorMask[3]);
        glStencilFunc(_savedFunc, _savedRef, _savedValueMask);
        glStencilOp(_savedFail, _savedDepthFail, _savedDepthPass);
        return;
    }
    glStencilFunc(GL_EQUAL, _maskLayerLE, static_cast<GLuint>(_maskLayerLE));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilStateManager::endStencilLayer() {
    glStencilFunc(_savedFunc, _savedRef, _savedValueMask);
    glStencilOp(_savedFail, _savedDepthFail, _savedDepthPass);
    glStencilMask(_savedWriteMask);
    if (_savedStencilTestEnabled == GL_FALSE) {
        gl::calls.disable(GL_STENCIL_TEST);
    }
    _refused = false;
    --gCurrentLayer;
}

}  // namespace lark
