// Draws every sprite below it, all on one texture, with one draw command.
//
// The batch node owns a texture atlas holding one quad per descendant
// sprite in drawing order (depth-first, negative local Z before the parent)
// and a descendants array that stays in step with it: the sprite at
// position i has atlas index i. Sprites that join switch to their batched
// mode and rewrite their quad only when dirty; the batch renumbers its
// quads only after a child was added or reordered. Only sprites are taken
// as children (their quads are what it draws). The atlas grows by a third
// when full; when it cannot grow the old atlas stays as it was and the
// sprite that needed the room is refused with a log line. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/math/BlendFunc.h"
#include "lark/renderer/BatchCommand.h"
#include "lark/scene/Node.h"
#include "lark/scene/TextureProtocol.h"

namespace lark {

class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol {
public:
    // The capacity asked for with 0 or less, and by init().
    static constexpr int64_t kDefaultCapacity = 29;

    // Capacity x 4/3 + 4/3, in integers: 29, 40, 54, ...
    static int64_t grownCapacity(int64_t capacity);
    // Whether the node and everything below it are sprites.
    static bool holdsOnlySprites(const Node* node);

    // Autoreleased, or null when the texture or file cannot be had.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, int64_t capacity = kDefaultCapacity);
    static SpriteBatchNode* create(const std::string& fileImage, int64_t capacity = kDefaultCapacity);

    SpriteBatchNode();
    ~SpriteBatchNode() override;

    // --- the batch node's own operations, in their fixed order
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // --- node operations
    std::string getDescription() const override;
    // Sprites only; anything else is refused with a log line.
    void addChild(Node* child) override;
    void addChild(Node* child, int32_t localZOrder) override;
    void addChild(Node* child, int32_t localZOrder, int32_t tag) override;
    void addChild(Node* child, int32_t localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // The child's current order (as Node::setLocalZOrder passes it) only
    // asks for the renumbering at the next visit.
    void reorderChild(Node* child, int32_t localZOrder) override;
    // Sorts the children, then renumbers every quad in drawing order.
    void sortAllChildren() override;
    // Brings the batched quads up to date and queues the one command.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Draws itself; the children are drawn only through the atlas.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // An empty texture with the default capacity.
    bool init() override;

    // --- without a virtual slot

    // A null texture is refused (false).
    bool initWithTexture(Texture2D* texture, int64_t capacity = kDefaultCapacity);
    bool initWithFile(const std::string& fileImage, int64_t capacity = kDefaultCapacity);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retained; the sprites of the batch are pointed at it.
    void setTextureAtlas(TextureAtlas* atlas);
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // Appends the quads of the sprite and of its children (in child order)
    // at the end. False, with nothing appended, when the atlas cannot grow
    // to hold them.
    bool appendChild(Sprite* sprite);
    // Adds a sprite whose quad the caller manages: its atlas index is the
    // z given and it is listed before the first descendant at or above it.
    // The children stay unsorted (the caller inserts in order).
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* sprite, int32_t z, int32_t tag);
    // Inserts the sprite's quad at the index (0 to the quad count), growing
    // the atlas as needed. Refused with a log line when it cannot.
    void insertQuadFromSprite(Sprite* sprite, int64_t index);
    // Removes the quads of the sprite and its subtree; later descendants
    // move down.
    void removeSpriteFromAtlas(Sprite* sprite);
    void removeChildAtIndex(int64_t index, bool cleanup);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }
    // Grows the atlas by the growth rule; false (atlas unchanged) when it
    // cannot.
    bool increaseAtlasCapacity();
    // Grows the atlas to exactly `newCapacity` when it holds fewer.
    bool reserveCapacity(int64_t newCapacity);

    // Numbers the parent's subtree from `index` in drawing order; returns
    // the next free index.
    int64_t rebuildIndexInOrder(Node* parent, int64_t index);
    int64_t highestAtlasIndexInChild(Sprite* sprite);
    int64_t lowestAtlasIndexInChild(Sprite* sprite);
    // The index a sprite of this z gets among its siblings.
    int64_t atlasIndexForChild(Sprite* sprite, int32_t z);

private:
    // Whether a child may join; logs the reason when not.
    bool acceptsChild(Node* child, const char* operation) const;
    // appendChild for a sprite that Node::addChild took in, when it is still
    // a child that is not in the atlas yet once its hooks have run.
    void appendAddedChild(Sprite* sprite);
    // Grows the atlas (by the growth rule, as often as needed) until
    // `quads` more fit. False, atlas unchanged, when it cannot.
    bool makeRoomFor(int64_t quads);
    // Resizes the atlas, keeping its quads; on failure (with a log line) it
    // stays untouched.
    bool resizeAtlas(int64_t newCapacity);
    void appendSubtree(Sprite* sprite);
    // Gives the sprite the next index of the counter, swapping quads and
    // descendants with whoever held it.
    void takeNextIndex(Sprite* sprite, int64_t* nextIndex);
    void renumberInDrawingOrder(Sprite* sprite, int64_t* nextIndex);
    void swapIndices(int64_t oldIndex, int64_t newIndex);

    TextureAtlas* _textureAtlas;
    BlendFunc _blendFunc;
    BatchCommand _batchCommand;
    // Not retained: the sprites belong to the node tree.
    std::vector<Sprite*> _descendants;
};

}  // namespace lark
