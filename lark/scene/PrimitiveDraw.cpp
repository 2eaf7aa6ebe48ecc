/*
 * Draws a list of points as connected lines straight from the caller's memory. drawPoly goes
 * through lazyInit, which keeps the program and its uniform locations in one shared state that
 * freeShader empties. If the program is missing, nothing is drawn.
 */
#include "lark/scene/PrimitiveDraw.h"

#include <GLES2/gl2.h>

#include "lark/base/Log.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"

namespace lark {
namespace primitiveDraw {

namespace {

// The shared program of the utility, held between lazyInit and freeShader.
struct SharedShader {
    GLProgram* program = nullptr;
    GLint colorLocation = -1;
    GLint pointSizeLocation = -1;
    bool initialized = false;
};

SharedShader& shared() {
    static SharedShader state;
    return state;
}

}  // namespace

void lazyInit() {
    SharedShader& s = shared();
    if (s.initialized) {
        return;
    }
    s.program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (s.program == nullptr) {
        log("primitiveDraw: the program \"%s\" is missing", GLProgram::SHADER_NAME_POSITION_U_COLOR);
        return;
    }
    // Keeps the program alive for the pointer held here; freeShader gives this reference back.
    s.program->retain();
    s.colorLocation = s.program->getUniformLocation("u_color");
    s.pointSizeLocation = s.program->getUniformLocation("u_pointSize");
    // Set last, so a failed fetch leaves it false and the next call tries and logs again.
    s.initialized = true;
}

void freeShader() {
    SharedShader& s = shared();
    if (s.program != nullptr) {
        s.program->release();
    }
    // Clears the flag along with the pointer; otherwise lazyInit would return early and drawPoly
    // would use a released program.
    s = SharedShader();
}

void drawPoly(const Vec2* points, uint32_t numberOfPoints, bool closePolygon) {
    if (points == nullptr || numberOfPoints == 0) {
        return;
    }
    lazyInit();
    SharedShader& s = shared();
    if (!s.initialized) {
        return;
    }
    s.program->use();
    s.program->setUniformsForBuiltins();
    s.program->setUniformLocationWith4f(s.colorLocation, 1.0f, 1.0f, 1.0f, 1.0f);
    GLStateCache::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
    // With buffer 0 bound, GL takes the pointer below as client memory; with another buffer it
    // would be read as an offset into that buffer. Stride 0 means tightly packed points.
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    // Four points give four segments when closed, three when open.
    gl::calls.drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, 0,
                         static_cast<GLsizei>(numberOfPoints));
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(numberOfPoints);
    }
}

}  // namespace primitiveDraw
}  // namespace lark
