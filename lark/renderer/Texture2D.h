// Texture2D: one OpenGL ES 2D texture and the pixel formats textures use.
//
// A texture knows its pixel size, content size, pixel format, whether its
// colours are premultiplied, whether it has mipmaps, its filtering mode, the
// program its own immediate drawing uses, an optional second texture holding
// its alpha in the red channel (for images whose compressed format has no
// alpha) and optional nine-patch cap insets. It is made from raw levels, from
// a decoded lark::Image (converted to the default or a requested format),
// from text drawn with a system font, or replaced region by region.
//
// The pixel-format vocabulary shared with the image decoder is reached from
// here too: the format enumeration and the table mapping each uploadable
// format to its GL internal format, format, type and size (both owned by the
// decoders' layer), the format names, the process-wide default format for new
// textures, and the CPU conversions that repack 8-bit pixel data before
// upload (implemented in PixelConversions.cpp).
//
// Bound textures change only through the GL state cache. Main thread only,
// with the GL context current.
#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

#include "lark/base/FontDefinition.h"
#include "lark/base/Ref.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/platform/PixelFormat.h"
#include "lark/platform/PixelFormatInfo.h"

namespace lark {

class Data;
class GLProgram;
class Image;
class SpriteFrame;
struct MipmapInfo;

class Texture2D : public Ref {
public:
    // The formats images decode into (lark/platform/PixelFormat.h) and the
    // table of the uploadable ones, under the names textures have always used.
    using PixelFormat = lark::PixelFormat;
    using PixelFormatInfo = lark::PixelFormatInfo;
    using PixelFormatInfoMap = lark::PixelFormatInfoMap;

    // Min filter, mag filter, wrap S, wrap T.
    struct TexParams {
        GLenum minFilter;
        GLenum magFilter;
        GLenum wrapS;
        GLenum wrapT;
    };

    Texture2D();
    ~Texture2D() override;

    // "<Texture2D | Name = 5 | Dimensions = 2 x 2 | Coordinates = (1.00, 1.00)>"
    virtual std::string getDescription() const;

    // Every initialiser replaces the GL texture the object already had, and
    // reserves the new one's bytes in TextureMemory before GL allocates it:
    // a texture past the one-image limit or the limit of all textures is
    // refused (false, one log line naming its file or its size).
    //
    // Uploads `count` levels, largest first, halving the size per level.
    // False for no levels, a format without a table entry, a compressed
    // format the driver cannot take, or a GL error while uploading a level.
    bool initWithMipmaps(MipmapInfo* mipmaps, int count, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // One level; the content size is always the pixel size, so
    // `contentSize` is not used.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    // With the default alpha pixel format.
    bool initWithImage(Image* image);
    // What initWithImage(image, format) would make the GL texture hold
    // (the target format's size where the pixels are converted).
    static uint64_t bytesForImage(Image* image, PixelFormat format);
    // Converts the image's pixels to `format` (none or automatic keep the
    // image's own format); images with mipmaps or compressed data upload as
    // they are. False for a null image, one larger than the maximum texture
    // size, or a failed upload.
    bool initWithImage(Image* image, PixelFormat format);
    // The text drawn by lark::Device with the definition's font, size, box,
    // alignment, fill and stroke (no shadow), the size, box and stroke
    // scaled by the installed content scale factor (see FrameDriver). Uploaded as RGBA8888,
    // or converted to the default alpha pixel format when that is set to
    // something else; premultiplied. False for null or empty text, a
    // vertical alignment out of range, text the device cannot draw or a
    // failed upload.
    bool initWithString(const char* text, const FontDefinition& fontDefinition);
    // Only the part of that texture the text is drawn in (its lines' box,
    // placed by the alignment): the same pixels there, so that a letter in
    // a large text area keeps a texture of the letter's size. part receives
    // where the part lies in the whole texture and box the whole texture's
    // content size, both in points, part from the box's bottom-left corner.
    bool initWithStringDrawnPart(const char* text, const FontDefinition& fontDefinition, Rect& part,
                                 Size& box);
    // What drawing a text allocates: the texture it keeps, and the buffers
    // made on the way to it (the bitmap, a converted copy), freed once it
    // is uploaded.
    struct TextDrawingBytes {
        int64_t kept = 0;
        int64_t transient = 0;
    };
    // The content size the whole texture would have, worked out without
    // drawing the text; false (logged) where initWithString would fail
    // before the upload. drawing, when given, receives what
    // initWithStringDrawnPart would allocate for it.
    static bool getStringContentSize(const char* text, const FontDefinition& fontDefinition, Size& size,
                                     TextDrawingBytes* drawing = nullptr);
    // The same with a definition made of these values and a white fill.
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0.0f, 0.0f),
                        TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP, bool enableWrap = true,
                        int overflow = 0);
    // Replaces a region of level 0 in the texture's own format; false
    // without a GL texture.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // Binds the texture and sets the four parameters.
    void setTexParameters(const TexParams& texParams);
    // LINEAR filtering (with mipmaps LINEAR_MIPMAP_NEAREST when minifying).
    void setAntiAliasTexParameters();
    // NEAREST filtering (with mipmaps NEAREST_MIPMAP_NEAREST when minifying).
    void setAliasTexParameters();
    void generateMipmap();
    bool hasMipmaps() const { return _hasMipmaps; }

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // In points: the pixel size divided by the installed content scale
    // factor (see FrameDriver).
    Size getContentSize() const;
    float getMaxS() const { return _maxS; }
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getPath() const { return _filePath; }
    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);

    // Retains the texture holding this one's alpha (a null one is ignored);
    // the pair's colours count as premultiplied from then on.
    void setAlphaTexture(Texture2D* alphaTexture);
    Texture2D* getAlphaTexture() const { return _alphaTexture; }
    // 0 without an alpha texture.
    GLuint getAlphaTextureName() const;

    // Deletes the GL texture and gives back the memory it held
    // (TextureMemory); the object can be initialised again.
    void releaseGLTexture();
    // What the GL texture holds, as reserved in TextureMemory.
    uint64_t getHeldBytes() const { return _heldBytes; }

    // Nine-patch cap insets: a null frame stands for the default insets.
    void addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets);
    bool isContain9PatchInfo() const { return _ninePatchInfo != nullptr; }
    // The frame's insets, else the default ones (zero without any info).
    Rect getSpriteFrameCapInset(SpriteFrame* spriteFrame) const;
    void removeSpriteFrameCapInset(SpriteFrame* spriteFrame);

    // Immediate drawing with the texture's program and the installed
    // renderer's current matrices, outside the render queue.
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // The thirteen uploadable formats; ETC, S3TC and ATC have no entry.
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    // Bits per pixel from the info table; 0 for formats without an entry
    // (none, automatic, ETC, S3TC, ATC).
    static int getBitsPerPixelForFormat(PixelFormat format);
    int getBitsPerPixelForFormat() const;

    // The format's name for RGBA8888 to ATC_INTERPOLATED_ALPHA; null for
    // every other value, BGRA8888 and automatic included.
    const char* getStringForFormat() const;

    // The target format of textures made from images and text; automatic at
    // start. Main thread only.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // Repacks pixel data into `format` and returns the format the output
    // really has. *outData receives either `data` itself (nothing converted;
    // *outDataLen = dataLen) or a malloc'ed buffer the caller frees when it
    // differs from `data`. Automatic or an equal target, an unsupported
    // source or target, and a failed allocation all leave the data as it is.
    static PixelFormat convertPixelData(unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                        PixelFormat format, unsigned char** outData, ssize_t* outDataLen);

    // One family per source format; same contract as convertPixelData.
    static PixelFormat convertFromI8(unsigned char* data, ssize_t dataLen, PixelFormat format,
                                     unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertFromAI88(unsigned char* data, ssize_t dataLen, PixelFormat format,
                                       unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertFromRGB888(unsigned char* data, ssize_t dataLen, PixelFormat format,
                                         unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertFromRGBA8888(unsigned char* data, ssize_t dataLen, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);

protected:
    // For textures whose GL object is not a 2D texture (cube maps): takes
    // over the name, deleting the texture held before, and records the size
    // and the bytes the caller reserved for it in TextureMemory (given back
    // with the texture).
    void adoptGLTexture(GLuint name, int pixelsWide, int pixelsHigh, uint64_t heldBytes);

    PixelFormat _pixelFormat = PixelFormat::AUTO;  // automatic until initialised

    // The last owner let go inside a script call: the texture dies at the
    // frame's drain, and its GL texture (with its share of the texture
    // memory limit) and its alpha texture go now, so that what the same
    // call loads next (a level change) finds the room. Taken again
    // meanwhile, it is a texture without pixels (draws nothing) until
    // initialised again.
    void onParkedUnowned() override;

private:
    // Texels or sampling of an existing texture are about to change:
    // sprites the renderer drew ahead of its render sampled the old ones.
    static void noteChangeToRenderer();

    struct NinePatchInfo {
        Rect capInsetSize = Rect::ZERO;
        std::map<SpriteFrame*, Rect> capInsetMap;  // frames are not retained
    };

    // Names the texture in the limits' log lines: its file, or its size.
    std::string describeForLimit(int pixelsWide, int pixelsHigh) const;

    // Uploads a text's bitmap of width x height (RGBA8888, premultiplied
    // or not), converted to the default alpha pixel format; the bitmap is
    // charged where it was drawn, the texture and the converted copy here.
    bool initWithTextBitmap(Data& bitmap, int width, int height, bool premultiplied);
    // Binds, points attributes 0 and 2 at the corners and draws a strip.
    void drawQuad(const GLfloat vertices[8]);

    static PixelFormat s_defaultAlphaPixelFormat;

    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    uint64_t _heldBytes = 0;
    // While initWithImage uploads: the image's own reservation, which goes
    // with the image (TextureMemory::reserve with a credit).
    uint64_t _imageCredit = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize = Size::ZERO;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiasEnabled = true;
    NinePatchInfo* _ninePatchInfo = nullptr;
    std::string _filePath;
    Texture2D* _alphaTexture = nullptr;
};

}  // namespace lark
