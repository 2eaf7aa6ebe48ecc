// Camera background brushes: what a camera draws over its viewport before
// its pass (Camera::clearBackground).
//
// - CameraBackgroundBrush, the none brush: draws nothing.
// - CameraBackgroundDepthBrush: writes one depth over the whole viewport
//   through a full-screen quad (depth function ALWAYS) and leaves the
//   colour alone.
// - CameraBackgroundColorBrush: the same, and writes one colour too.
// - CameraBackgroundSkyBoxBrush: draws a cube map around the camera,
//   turned by the camera's rotation, at the far depth.
//
// Depth and colour brushes leave the depth test, function and write mask as
// they found them; afterwards the colour mask is all on and the stencil
// write mask 0xFFFFF. Their program is taken at the first draw, so brushes
// (and the cameras that own one) can be made before a GL context exists.
// Main thread only; drawBackground runs inside the render pass.
#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "lark/base/Ref.h"
#include "lark/base/math/Color.h"
#include "lark/renderer/VertexFormats.h"

namespace lark {

class Camera;
class CameraBackgroundColorBrush;
class CameraBackgroundDepthBrush;
class CameraBackgroundSkyBoxBrush;
class GLProgramState;
class TextureCube;

class CameraBackgroundBrush : public Ref {
public:
    enum class BrushType : int32_t {
        NONE = 0,
        DEPTH = 1,
        COLOR = 2,
        SKYBOX = 3,
    };

    // All autoreleased; null when the brush cannot be made.
    static CameraBackgroundBrush* createNoneBrush();
    static CameraBackgroundDepthBrush* createDepthBrush(float depth = 1.0f);
    static CameraBackgroundColorBrush* createColorBrush(const Color4F& color, float depth);
    // Six image paths, +X, -X, +Y, -Y, +Z, -Z; null when the cube map
    // cannot be built.
    static CameraBackgroundSkyBoxBrush* createSkyboxBrush(
        const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
        const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ);

    CameraBackgroundBrush();
    ~CameraBackgroundBrush() override;

    virtual BrushType getBrushType() const { return BrushType::NONE; }
    virtual void drawBackground(Camera* camera);
    virtual bool isValid() { return true; }
    virtual bool init() { return true; }
    // Whether the frame buffer holds after drawBackground just what the
    // frame's clear left in it: true for this brush, which draws nothing.
    // A subclass that does not say otherwise is taken to draw.
    virtual bool keepsClearedFrame() const;

    // Null until the brush has one (the depth and colour brushes take
    // theirs at the first draw).
    GLProgramState* getGLProgramState() const { return _glProgramState; }

    CameraBackgroundBrush(const CameraBackgroundBrush&) = delete;
    CameraBackgroundBrush& operator=(const CameraBackgroundBrush&) = delete;

protected:
    // Retained.
    GLProgramState* _glProgramState;
};

class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
public:
    static CameraBackgroundDepthBrush* create(float depth);

    CameraBackgroundDepthBrush();

    BrushType getBrushType() const override { return BrushType::DEPTH; }
    void drawBackground(Camera* camera) override;
    bool init() override;
    // Depth to the far plane only: what the frame's clear left.
    bool keepsClearedFrame() const override;

    // In normalised device depth: 1 is the far plane, -1 the near one.
    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }

protected:
    float _depth;
    GLboolean _clearColor;
    V3F_C4B_T2F_Quad _quad;

private:
    // The shared state of the camera-clear program; null (with a log line
    // once) when the program cache cannot give it.
    GLProgramState* clearProgramState();
    // The full-viewport quad at the brush depth, with the state applied.
    void drawQuad(GLProgramState* state);
    // Once per brush, so a missing program does not flood the log.
    void logProgramMissing(const char* reason);

    bool _programMissingLogged;
};

class CameraBackgroundColorBrush : public CameraBackgroundDepthBrush {
public:
    static CameraBackgroundColorBrush* create(const Color4F& color, float depth);

    BrushType getBrushType() const override { return BrushType::COLOR; }
    bool init() override;

    void setColor(const Color4F& color);
    // The colour as the quad carries it (bytes).
    Color4B getColor() const { return _quad.tl.colors; }
};

class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush {
public:
    // A brush without a texture; null when the sky-box program or its
    // buffers cannot be made.
    static CameraBackgroundSkyBoxBrush* create();

    CameraBackgroundSkyBoxBrush();
    ~CameraBackgroundSkyBoxBrush() override;

    BrushType getBrushType() const override { return BrushType::SKYBOX; }
    void drawBackground(Camera* camera) override;
    bool isValid() override { return _actived; }
    bool init() override;
    virtual void setTextureValid(bool valid) { _textureValid = valid; }

    // Retained; the sampler "u_Env" reads it.
    void setTexture(TextureCube* texture);
    TextureCube* getTexture() const { return _texture; }

    void setActived(bool actived) { _actived = actived; }
    bool isActived() const { return _actived; }
    bool isTextureValid() const { return _textureValid; }

private:
    void deleteBuffers();

    GLuint _vao;
    GLuint _vertexBuffer;
    GLuint _indexBuffer;
    TextureCube* _texture;
    bool _actived;
    bool _textureValid;
};

}  // namespace lark
