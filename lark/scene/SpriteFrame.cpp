/*
 * Creates texture regions and keeps their point and pixel values in step. The short initialisers
 * take points, scale them to pixels and hand over to the long ones, which take pixels and end in
 * setGeometryInPixels. References to a held texture change hands in replaceTexture, and the
 * destructor gives back the last one. A frame made from a file name holds no texture and asks the
 * texture cache on each getTexture call.
 */
#include "lark/scene/SpriteFrame.h"

#include <cmath>
#include <limits>

#include "lark/platform/FileUtils.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"

namespace lark {
namespace {

// Zero and other ordinary numbers are possible anchor points and rect values, so NaN stands for
// not set. It never equals itself, so tests need std::isnan rather than ==.
constexpr float kNotSet = std::numeric_limits<float>::quiet_NaN();

float contentScale() {
    return Director::getInstance()->getContentScaleFactor();
}

// Origin and size scale alike. With a content scale of 2, the point rect (10, 20, 30, 40) becomes
// (20, 40, 60, 80) in pixels, and a factor of 1/2 leads back.
Rect scaled(const Rect& rect, float factor) {
    return Rect(rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor,
                rect.size.height * factor);
}

}  // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    auto* frame = new SpriteFrame();
    frame->initWithTextureFilename(filename, rect);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    // The initialiser is overloaded, so its bare name cannot be deduced as a template argument;
    // the typed member pointer picks the version that takes pixels.
    bool (SpriteFrame::*initialise)(const std::string&, const Rect&, bool, const Vec2&, const Size&) =
        &SpriteFrame::initWithTextureFilename;
    return createAutoreleased<SpriteFrame>(initialise, filename, rect, rotated, offset, originalSize);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    bool (SpriteFrame::*initialise)(Texture2D*, const Rect&) = &SpriteFrame::initWithTexture;
    return createAutoreleased<SpriteFrame>(initialise, texture, rect);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    bool (SpriteFrame::*initialise)(Texture2D*, const Rect&, bool, const Vec2&, const Size&) =
        &SpriteFrame::initWithTexture;
    return createAutoreleased<SpriteFrame>(initialise, texture, rect, rotated, offset, originalSize);
}

SpriteFrame::SpriteFrame() = default;

SpriteFrame::~SpriteFrame() {
    // Balances the retain in replaceTexture.
    if (_texture != nullptr) {
        _texture->release();
    }
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new SpriteFrame();
    // Only pixel values are handed over; the point values are worked out again with the content
    // scale factor in force now.
    copy->initWithTexture(_texture, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    // A frame that only names its file would otherwise come back without any
    // texture at all.
    copy->_textureFilename = _textureFilename;
    copy->setPolygonInfo(_polygonInfo);
    copy->autorelease();
    return copy;
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    const Rect rectInPixels = scaled(rect, contentScale());
    // The region counts as untrimmed: its original size is its own size, so the offset from the
    // centre is zero.
    return initWithTexture(texture, rectInPixels, false, Vec2::ZERO, rectInPixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
    replaceTexture(texture);
    setGeometryInPixels(rect, rotated, offset, originalSize);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect) {
    const Rect rectInPixels = scaled(rect, contentScale());
    return initWithTextureFilename(filename, rectInPixels, false, Vec2::ZERO, rectInPixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize) {
    // Only the file's existence is tested here; the image is not loaded until getTexture asks for
    // it.
    if (!FileUtils::getInstance()->isFileExist(filename)) {
        return false;
    }
    // From now on the texture cache holds the texture; a texture this frame
    // held before is given back rather than leaked.
    replaceTexture(nullptr);
    _textureFilename = filename;
    setGeometryInPixels(rect, rotated, offset, originalSize);
    return true;
}

void SpriteFrame::replaceTexture(Texture2D* texture) {
    // Null is accepted and simply lets go of the held texture.
    if (texture != nullptr) {
        texture->retain();
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    _texture = texture;
}

void SpriteFrame::setGeometryInPixels(const Rect& rect, bool rotated, const Vec2& offset,
                                      const Size& originalSize) {
    // Read once, so that the rect, offset and original size are all converted with the same
    // factor.
    const float scale = contentScale();
    _rectInPixels = rect;
    _rect = scaled(rect, 1.0f / scale);
    _offsetInPixels = offset;
    _offset = offset / scale;
    _originalSizeInPixels = originalSize;
    _originalSize = originalSize / scale;
    _rotated = rotated;
    // An anchor point or centre rect must therefore be set after initialising, never before.
    _anchorPoint = Vec2(kNotSet, kNotSet);
    _centerRect = Rect(kNotSet, kNotSet, kNotSet, kNotSet);
}

// Writes both forms, as the other paired setters here do, so neither can go stale. The anchor
// point and centre rect stay as they are.
void SpriteFrame::setRect(const Rect& rect) {
    _rect = rect;
    _rectInPixels = scaled(rect, contentScale());
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
    _rectInPixels = rectInPixels;
    _rect = scaled(rectInPixels, 1.0f / contentScale());
}

void SpriteFrame::setOffset(const Vec2& offset) {
    _offset = offset;
    _offsetInPixels = offset * contentScale();
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels) {
    _offsetInPixels = offsetInPixels;
    _offset = offsetInPixels / contentScale();
}

void SpriteFrame::setCenterRectInPixels(const Rect& centerRect) {
    _centerRect = scaled(centerRect, 1.0f / contentScale());
}

bool SpriteFrame::hasCenterRect() const {
    // One coordinate is enough to test, since setGeometryInPixels sets all four to NaN together.
    return !std::isnan(_centerRect.origin.x);
}

bool SpriteFrame::hasAnchorPoint() const {
    return !std::isnan(_anchorPoint.x);
}

// A held texture wins over the file name. The result is not retained for the caller, and a frame
// without either gives null.
Texture2D* SpriteFrame::getTexture() {
    if (_texture != nullptr) {
        return _texture;
    }
    if (!_textureFilename.empty()) {
        return Director::getInstance()->getTextureCache()->addImage(_textureFilename);
    }
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    // The file name is left alone, so after setting null on a frame that has one, getTexture turns
    // to the texture cache again.
    if (texture != _texture) {
        replaceTexture(texture);
    }
}

}  // namespace lark
