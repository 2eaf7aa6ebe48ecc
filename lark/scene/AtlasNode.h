// The base of nodes that draw a grid of equally sized items cut from one
// texture (atlas labels, TGA tile maps).
//
// The node owns a texture atlas whose quads its subclasses fill (through
// updateAtlasValues) and draws the first "quads to draw" of them with one
// quad command. It keeps the colour last set apart from the colour it
// applies, so that the applied colour can be premultiplied by opacity when
// the texture has premultiplied alpha. The blend function follows the
// texture while it is one of the two alpha defaults; a blend function set
// by hand stays. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/QuadCommand.h"
#include "lark/scene/Node.h"
#include "lark/scene/TextureProtocol.h"

namespace lark {

class Renderer;
class Texture2D;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol {
public:
    // Null when the texture cannot be loaded or the sizes are refused.
    static AtlasNode* create(const std::string& tileFile, int32_t tileWidth, int32_t tileHeight,
                             int32_t itemsToRender);

    AtlasNode();
    ~AtlasNode() override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    // The operations added to Node's, in this order. Subclasses fill the
    // atlas's quads in updateAtlasValues; this class never calls it.
    virtual void updateAtlasValues() {}
    Texture2D* getTexture() const override;
    // Null is taken (nothing is drawn until a texture comes).
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // The texture is the texture cache's image of the file.
    bool initWithTileFile(const std::string& tileFile, int32_t tileWidth, int32_t tileHeight,
                          int32_t itemsToRender);
    // False, with a log line, for a null texture, an item width or height
    // below 1, or an atlas that cannot hold itemsToRender quads.
    bool initWithTexture(Texture2D* texture, int32_t tileWidth, int32_t tileHeight, int32_t itemsToRender);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Null is refused with a log line: the node always has an atlas once
    // initialised.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    // Draws at most the atlas's capacity, whatever is set here.
    int64_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(int64_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    // Item counts are then taken from the texture size in pixels; it takes
    // effect at the next initialisation.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }

    AtlasNode(const AtlasNode&) = delete;
    AtlasNode& operator=(const AtlasNode&) = delete;

protected:
    // Gives the atlas room for exactly `capacity` quads, keeping the quads
    // that fit; when it cannot be had the atlas stays as it was (false and a
    // log line).
    bool setAtlasCapacity(int64_t capacity);

    int32_t _itemsPerRow;
    int32_t _itemsPerColumn;
    int32_t _itemWidth;
    int32_t _itemHeight;
    Color3B _colorUnmodified;
    TextureAtlas* _textureAtlas;
    bool _isOpacityModifyRGB;
    BlendFunc _blendFunc;
    int64_t _quadsToDraw;
    // A uniform location subclasses may keep; unused here.
    int32_t _uniformColor;
    bool _ignoreContentScaleFactor;
    QuadCommand _quadCommand;

private:
    // The blend rule of textured nodes, for the atlas's current texture.
    void applyTextureBlendRule();
    void calculateMaxItems();
};

}  // namespace lark
