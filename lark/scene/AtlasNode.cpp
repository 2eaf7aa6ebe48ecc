/*
 * Initialisation builds an atlas for a texture, works out how many items fit in it and picks the
 * shader state; draw then queues one quad command over the first quads of that atlas. The colour
 * handed to Node is derived in setColor from _colorUnmodified, the displayed opacity and
 * _isOpacityModifyRGB, and a change of texture, or of opacity while that flag is set, runs it
 * again. Until the node has an atlas, setTexture and setAtlasCapacity only log and draw returns at
 * once.
 */
#include "lark/scene/AtlasNode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureBlendRule.h"
#include "lark/scene/TextureCache.h"

namespace lark {

namespace {

// Scales a channel by opacity / 255, rounding down: 200 at opacity 128 gives 25600 / 255 = 100,
// and opacity 255 leaves the channel unchanged. The product is computed as int, so even 255 * 255
// does not wrap before the division.
uint8_t premultiplied(uint8_t channel, uint8_t opacity) {
    return static_cast<uint8_t>(channel * opacity / 255);
}

}  // namespace

AtlasNode* AtlasNode::create(const std::string& tileFile, int32_t tileWidth, int32_t tileHeight,
                             int32_t itemsToRender) {
    return createAutoreleased<AtlasNode>(&AtlasNode::initWithTileFile, tileFile, tileWidth, tileHeight,
                                         itemsToRender);
}

AtlasNode::AtlasNode()
    : _itemsPerRow(0),
      _itemsPerColumn(0),
      _itemWidth(0),
      _itemHeight(0),
      _colorUnmodified(Color3B::WHITE),
      _textureAtlas(nullptr),
      _isOpacityModifyRGB(false),
      _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED),
      _quadsToDraw(0),
      _uniformColor(0),
      _ignoreContentScaleFactor(false) {}

AtlasNode::~AtlasNode() {
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
}

bool AtlasNode::initWithTileFile(const std::string& tileFile, int32_t tileWidth, int32_t tileHeight,
                                 int32_t itemsToRender) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(tileFile) : nullptr;
    if (texture == nullptr) {
        log("AtlasNode::initWithTileFile: no texture from '%s'", printableName(tileFile).c_str());
        return false;
    }
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int32_t tileWidth, int32_t tileHeight,
                                int32_t itemsToRender) {
    if (texture == nullptr) {
        log("AtlasNode::initWithTexture: the texture is null");
        return false;
    }
    // Items of no size would make every item count a division by zero.
    if (tileWidth <= 0 || tileHeight <= 0) {
        log("AtlasNode::initWithTexture: an item of %d x %d is refused", tileWidth, tileHeight);
        return false;
    }
    // These fields are overwritten before the atlas is built, so a failed call on a node already
    // initialised keeps its old atlas but not its old item size, colour or blend function.
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    // Set before applyTextureBlendRule so that getColor, called from there, returns the white just
    // stored rather than the colour Node holds.
    _isOpacityModifyRGB = true;
    // Starts from an alpha default so that the blend rule below may pick the function for this
    // texture; a function set by hand before initialisation is lost here.
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr || !atlas->initWithTexture(texture, itemsToRender)) {
        AllocationAllowance::logFailure("AtlasNode::initWithTexture: no texture atlas for %d items",
                                        itemsToRender);
        if (atlas != nullptr) {
            // Drops the reference that came with new; the field has not been touched yet.
            atlas->release();
        }
        return false;
    }
    // The old atlas goes only once its replacement is ready. The new one keeps its creation
    // reference, which the destructor gives back, so it is not retained again.
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;

    applyTextureBlendRule();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;

    // This comes last, so a failure here returns false with the new atlas already in place; the
    // destructor still releases it.
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture);
    if (state == nullptr) {
        log("AtlasNode::initWithTexture: no program to draw with");
        return false;
    }
    setGLProgramState(state);
    return true;
}

// Counts whole items only, as the casts drop the fraction: a texture 100 wide holds 3 items of
// width 32 and the last 4 units go unused. The divisions rely on initWithTexture having refused
// item sizes below 1.
void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (texture == nullptr) {
        _itemsPerRow = 0;
        _itemsPerColumn = 0;
        return;
    }
    const Size size =
        _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    _itemsPerRow = static_cast<int32_t>(size.width / static_cast<float>(_itemWidth));
    _itemsPerColumn = static_cast<int32_t>(size.height / static_cast<float>(_itemHeight));
}

Texture2D* AtlasNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) {
        log("AtlasNode::setTexture: the node has no atlas yet");
        return;
    }
    _textureAtlas->setTexture(texture);
    applyTextureBlendRule();
}

// Replaces the blend function only while it still follows the texture, but takes the premultiplied
// flag from the texture in either case. The flag is set through its setter so that the applied
// colour is worked out again.
void AtlasNode::applyTextureBlendRule() {
    Texture2D* texture = getTexture();
    if (texture_blend::followsTexture(_blendFunc)) {
        _blendFunc = texture_blend::forTexture(texture);
    }
    setOpacityModifyRGB(texture_blend::isPremultiplied(texture));
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    if (textureAtlas == nullptr) {
        log("AtlasNode::setTextureAtlas: a null atlas is refused");
        return;
    }
    // Only the atlas changes hands here: the blend function, the colour, the item counts and the
    // number of quads to draw stay as they were.
    assignRetained(_textureAtlas, textureAtlas);
}

bool AtlasNode::setAtlasCapacity(int64_t capacity) {
    if (_textureAtlas == nullptr) {
        log("AtlasNode::setAtlasCapacity: the node has no atlas yet");
        return false;
    }
    // An unchanged capacity counts as success without touching the quads.
    if (capacity == _textureAtlas->getCapacity()) {
        return true;
    }
    if (!_textureAtlas->resizeCapacity(capacity)) {
        log("AtlasNode::setAtlasCapacity: no room for %lld quads; the atlas keeps its %lld",
            static_cast<long long>(capacity), static_cast<long long>(_textureAtlas->getCapacity()));
        return false;
    }
    return true;
}

// While the flag is set, Node holds the premultiplied colour, so callers are given the one they
// set.
const Color3B& AtlasNode::getColor() const {
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

// Remembers the colour as given and passes Node the applied one. Each call starts from the
// unscaled colour, so repeated opacity changes do not darken it step by step.
void AtlasNode::setColor(const Color3B& color) {
    _colorUnmodified = color;
    Color3B applied = color;
    if (_isOpacityModifyRGB) {
        applied.r = premultiplied(color.r, _displayedOpacity);
        applied.g = premultiplied(color.g, _displayedOpacity);
        applied.b = premultiplied(color.b, _displayedOpacity);
    }
    Node::setColor(applied);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    // Node takes the opacity first because setColor reads _displayedOpacity.
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB) {
        setColor(_colorUnmodified);
    }
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // A copy: getColor may return the field that setColor rewrites.
    const Color3B color = getColor();
    _isOpacityModifyRGB = value;
    setColor(color);
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr || _textureAtlas == nullptr || _glProgramState == nullptr) {
        return;
    }
    // The quad array holds the capacity; a larger count would read past it.
    const int64_t count = std::clamp<int64_t>(_quadsToDraw, 0, _textureAtlas->getCapacity());
    // The command is a member because the renderer is given its address; each draw fills the same
    // one again.
    _quadCommand.init(_globalZOrder, _textureAtlas->getTexture(), _glProgramState, _blendFunc,
                      _textureAtlas->getQuads(), count, transform, flags);
    renderer->addCommand(&_quadCommand);
}

}  // namespace lark
