// A region of a texture with the trimming data a sprite needs to place it:
// the region in points and pixels, whether it is stored rotated 90 degrees
// clockwise, the offset of the trimmed region from the untrimmed image's
// centre, the untrimmed size, and optionally an anchor point, a nine-slice
// centre and a polygon mesh.
//
// Every point value is kept beside its pixel value; the factor between them
// is the director's content scale factor at the moment of each conversion.
// The texture is held directly, or named by a file loaded through the
// texture cache whenever it is asked for.
#pragma once

#include <string>

#include "lark/base/Clonable.h"
#include "lark/base/Ref.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/scene/PolygonInfo.h"

namespace lark {

class Texture2D;

class SpriteFrame : public Ref, public Clonable {
public:
    // Rect in points; the frame comes back even when the file is missing
    // (then without texture or file name).
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    // Pixels; null when the file does not exist.
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);
    // Rect in points.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    // Pixels.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize);

    SpriteFrame();
    ~SpriteFrame() override;

    SpriteFrame* clone() const override;

    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    // False, changing nothing, when the file does not exist.
    bool initWithTextureFilename(const std::string& filename, const Rect& rect);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize);

    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect);
    const Rect& getRectInPixels() const { return _rectInPixels; }
    void setRectInPixels(const Rect& rectInPixels);

    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset);
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    void setOffsetInPixels(const Vec2& offsetInPixels);

    // The nine-slice centre is kept in points only.
    const Rect& getCenterRect() const { return _centerRect; }
    void setCenterRectInPixels(const Rect& centerRect);
    bool hasCenterRect() const;

    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    bool hasAnchorPoint() const;

    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setOriginalSize(const Size& size) { _originalSize = size; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
    void setOriginalSizeInPixels(const Size& size) { _originalSizeInPixels = size; }

    // The texture, or the cache's texture of the file name (not kept here).
    Texture2D* getTexture();
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return _textureFilename; }

    const PolygonInfo& getPolygonInfo() const { return _polygonInfo; }
    void setPolygonInfo(const PolygonInfo& polygonInfo) { _polygonInfo = polygonInfo; }
    bool hasPolygonInfo() const { return _polygonInfo.triangles.vertCount != 0; }

private:
    // Counts the texture a let-go sprite's own frame holds.
    friend class FrameEndOwners;

    // Retains the new texture before releasing the old one (they may be one).
    void replaceTexture(Texture2D* texture);
    // Stores the pixel values with their point forms and clears the anchor
    // point and the centre rect.
    void setGeometryInPixels(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);

    Vec2 _offset;
    Vec2 _anchorPoint;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Rect _centerRect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
    PolygonInfo _polygonInfo;
};

}  // namespace lark
