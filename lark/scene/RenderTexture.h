// A node that renders other nodes into a texture and shows that texture
// through a child sprite; the pixels can be read back as an image or saved
// as PNG or JPEG under the writable directory.
//
// Drawing into it is bracketed by begin() and end(): everything queued in
// between goes into a render group of its own, whose first command binds the
// render texture's frame buffer and whose last one binds the previous one
// again, so the GL work runs in frame order when the renderer draws. With
// auto-draw on, visiting the node draws its other children into the texture
// every frame. Pairs never nest: a begin while one is open and an end
// without one are refused with a log line.
//
// Sizes are in points; the texture is the size in pixels (content scale
// factor), raised to powers of two where the driver needs them, and never
// larger than the driver's maximum texture size. Saving happens when the
// renderer executes the frame's commands; the file is written beside its
// final name and renamed into place, so a failed save leaves no partial
// file. Implementation: RenderTexture.cpp (creation, begin/end, visiting),
// RenderTextureSteps.cpp (the GL work the commands run), RenderTextureOutput.cpp
// (reading back and saving). Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "lark/base/math/Color.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Rect.h"
#include "lark/platform/Image.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GroupCommand.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Node.h"

namespace lark {

class Sprite;

class RenderTexture : public Node {
public:
    // GL_DEPTH24_STENCIL8_OES: a depth buffer that is also the stencil one.
    static constexpr GLuint kDepth24Stencil8 = 0x88F0;

    // Told when a save step has run, with the full path and whether the
    // file was written there (false without a texture, or when the write
    // failed: a full disk, a missing or read-only folder).
    using SaveCallback = std::function<void(RenderTexture*, const std::string&, bool written)>;

    // Autoreleased; null when the size is refused or GL objects cannot be
    // made. The depth-stencil format is a GL renderbuffer format, 0 for none.
    static RenderTexture* create(int w, int h);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    RenderTexture();
    ~RenderTexture() override;

    // False, with a log line, for a size of 0 or below, or a texture larger
    // than the maximum texture size.
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format);
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    // --- virtual operations added after Node's, in this order.
    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    virtual void clearDepth(float depthValue);
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);

    // beginWithClear(r, g, b, a) then end().
    void clear(float r, float g, float b, float a);

    void setClearFlags(GLbitfield flags) { _clearFlags = flags; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    float getClearDepth() const { return _clearDepth; }
    void setClearStencil(int stencil) { _clearStencil = stencil; }
    int getClearStencil() const { return _clearStencil; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    bool isAutoDraw() const { return _autoDraw; }
    // When true, begin keeps the caller's projection.
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

    Sprite* getSprite() const { return _sprite; }
    // Retains the new sprite and releases the old; the new one is not added
    // as a child.
    void setSprite(Sprite* sprite);

    // The drawn pixels (the content size in pixels) as an RGBA image the
    // caller owns (release it); rows top first when flipImage. Null without
    // a texture or when the pixels cannot be read.
    Image* newImage(bool flipImage = true);

    // Saves at the next render under the writable directory: PNG when the
    // lower-cased name contains ".png", JPEG (without alpha) otherwise.
    // False, with a log line, for a name that is empty, contains ".." or a
    // path separator; true once the save is queued.
    bool saveToFile(const std::string& fileName, bool isRGBA = true, const SaveCallback& callback = nullptr);
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    const SaveCallback& callback = nullptr);

    // Whether a begin is waiting for its end.
    bool isDrawing() const { return _drawing; }
    // The GL objects, for callers that read them directly.
    GLuint getFrameBuffer() const { return _FBO; }
    Texture2D::PixelFormat getPixelFormat() const { return _pixelFormat; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

protected:
    // Let go with nothing else holding its texture: it dies at the frame's
    // drain, and its pixels (texture, depth buffer, read buffer) go now, so
    // that what the same frame makes next finds the room. Its frame buffer
    // stays, empty, so that commands it queued draw nowhere; taken again
    // meanwhile, it draws and reads nothing (one line says so).
    void onParkedUnowned() override;

private:
    // Whether its own sprite and itself alone hold its texture.
    bool holdsItsPixelsAlone() const;
    // Refuses an operation on pixels given back (one line); true when they are.
    bool pixelsGivenBack(const char* operation) const;

    // The checks of a size: positive and, once in pixels, within the
    // driver's maximum texture size. Writes the pixel and texture sizes.
    static bool acceptSize(int w, int h, int* pixelsWide, int* pixelsHigh, int* textureWide,
                           int* textureHigh);
    bool makeTexture(Texture2D** texture, Texture2D::PixelFormat format, int textureWide, int textureHigh);
    bool makeFrameBuffer(GLuint depthStencilFormat, int textureWide, int textureHigh);
    void makeSprite();
    // begin() that says whether a pair was opened.
    bool openPair(const char* operation);
    // Multiplies the director's projection so that the window maps onto
    // the texture.
    void fitProjection();

    // The steps the commands run (RenderTextureSteps.cpp).
    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    struct PendingSave;
    void onSaveToFile(PendingSave& save, const std::string& fullPath, bool isRGBA);
    // Clears through the copy texture where the driver needs it, so the
    // real texture's contents survive.
    void clearCopyTexture();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    // What is drawn: the size in pixels, and that size in points.
    Size _contentSizeInPixels;
    Size _contentSizeInPoints;
    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    GLint _oldFBO = 0;
    Texture2D* _texture = nullptr;
    Texture2D* _textureCopy = nullptr;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    GLbitfield _clearFlags = 0;
    Color4F _clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;
    bool _drawing = false;
    Sprite* _sprite = nullptr;

    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    // One command and callback for each save asked for: two saves in one
    // frame are two files, each told to its own callback. Those that ran
    // are let go at the next save (a command is not freed while it runs).
    struct PendingSave {
        CustomCommand command;
        SaveCallback callback;
        bool done = false;
    };
    std::list<PendingSave> _pendingSaves;

    // Where newImage reads the pixels to.
    std::vector<unsigned char> _readBuffer;
    // Set once onParkedUnowned gave its pixels back.
    bool _pixelsGivenBack = false;

    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;
};

}  // namespace lark
