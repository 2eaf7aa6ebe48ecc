// lark::Sprite: creation and initialisers, the texture and its blend rule,
// sprite frames, colour and the per-frame draw.
#include "lark/scene/Sprite.h"

#include <cstdio>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/Image.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/DrawCulling.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/SpriteFrameSources.h"
#include "lark/scene/TextureBlendRule.h"
#include "lark/scene/TextureCache.h"

namespace lark {

const char* const Sprite::kWhiteTextureKey = "/lk_2x2_white_image";

namespace {

TextureCache* directorTextureCache() {
    return Director::getInstance()->getTextureCache();
}

// The white texture that stands in for none, made once and then found in
// the texture cache.
Texture2D* whiteTexture() {
    TextureCache* cache = directorTextureCache();
    if (cache == nullptr) {
        return nullptr;
    }
    // The cache is asked first, so a later call gets the same texture back and the image below is
    // built only when the key is absent.
    if (Texture2D* texture = cache->getTextureForKey(Sprite::kWhiteTextureKey)) {
        return texture;
    }
    // Two by two pixels of four bytes each: 2 * 2 * 4 = 16. With every byte 0xFF, each pixel is
    // opaque white, so the vertex colour alone decides what is seen.
    unsigned char pixels[16];
    for (unsigned char& byte : pixels) {
        byte = 0xFF;
    }
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8, false)) {
        texture = cache->addImage(image, Sprite::kWhiteTextureKey);
    }
    // Drops the reference that new gave, on success and on failure alike. If the image could not
    // be initialised, texture is still null here and the caller gets null.
    image->release();
    return texture;
}

// Scales origin and size alike: (10, 20, 30, 40) by 2 becomes (20, 40, 60, 80).
Rect scaledRect(const Rect& rect, float factor) {
    return Rect(rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor,
                rect.size.height * factor);
}

// A null texture gives an empty rect, so callers may pass on the result of a failed load without
// checking it.
Rect wholeTexture(const Texture2D* texture) {
    return texture != nullptr ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect();
}

}  // namespace

// --- creation

Sprite* Sprite::create() {
    return createAutoreleasedBy<Sprite>([](Sprite* sprite) { return sprite->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
    return createAutoreleasedBy<Sprite>(
        [&filename](Sprite* sprite) { return sprite->initWithFile(filename); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return createAutoreleasedBy<Sprite>(
        [texture](Sprite* sprite) { return sprite->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createAutoreleasedBy<Sprite>(
        [&](Sprite* sprite) { return sprite->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        return nullptr;
    }
    return createAutoreleasedBy<Sprite>(
        [frame](Sprite* sprite) { return sprite->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) {
        log("Sprite::createWithSpriteFrameName: no sprite frame named %s", printableName(name).c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

Sprite::Sprite()
    : _batchNode(nullptr),
      _texture(nullptr),
      _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED),
      _renderMode(RenderMode::QUAD),
      _dirty(false),
      _shouldBeHidden(false),
      _insideBounds(true),
      _quad(),
      _textureAtlas(nullptr),
      _atlasIndex(kIndexNotInitialized),
      _transformToBatch(Mat4::IDENTITY),
      _spriteFrame(nullptr),
      _rectRotated(false),
      _centerRectNormalized(0.0f, 0.0f, 1.0f, 1.0f),
      _stretchFactor(1.0f, 1.0f),
      _opacityModifyRGB(false),
      _flippedX(false),
      _flippedY(false),
      _fileType(0),
      _stretchEnabled(true) {}

// Gives back the references taken through assignRetained in setSpriteFrame and setTexture. The
// batch node and the atlas are not released here.
Sprite::~Sprite() {
    if (_spriteFrame != nullptr) {
        _spriteFrame->release();
    }
    if (_texture != nullptr) {
        _texture->release();
    }
}

// --- initialisers

bool Sprite::init() {
    // The null texture makes setTexture fall back to the white one, and the empty rect leaves the
    // sprite without a size until one is set.
    return initWithTexture(nullptr, Rect(), false);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    return initWithTexture(texture, wholeTexture(texture), false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = false;
    if (Node::init()) {
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        // Written directly, not through the setter, which would call updateColor before the quad
        // below has been reset.
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = false;
        _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;
        // The corners are made white by hand because setTexture recolours only when the
        // premultiply flag changes: with a premultiplied texture the flag is already true, and
        // updateColor is not called.
        _quad = V3F_C4B_T2F_Quad();
        _quad.bl.colors = Color4B::WHITE;
        _quad.br.colors = Color4B::WHITE;
        _quad.tl.colors = Color4B::WHITE;
        _quad.tr.colors = Color4B::WHITE;
        // The texture goes first, because the texture coordinates of a rect are worked out against
        // the texture being drawn.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
        result = true;
    }
    // Undoes the two clean marks set above: a new sprite starts dirty, so that its quad is
    // computed should it join a batch.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = textureOfResource(filename);
    return texture != nullptr && initWithTexture(texture, wholeTexture(texture));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = textureOfResource(filename);
    return texture != nullptr && initWithTexture(texture, rect);
}

Texture2D* Sprite::textureOfResource(const std::string& filename) {
    if (filename.empty()) {
        log("Sprite::initWithFile: the file name is empty");
        return nullptr;
    }
    // Noted before the load, so the resource name and type stay set even when the file cannot be
    // loaded.
    _fileName = filename;
    _fileType = 0;
    return directorTextureCache()->addImage(filename);
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    if (name.empty()) {
        log("Sprite::initWithSpriteFrameName: the frame name is empty");
        return false;
    }
    _fileName = name;
    _fileType = 1;
    // An unknown name needs no check here: the lookup result goes straight to initWithSpriteFrame,
    // which returns false for null.
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        return false;
    }
    // This pass takes the rect's own size as the untrimmed size; setSpriteFrame then puts in the
    // frame's original size and trim offset. A frame of 40 x 30 trimmed from 64 x 64 thus ends
    // with a content size of 64 x 64.
    const bool result = initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated());
    setSpriteFrame(frame);
    return result;
}

bool Sprite::initWithPolygon(const PolygonInfo& info) {
    Texture2D* texture =
        info.getFilename().empty() ? nullptr : directorTextureCache()->addImage(info.getFilename());
    if (texture == nullptr || !initWithTexture(texture)) {
        return false;
    }
    // Has to follow initWithTexture: the colours written into the mesh depend on the premultiply
    // flag, which is settled when the texture is set.
    takePolygon(info);
    // The polygon's rect is in pixels and the content size in points: 200 x 100 at a scale factor
    // of 2 gives 100 x 50.
    const float scale = _director->getContentScaleFactor();
    setContentSize(Size(info.getRect().size.width / scale, info.getRect().size.height / scale));
    return true;
}

void Sprite::setPolygonInfo(const PolygonInfo& info) {
    takePolygon(info);
}

void Sprite::takePolygon(const PolygonInfo& info) {
    if (_renderMode == RenderMode::BATCHED_QUAD) {
        // The batch draws one quad per sprite; a mesh cannot join it.
        log("Sprite: a batched sprite keeps drawing its quad; the polygon is not used");
        return;
    }
    // The new mesh is in place before the nine-slice quads are freed, as draw and updateColor
    // reach their vertices through _polyInfo.
    _polyInfo = info;
    _renderMode = RenderMode::POLYGON;
    setNineSliceStorage(false);
    // The copied mesh carries the colours it was made with.
    updateColor();
}

// --- texture

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = directorTextureCache()->addImage(filename);
    // After a failed load texture is null: the sprite then shows the white texture, and the rect
    // set below is empty.
    setTexture(texture);
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    setTextureRect(wholeTexture(texture));
}

void Sprite::setTexture(Texture2D* texture) {
    // Runs ahead of the early return below, so the program state is replaced even when the sprite
    // is batched or the texture stays the same.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture));
    if (texture == nullptr) {
        texture = whiteTexture();
    }
    // Nothing further changes in these cases: the blend function and the premultiply flag stay as
    // they were.
    if (_renderMode == RenderMode::BATCHED_QUAD || texture == _texture) {
        return;
    }
    // The member is replaced first because refreshBlendFunc reads _texture, not an argument.
    assignRetained(_texture, texture);
    refreshBlendFunc();
}

void Sprite::refreshBlendFunc() {
    // A blend function that does not follow the texture is kept across texture changes; the
    // premultiply flag below is updated either way.
    if (texture_blend::followsTexture(_blendFunc)) {
        _blendFunc = texture_blend::forTexture(_texture);
    }
    setOpacityModifyRGB(texture_blend::isPremultiplied(_texture));
}

Texture2D* Sprite::drawnTexture() const {
    // In a batch the atlas supplies the texture, whatever _texture holds; null if no atlas is set.
    if (_renderMode == RenderMode::BATCHED_QUAD) {
        return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
    }
    return _texture;
}

// --- sprite frames

void Sprite::setSpriteFrame(const std::string& name) {
    if (name.empty()) {
        log("%s", "spriteFrameName must not be empty");
        return;
    }
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) {
        log("Invalid spriteFrameName :%s", printableName(name).c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    assignRetained(_spriteFrame, frame);
    // Stored before setTextureRect runs, so that the geometry is built with this frame's trim
    // offset and not the previous one's.
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    // Frames of one sheet share a texture, so stepping through them skips setTexture and its
    // program state lookup.
    if (texture != _texture) {
        setTexture(texture);
    }
    if (_renderMode == RenderMode::POLYGON && !frame->hasPolygonInfo()) {
        // The mesh belonged to an earlier frame: this one is a rectangle.
        resumeOwnMode();
    }
    _rectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), _rectRotated, frame->getOriginalSize());
    // The mesh comes after the rect: setTextureRect gives the content size, then takePolygon
    // replaces the rectangle as what is drawn.
    if (frame->hasPolygonInfo()) {
        takePolygon(frame->getPolygonInfo());
    }
    // Anchor point and centre rect are optional in a frame. One that lacks them leaves the
    // sprite's present values alone, including those an earlier frame brought.
    if (frame->hasAnchorPoint()) {
        setAnchorPoint(frame->getAnchorPoint());
    }
    if (frame->hasCenterRect()) {
        setCenterRect(frame->getCenterRect());
    }
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (frame == nullptr) {
        return false;
    }
    const Texture2D* texture = frame->getTexture();
    // Compares by value, so a different frame object with the same rect, GL texture name and
    // offset counts as displayed. Rotation and original size are not compared.
    return frame->getRect().equals(_rect) && texture != nullptr && _texture != nullptr &&
           texture->getName() == _texture->getName() &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    if (_spriteFrame != nullptr) {
        return _spriteFrame;
    }
    // The sprite keeps points, while the frame is made from pixels: at a scale factor of 2, a rect
    // at (8, 4) of 32 x 16 becomes (16, 8) of 64 x 32.
    const float scale = _director->getContentScaleFactor();
    return SpriteFrame::createWithTexture(
        _texture, scaledRect(_rect, scale), _rectRotated, _unflippedOffsetPositionFromCenter * scale,
        Size(_originalContentSize.width * scale, _originalContentSize.height * scale));
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, int64_t frameIndex) {
    if (animationName.empty()) {
        return;
    }
    const SpriteFrameSources::AnimationFrame found =
        SpriteFrameSources::frameOfAnimation(animationName, frameIndex);
    if (!found.animationFound) {
        log("Sprite::setDisplayFrameWithAnimationName: no animation named %s",
            printableName(animationName).c_str());
        return;
    }
    // Valid indices run from 0 to frameCount - 1: with 3 frames, 2 is the last and 3 is refused. A
    // null frame inside the range is refused too.
    if (frameIndex < 0 || frameIndex >= found.frameCount || found.frame == nullptr) {
        log("Sprite::setDisplayFrameWithAnimationName: animation %s has no frame %lld (it has %lld)",
            printableName(animationName).c_str(), static_cast<long long>(frameIndex),
            static_cast<long long>(found.frameCount));
        return;
    }
    setSpriteFrame(found.frame);
}

// --- colour

void Sprite::setOpacityModifyRGB(bool modify) {
    // An unchanged flag costs no recolouring; initWithTexture relies on this when it whitens the
    // corners itself.
    if (_opacityModifyRGB == modify) {
        return;
    }
    _opacityModifyRGB = modify;
    updateColor();
}

void Sprite::updateColor() {
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB) {
        // Premultiplies for textures whose colours already carry their alpha. The cast drops the
        // fraction: red 200 at opacity 128 gives 200 * 128 / 255 = 100.39, stored as 100.
        const float alpha = static_cast<float>(_displayedOpacity) / 255.0f;
        color.r = static_cast<uint8_t>(static_cast<float>(color.r) * alpha);
        color.g = static_cast<uint8_t>(static_cast<float>(color.g) * alpha);
        color.b = static_cast<uint8_t>(static_cast<float>(color.b) * alpha);
    }
    // Both the mesh and the quad are coloured whatever the mode, so a sprite that changes mode
    // finds its vertices up to date. Without a mesh the count is zero and the loop does nothing.
    V3F_C4B_T2F* vertices = _polyInfo.triangles.verts;
    for (int32_t i = 0; i < _polyInfo.triangles.vertCount; ++i) {
        vertices[i].colors = color;
    }
    _quad.bl.colors = color;
    _quad.br.colors = color;
    _quad.tl.colors = color;
    _quad.tr.colors = color;
    if (_renderMode == RenderMode::BATCHED_QUAD) {
        // With a slot in the atlas the recoloured quad is copied there at once.
        if (_textureAtlas != nullptr && _atlasIndex != kIndexNotInitialized) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        } else {
            // No slot yet: the dirty mark leaves the quad to be written by a later
            // updateTransform.
            setDirty(true);
        }
    }
}

// --- drawing

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A batched sprite is drawn by its batch.
    if (_texture == nullptr || _renderMode == RenderMode::BATCHED_QUAD || getGLProgramState() == nullptr) {
        return;
    }
    // The result is kept in _insideBounds from one frame to the next, and a sprite outside the
    // bounds queues nothing.
    if (!draw_culling::updateInsideBounds(renderer, transform, _contentSize, flags, &_insideBounds)) {
        return;
    }
    // The command is a member because the renderer is handed its address and runs it after draw
    // has returned. It and the vertices it points to must stay alive until then, and a second draw
    // before that overwrites it.
    _trianglesCommand.init(_globalZOrder, _texture, getGLProgramState(), _blendFunc, _polyInfo.triangles,
                           transform, flags);
    renderer->addCommand(&_trianglesCommand);
}

std::string Sprite::getDescription() const {
    const Texture2D* texture = drawnTexture();
    // Large enough: with two numbers of 11 characters, sign included, the text takes 53 characters
    // and the terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %d>", _tag,
                  texture != nullptr ? static_cast<int>(texture->getName()) : 0);
    return text;
}

}  // namespace lark
