// The node that shows a rectangle of a texture.
//
// A sprite draws in one of four modes: one textured quad of its own, a
// triangle mesh (a polygon info), a nine-slice grid of nine quads that
// stretches with the content size, or one quad inside the texture atlas of
// a SpriteBatchNode, which then draws all its sprites with one call. In its
// own modes it queues one triangles command per frame that points straight
// at its stored vertices: nothing is recomputed or copied per frame unless
// an input changed. A batched sprite recomputes its quad in batch space
// only when a transform setter marked it dirty.
//
// The order of the virtual operations below is fixed: derived classes and
// the generated script bindings rely on it. Implementation: Sprite.cpp
// (creation, texture, frames, colour, drawing), SpriteShape.cpp (rect,
// stretch, nine-slice, flips), SpriteBatched.cpp (batch membership and the
// batched transform, children and dirty marks). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Rect.h"
#include "lark/renderer/TrianglesCommand.h"
#include "lark/renderer/VertexFormats.h"
#include "lark/scene/Node.h"
#include "lark/scene/PolygonInfo.h"
#include "lark/scene/TextureProtocol.h"

namespace lark {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
public:
    enum class RenderMode : int32_t {
        // A quad of its own.
        QUAD = 0,
        // A triangle mesh of its own.
        POLYGON = 1,
        // Nine quads of its own.
        SLICE9 = 2,
        // A quad in a batch node's atlas.
        BATCHED_QUAD = 3,
    };

    // The atlas index of a sprite outside any batch.
    static constexpr int64_t kIndexNotInitialized = -1;
    // The texture-cache key of the white texture that stands in for none.
    static const char* const kWhiteTextureKey;

    // Each returns an autoreleased sprite, or null when its initialiser
    // fails.
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Through the sprite-frame lookup (see SpriteFrameSources).
    static Sprite* createWithSpriteFrameName(const std::string& name);

    Sprite();
    ~Sprite() override;

    // --- the sprite's own operations, in their fixed order

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    // Null leaves the batch: the sprite renders itself again.
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    // The cached texture of the file, shown whole; the trim offset resets.
    virtual void setTexture(const std::string& filename);
    // Null shows the shared white 2 x 2 texture. Ignored while batched (the
    // batch's texture is drawn).
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    virtual void setTextureRect(const Rect& rect);
    // The region in points (for a rotated region its unrotated size) and
    // the untrimmed size, which becomes the content size.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    // Stores the rect only.
    virtual void setVertexRect(const Rect& rect);
    // The nine-slice centre as fractions of the texture rect, origin at the
    // top-left; (0, 0, 1, 1) turns nine-slice off. Only quad and nine-slice
    // sprites take one.
    virtual void setCenterRectNormalized(const Rect& rect);
    virtual Rect getCenterRectNormalized() const;
    // The same in points of the texture rect; refused for an empty rect.
    virtual void setCenterRect(const Rect& rect);
    virtual Rect getCenterRect() const;
    // The frame of that name; an empty or unknown name is logged and
    // changes nothing.
    virtual void setSpriteFrame(const std::string& name);
    // Null changes nothing.
    virtual void setSpriteFrame(SpriteFrame* frame);
    virtual void setDisplayFrame(SpriteFrame* frame) { setSpriteFrame(frame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame last set; without one a new autoreleased frame of what the
    // sprite shows (not kept).
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* currentDisplayFrame() const { return getSpriteFrame(); }
    // The frame `index` of a cached animation. An unknown animation or an
    // index outside its frames is logged and changes nothing.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, int64_t frameIndex);
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual bool initWithTexture(Texture2D* texture);
    // The polygon's image through the texture cache, drawn as that mesh.
    virtual bool initWithPolygon(const PolygonInfo& info);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    // The designated initialiser: every other one ends here.
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    virtual void setQuadTexCoords(const Rect& rect) { setQuadTexCoords(rect, &_quad); }
    // Texture coordinates of a region in points on the drawn texture.
    virtual void setQuadTexCoords(const Rect& rect, V3F_C4B_T2F_Quad* quad);
    // The offset position and, unless batched, the quad's corners.
    virtual void setQuadVertices(const Rect& rect, V3F_C4B_T2F_Quad* quad);
    // The blend rule of textured nodes for the current texture.
    virtual void refreshBlendFunc();
    // Marks this sprite and its sprite ancestors below the batch node as
    // having children to sort.
    virtual void markReorderDirtyUpward();
    virtual void markDirtyRecursively(bool value);

    // --- node operations

    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    // Node's point setter forwards to the two-number one, which marks the
    // sprite's quad; overriding both would mark it twice per move.
    using Node::setPosition;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& contentSize) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setIgnoreAnchorPointForPosition(bool ignore) override;
    // While batched only sprites are taken (the batch needs their quads);
    // anything else is refused with a log line.
    void addChild(Node* child) override;
    void addChild(Node* child, int32_t localZOrder) override;
    void addChild(Node* child, int32_t localZOrder, int32_t tag) override;
    void addChild(Node* child, int32_t localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int32_t localZOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Batched: the quad in batch space when dirty, then the children.
    void updateTransform() override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    bool init() override;
    void updateColor() override;

    // --- without a virtual slot

    // With stretching off the texture rect keeps its size, centred in the
    // content box, and nine-slice is turned off.
    void setStrechEnabled(bool enabled);
    bool isStrechEnabled() const { return _stretchEnabled; }
    void setFlippedX(bool flippedX);
    void setFlippedY(bool flippedY);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }
    // Draws a copy of the mesh.
    void setPolygonInfo(const PolygonInfo& info);
    const PolygonInfo& getPolygonInfo() const { return _polyInfo; }

    int64_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int64_t atlasIndex) { _atlasIndex = atlasIndex; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas) { _textureAtlas = atlas; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    // The size of the whole image before trimming, and where the trimmed
    // texture rect's centre sits from its centre (y up, before flipping).
    const Size& getUntrimmedSize() const { return _originalContentSize; }
    const Vec2& getUnflippedOffsetFromCenter() const { return _unflippedOffsetPositionFromCenter; }
    const std::string& getResourceName() const { return _fileName; }
    // 0 after initWithFile, 1 after initWithSpriteFrameName.
    int32_t getResourceType() const { return _fileType; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Rect& getTextureRect() const { return _rect; }
    RenderMode getRenderMode() const { return _renderMode; }
    const Vec2& getStretchFactor() const { return _stretchFactor; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

protected:
    // After any change of texture rect, content size, centre rect or
    // stretch switch: the stretch factor, then the vertices.
    void computeStretchFactor();
    void rebuildGeometry();

private:
    // Counts what a let-go sprite holds (the texture, its own frame).
    friend class FrameEndOwners;

    // The common end of the transform setters: a batched sprite's subtree
    // must recompute its quads.
    void markTransformChanged();
    // The quad's corners and texture coordinates in batch space.
    void updateBatchedQuad();
    // Whether a child may join this sprite; logs the reason when not.
    bool acceptsChild(Node* child, const char* operation);
    // Appends a child's quads to the batch ahead of the node's own adding.
    bool joinChildToBatch(Node* child);
    // Quad or nine-slice, as the centre rect says: the mode of a sprite
    // that stops being batched or stops showing a mesh.
    void resumeOwnMode();
    // Allocates the nine quads (white) or frees them.
    void setNineSliceStorage(bool enabled);
    void takePolygon(const PolygonInfo& info);
    // After a flag of setFlippedX (alongX) or setFlippedY changed.
    void applyFlip(bool alongX);
    void mirrorPolygon(bool alongX);
    // The cached texture of a file named to an initialiser, noted as the
    // sprite's resource; null (logged) for an empty name.
    Texture2D* textureOfResource(const std::string& filename);
    Texture2D* drawnTexture() const;

    // What every draw and every transform setter reads first, together,
    // then the mesh and the command a draw fills.
    SpriteBatchNode* _batchNode;
    Texture2D* _texture;
    BlendFunc _blendFunc;
    RenderMode _renderMode;
    bool _dirty;
    bool _shouldBeHidden;
    bool _insideBounds;
    PolygonInfo _polyInfo;
    TrianglesCommand _trianglesCommand;
    V3F_C4B_T2F_Quad _quad;

    TextureAtlas* _textureAtlas;
    int64_t _atlasIndex;
    Mat4 _transformToBatch;
    SpriteFrame* _spriteFrame;
    Rect _rect;
    bool _rectRotated;
    Rect _centerRectNormalized;
    Vec2 _stretchFactor;
    Size _originalContentSize;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    // Nine quads, only in nine-slice mode.
    std::unique_ptr<V3F_C4B_T2F_Quad[]> _sliceQuads;
    bool _opacityModifyRGB;
    bool _flippedX;
    bool _flippedY;
    std::string _fileName;
    int32_t _fileType;
    bool _stretchEnabled;
};

}  // namespace lark
