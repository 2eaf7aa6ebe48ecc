/*
 * Fills a camera's viewport before its pass. The depth and colour brushes share one path:
 * drawBackground fetches the clear program at the first draw, forces the depth state it needs,
 * then either clears or draws a quad from client memory, and puts the depth state back. The sky
 * box instead takes its program and builds its cube buffers in init, so it needs a GL context by
 * then, and its draw leaves its own depth, culling and blend settings in force.
 */
#include "lark/scene/CameraBackgroundBrush.h"

#include <cstddef>
#include <typeinfo>

#include "lark/base/Configuration.h"
#include "lark/base/Log.h"
#include "lark/base/Ref.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec4.h"
#include "lark/gl/GLCalls.h"
#include "lark/gl/GLExtensions.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/TextureCube.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"

namespace lark {

namespace {

// The full-screen quad's corners tl, bl, tr, br as two triangles.
constexpr GLushort kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

// Corners 0 to 3 lie at z = 1 and 4 to 7 at z = -1, so i and i + 4 differ in z alone. The index
// table below depends on this order.
constexpr GLfloat kSkyBoxCorners[8 * 3] = {
    1.0f, -1.0f, 1.0f,  1.0f, 1.0f, 1.0f,  -1.0f, 1.0f, 1.0f,  -1.0f, -1.0f, 1.0f,
    1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f,
};

// Two triangles per face, wound counter-clockwise as seen from inside the cube, because
// drawBackground culls back faces while the camera sits in the middle. For example 2, 1, 0 on the
// z = 1 face has its normal along -z, towards the centre.
constexpr GLubyte kSkyBoxIndices[36] = {2, 1, 0, 3, 2, 0, 1, 5, 4, 1, 4, 0, 4, 5, 6, 4, 6, 7,
                                        7, 6, 2, 7, 2, 3, 2, 6, 5, 2, 5, 1, 3, 0, 4, 3, 4, 7};

// Byte offsets inside one V3F_C4B_T2F (24 bytes: 3 floats, 4 bytes, 2 floats).
constexpr size_t kPositionOffset = 0;
constexpr size_t kColorOffset = 12;
constexpr size_t kTexCoordOffset = 16;

constexpr uint32_t kPositionColorTexCoordAttribs = (1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                                   (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                                                   (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD);

bool vaoAvailable() {
    return Configuration::getInstance()->supportsShareableVAO();
}

// Whether glClear of the depth buffer with *value leaves exactly what the
// full-viewport quad at normalised depth `depth` leaves: the quad lies on
// the near or far plane of the default depth range, nothing offsets it, and
// the viewport covers the whole bound frame buffer, whose depth is a render
// buffer (so its size can be asked). False whenever that cannot be told.
bool depthClearMatchesQuad(float depth, GLfloat* value) {
    // The default range maps normalised depth d to (d + 1) / 2, so 1 is stored as 1.0 and -1 as
    // 0.0. A polygon offset would shift the quad's depth but not a clear's.
    if ((depth != 1.0f && depth != -1.0f) || glIsEnabled(GL_POLYGON_OFFSET_FILL)) {
        return false;
    }
    GLfloat range[2] = {0.0f, 0.0f};
    glGetFloatv(GL_DEPTH_RANGE, range);
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // The window's own frame buffer has no size that OpenGL ES 2 reports.
    if (range[0] != 0.0f || range[1] != 1.0f || framebuffer == 0) {
        return false;
    }
    GLint type = GL_NONE;
    // The order of tests matters: OpenGL ES 2 raises an error when attachments of frame buffer 0
    // are queried, or when an object name is asked for while the type is GL_NONE.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_RENDERBUFFER) {
        return false;
    }
    GLint depthBuffer = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depthBuffer);
    // Sizes can be read only from the bound render buffer, so the depth buffer is bound for two
    // queries and the earlier binding is put back.
    GLint boundRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(depthBuffer));
    GLint width = 0;
    GLint height = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(boundRenderbuffer));
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // glClear ignores the viewport while the quad is confined to it, so a 512 by 512 viewport in a
    // 1024 by 1024 buffer must take the quad. The scissor box needs no test, because it limits
    // both alike.
    if (viewport[0] != 0 || viewport[1] != 0 || viewport[2] != width || viewport[3] != height) {
        return false;
    }
    *value = depth > 0.0f ? 1.0f : 0.0f;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// None brush

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush() {
    return createAutoreleased<CameraBackgroundBrush>();
}

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth) {
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundColorBrush* CameraBackgroundBrush::createColorBrush(const Color4F& color, float depth) {
    return CameraBackgroundColorBrush::create(color, depth);
}

CameraBackgroundSkyBoxBrush* CameraBackgroundBrush::createSkyboxBrush(
    const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
    const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ) {
    TextureCube* texture =
        TextureCube::create(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ);
    if (texture == nullptr) {
        return nullptr;
    }
    Texture2D::TexParams params{GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    texture->setTexParameters(params);

    CameraBackgroundSkyBoxBrush* brush = CameraBackgroundSkyBoxBrush::create();
    if (brush != nullptr) {
        brush->setTexture(texture);
    }
    return brush;
}

CameraBackgroundBrush::CameraBackgroundBrush() : _glProgramState(nullptr) {}

CameraBackgroundBrush::~CameraBackgroundBrush() {
    if (_glProgramState != nullptr) {
        _glProgramState->release();
    }
}

void CameraBackgroundBrush::drawBackground(Camera* /*camera*/) {}

bool CameraBackgroundBrush::keepsClearedFrame() const {
    return typeid(*this) == typeid(CameraBackgroundBrush);
}

// ---------------------------------------------------------------------------
// Depth brush

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth) {
    CameraBackgroundDepthBrush* brush = createAutoreleased<CameraBackgroundDepthBrush>();
    if (brush != nullptr) {
        brush->setDepth(depth);
    }
    return brush;
}

CameraBackgroundDepthBrush::CameraBackgroundDepthBrush()
    : _depth(0.0f), _clearColor(GL_FALSE), _quad(), _programMissingLogged(false) {}

// The corners span -1 to 1, the whole viewport in normalised coordinates. Their z stays 0, since
// the depth goes to the program as a uniform. A depth brush never shows the black, because its
// colour mask is off.
bool CameraBackgroundDepthBrush::init() {
    const Color4B black(0, 0, 0, 1);
    _quad.tl = {Vec3(-1.0f, 1.0f, 0.0f), black, Tex2F{0.0f, 1.0f}};
    _quad.bl = {Vec3(-1.0f, -1.0f, 0.0f), black, Tex2F{0.0f, 0.0f}};
    _quad.tr = {Vec3(1.0f, 1.0f, 0.0f), black, Tex2F{1.0f, 1.0f}};
    _quad.br = {Vec3(1.0f, -1.0f, 0.0f), black, Tex2F{1.0f, 0.0f}};
    return true;
}

// Success is kept for the brush's lifetime but failure is not: each later draw asks again, so a
// brush first drawn too early starts working once the program exists.
GLProgramState* CameraBackgroundDepthBrush::clearProgramState() {
    if (_glProgramState != nullptr) {
        return _glProgramState;
    }
    // Without a current context the program cache would build every
    // program as an empty shell and keep them.
    if (glGetString(GL_VERSION) == nullptr) {
        logProgramMissing("there is no GL context");
        return nullptr;
    }
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache != nullptr ? cache->getGLProgram(GLProgram::SHADER_CAMERA_CLEAR) : nullptr;
    // A program built without a context has no GL object: drawing with it
    // would do nothing, so keep asking until a usable one exists.
    const bool usable = program != nullptr && program->getProgram() != 0;
    _glProgramState = usable ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr;
    if (_glProgramState == nullptr) {
        logProgramMissing("the program is missing");
        return nullptr;
    }
    _glProgramState->retain();
    return _glProgramState;
}

void CameraBackgroundDepthBrush::logProgramMissing(const char* reason) {
    if (!_programMissingLogged) {
        _programMissingLogged = true;
        log("CameraBackgroundDepthBrush::drawBackground: %s (\"%s\"); the background is not cleared", reason,
            GLProgram::SHADER_CAMERA_CLEAR);
    }
}

// Expects the depth uniform and the write masks to be set already. The arrays point straight into
// _quad, so a new colour needs no upload. With a 24-byte stride, vertex 1 has its position at byte
// 24, its colour at 36 and its texture coordinates at 40.
void CameraBackgroundDepthBrush::drawQuad(GLProgramState* state) {
    state->apply(Mat4::IDENTITY);

    // The quad is read from client memory: no buffer may be bound.
    GLStateCache::bindVAO(0);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    GLStateCache::enableVertexAttribs(kPositionColorTexCoordAttribs);
    const auto* base = reinterpret_cast<const unsigned char*>(&_quad);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                                  base + kPositionOffset);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  base + kColorOffset);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                                  base + kTexCoordOffset);
    // A bound element buffer would turn kQuadIndices into an offset. This binding belongs to the
    // vertex-array object, so it has to follow the switch to object 0 above.
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl::calls.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kQuadIndices);
}

// Needs a depth of exactly 1. The colour brush inherits this method and fails it both on the class
// and on _clearColor.
bool CameraBackgroundDepthBrush::keepsClearedFrame() const {
    return typeid(*this) == typeid(CameraBackgroundDepthBrush) && _clearColor == GL_FALSE && _depth == 1.0f;
}

// Returns before touching the masks or the depth state when the program is missing. The program is
// required even where a clear will stand in for the quad.
void CameraBackgroundDepthBrush::drawBackground(Camera* /*camera*/) {
    GLProgramState* state = clearProgramState();
    if (state == nullptr) {
        return;
    }

    // One flag serves all four channels, and GL_FALSE leaves colour untouched. The stencil mask of
    // 0 keeps the fill from changing stencil values.
    glColorMask(_clearColor, _clearColor, _clearColor, _clearColor);
    glStencilMask(0);

    const GLboolean depthTestWasOn = glIsEnabled(GL_DEPTH_TEST);
    GLint oldDepthFunction = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &oldDepthFunction);
    GLboolean depthWriteWasOn = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteWasOn);

    // GL writes no depth while the depth test is off, so the test is turned on and ALWAYS ignores
    // the depth already stored. The write mask must be on for glClear as well.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);

    // Set at each draw because the program state is shared between brushes, which may have
    // different depths.
    state->setUniformFloat("depth", _depth);
    GLfloat clearValue = 1.0f;
    if (_clearColor == GL_FALSE && depthClearMatchesQuad(_depth, &clearValue)) {
        // Depth only, everywhere: a clear gives the same buffer without a
        // draw, and a driver can fold it into the frame's own clear.
        GLfloat oldClearValue = 1.0f;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldClearValue);
        glClearDepthf(clearValue);
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepthf(oldClearValue);
    } else {
        drawQuad(state);
    }

    if (depthTestWasOn == GL_FALSE) {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthFunc(static_cast<GLenum>(oldDepthFunction));
    if (depthWriteWasOn == GL_FALSE) {
        glDepthMask(GL_FALSE);
    }

    // Unlike the depth state, these masks get fixed values and not the ones found, so a caller
    // with masks of its own must set them again.
    glStencilMask(0xFFFFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// ---------------------------------------------------------------------------
// Colour brush

CameraBackgroundColorBrush* CameraBackgroundColorBrush::create(const Color4F& color, float depth) {
    CameraBackgroundColorBrush* brush = createAutoreleased<CameraBackgroundColorBrush>();
    if (brush != nullptr) {
        brush->setColor(color);
        brush->setDepth(depth);
    }
    return brush;
}

bool CameraBackgroundColorBrush::init() {
    if (!CameraBackgroundDepthBrush::init()) {
        return false;
    }
    // Opens the colour mask and rules out the depth-only clear in drawBackground, so this brush is
    // drawn as a quad.
    _clearColor = GL_TRUE;
    return true;
}

void CameraBackgroundColorBrush::setColor(const Color4F& color) {
    const Color4B bytes(color);
    _quad.tl.colors = bytes;
    _quad.bl.colors = bytes;
    _quad.tr.colors = bytes;
    _quad.br.colors = bytes;
}

// ---------------------------------------------------------------------------
// Sky box brush

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create() {
    return createAutoreleased<CameraBackgroundSkyBoxBrush>();
}

CameraBackgroundSkyBoxBrush::CameraBackgroundSkyBoxBrush()
    : _vao(0), _vertexBuffer(0), _indexBuffer(0), _texture(nullptr), _actived(true), _textureValid(true) {}

CameraBackgroundSkyBoxBrush::~CameraBackgroundSkyBoxBrush() {
    if (_texture != nullptr) {
        _texture->release();
    }
    deleteBuffers();
}

// Names are zeroed once deleted, so a second call does nothing. That lets init use this both to
// start afresh and to undo a partial set-up.
void CameraBackgroundSkyBoxBrush::deleteBuffers() {
    if (_vertexBuffer != 0) {
        glDeleteBuffers(1, &_vertexBuffer);
        _vertexBuffer = 0;
    }
    if (_indexBuffer != 0) {
        glDeleteBuffers(1, &_indexBuffer);
        _indexBuffer = 0;
    }
    if (_vao != 0) {
        // The state cache must not keep a deleted object as "bound".
        GLStateCache::bindVAO(0);
        GLExtensions::deleteVertexArraysOES(1, &_vao);
        _vao = 0;
    }
}

// May run again on the same brush: the new state is retained before the old one is released, and
// former buffers go before new ones are made. If the buffers fail, the state stays for the base
// destructor to release.
bool CameraBackgroundSkyBoxBrush::init() {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache != nullptr ? cache->getGLProgram(GLProgram::SHADER_3D_SKYBOX) : nullptr;
    GLProgramState* state = program != nullptr ? GLProgramState::create(program) : nullptr;
    if (state == nullptr) {
        log("CameraBackgroundSkyBoxBrush::init: no program \"%s\"", GLProgram::SHADER_3D_SKYBOX);
        return false;
    }
    state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 3 * sizeof(GLfloat), nullptr);
    state->retain();
    if (_glProgramState != nullptr) {
        _glProgramState->release();
    }
    _glProgramState = state;

    deleteBuffers();
    // Bound before the buffers so that the object records the index buffer. While _vao is 0,
    // drawBackground binds the buffers and sets the attribute at each draw instead.
    if (vaoAvailable()) {
        GLExtensions::genVertexArraysOES(1, &_vao);
        GLStateCache::bindVAO(_vao);
    }
    glGenBuffers(1, &_vertexBuffer);
    glGenBuffers(1, &_indexBuffer);
    if (_vertexBuffer == 0 || _indexBuffer == 0) {
        GLStateCache::bindVAO(0);
        deleteBuffers();
        log("CameraBackgroundSkyBoxBrush::init: cannot create the cube's buffers");
        return false;
    }
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kSkyBoxCorners), kSkyBoxCorners, GL_STATIC_DRAW);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kSkyBoxIndices), kSkyBoxIndices, GL_STATIC_DRAW);
    if (_vao != 0) {
        // Recorded in the vertex-array object, not in the cache's attribute
        // mask (which describes object 0).
        gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        _glProgramState->applyAttributes(false);
        // Must come before the index buffer is unbound below: that binding is part of the
        // vertex-array object, which would otherwise lose its indices. The vertex buffer is
        // captured by the attribute pointer, so unbinding it does no harm.
        GLStateCache::bindVAO(0);
    }
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

// Retains the new texture before releasing the old, so passing the one already held cannot free it
// midway. The sampler is written only when a program state exists, so init has to come first.
void CameraBackgroundSkyBoxBrush::setTexture(TextureCube* texture) {
    if (texture != nullptr) {
        texture->retain();
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    _texture = texture;
    if (_texture != nullptr && _glProgramState != nullptr) {
        _glProgramState->setUniformTexture("u_Env", _texture);
    }
}

void CameraBackgroundSkyBoxBrush::drawBackground(Camera* camera) {
    if (!_actived || _glProgramState == nullptr) {
        return;
    }
    if (camera == nullptr) {
        log("CameraBackgroundSkyBoxBrush::drawBackground: no camera");
        return;
    }

    _glProgramState->setUniformVec4("u_color", Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    // Elements 12 to 14 hold the translation. Clearing them in this copy keeps the cube centred on
    // the camera: one at (10, 0, 5) sees the same sky as one at the origin with equal rotation.
    Mat4 cameraRotation = camera->getNodeToWorldTransform();
    cameraRotation.m[12] = 0.0f;
    cameraRotation.m[13] = 0.0f;
    cameraRotation.m[14] = 0.0f;
    _glProgramState->setUniformMat4("u_cameraRot", cameraRotation);
    _glProgramState->apply(Mat4::IDENTITY);

    // ALWAYS draws the sky over whatever depth is stored. None of these settings is put back
    // afterwards.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_ALWAYS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Through the cache: a blend pair it believes is set would otherwise
    // keep later draws from turning blending back on.
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    // The block is given the values just set directly in GL, to keep the two in step. ONE, ZERO
    // replaces the destination, which equals blending off.
    if (RenderState::StateBlock* defaults = RenderState::getDefaultStateBlock()) {
        defaults->setDepthTest(true);
        defaults->setDepthWrite(true);
        defaults->setDepthFunction(GL_ALWAYS);
        defaults->setCullFace(true);
        defaults->setCullFaceSide(GL_BACK);
        defaults->setBlend(false);
    }

    if (_vao != 0) {
        GLStateCache::bindVAO(_vao);
    } else {
        GLStateCache::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE,
                                      3 * sizeof(GLfloat), nullptr);
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }

    gl::calls.drawElements(GL_TRIANGLES, 36, GL_UNSIGNED_BYTE, nullptr);

    // Left bound, the object would pick up index-buffer bindings meant for later draws, and bound
    // buffers would turn client pointers into offsets.
    if (_vao != 0) {
        GLStateCache::bindVAO(0);
    } else {
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // This draw calls GL directly, so the statistics are added by hand: one batch and the 8
    // distinct corners, not the 36 indices.
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(8);
    }
}

}  // namespace lark
