/*
 * Keeps a list of sprites and the quads of one texture atlas in step, so that a whole tree of
 * sprites is drawn with one command. Adding a child checks its subtree, makes room in the atlas,
 * and appends one quad and one list entry per sprite; removal takes them out again and moves later
 * indices down. Both may leave the drawing order to a shared dirty flag. The next visit then sorts
 * the children and renumbers the quads by swapping, before drawing updates the sprites and queues
 * the command. That order matters, because a sprite finds its quad through its atlas index.
 */
#include "lark/scene/SpriteBatchNode.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Log.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/TextureBlendRule.h"
#include "lark/scene/TextureCache.h"

namespace lark {

namespace {

// The node itself counts too, so this is the number of quads appendSubtree will insert. A sprite
// with two children, one of which has a child of its own, gives 4.
int64_t countSubtree(const Node* node) {
    int64_t count = 1;
    for (const Node* child : node->getChildren()) {
        count += countSubtree(child);
    }
    return count;
}

}  // namespace

// --- creation

int64_t SpriteBatchNode::grownCapacity(int64_t capacity) {
    // The added 4 makes the result larger than the input even for tiny atlases: 0 gives 4 / 3 = 1,
    // 1 gives 8 / 3 = 2, 2 gives 4. The loop in makeRoomFor depends on this to end.
    return (capacity * 4 + 4) / 3;
}

// A null node gives false, since dynamic_cast of null is null. One other node at any depth rejects
// the whole subtree; the static_casts to Sprite in appendSubtree and renumberInDrawingOrder rely
// on that.
bool SpriteBatchNode::holdsOnlySprites(const Node* node) {
    if (dynamic_cast<const Sprite*>(node) == nullptr) {
        return false;
    }
    for (const Node* child : node->getChildren()) {
        if (!holdsOnlySprites(child)) {
            return false;
        }
    }
    return true;
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, int64_t capacity) {
    return createAutoreleased<SpriteBatchNode>(&SpriteBatchNode::initWithTexture, texture, capacity);
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, int64_t capacity) {
    return createAutoreleased<SpriteBatchNode>(&SpriteBatchNode::initWithFile, fileImage, capacity);
}

// A node no initialiser ran on (a script subclass overriding `init`) still
// has an atlas: empty, growing as sprites come; `init` replaces it.
SpriteBatchNode::SpriteBatchNode()
    : _textureAtlas(new (std::nothrow) TextureAtlas()), _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED) {
    // The nothrow new yields null when memory runs out, hence this test.
    if (_textureAtlas != nullptr) {
        _textureAtlas->initWithTexture(nullptr, 0);
    }
}

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites that outlive the batch (held elsewhere) must not keep
    // pointing at it or at its atlas.
    for (Sprite* sprite : _descendants) {
        // This body runs before the destructor of Node, so _children is still intact while the
        // unretained pointers in _descendants are used.
        sprite->setBatchNode(nullptr);
    }
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
}

bool SpriteBatchNode::init() {
    auto* texture = new Texture2D();
    const bool result = initWithTexture(texture, kDefaultCapacity);
    // The result is kept in a local so that the creating reference is given up on success and
    // failure alike.
    texture->release();
    return result;
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, int64_t capacity) {
    if (texture == nullptr) {
        log("SpriteBatchNode::initWithTexture: the texture is null");
        return false;
    }
    if (capacity <= 0) {
        capacity = kDefaultCapacity;
    }
    auto* atlas = new TextureAtlas();
    // The new atlas is prepared on the side. If that fails, it alone is released, and the batch
    // keeps its current atlas, blend function and children.
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        AllocationAllowance::logFailure("SpriteBatchNode::initWithTexture: no atlas of %lld quads",
                                        static_cast<long long>(capacity));
        return false;
    }
    _blendFunc = texture_blend::forTexture(texture);
    setTextureAtlas(atlas);
    // setTextureAtlas has taken its own reference by now, so the one from new is dropped.
    // Releasing earlier would destroy the atlas before the batch held it.
    atlas->release();
    _children.reserve(static_cast<std::size_t>(capacity));
    _descendants.reserve(static_cast<std::size_t>(capacity));
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, texture));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, int64_t capacity) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(fileImage);
    return texture != nullptr && initWithTexture(texture, capacity);
}

std::string SpriteBatchNode::getDescription() const {
    char text[48];
    // The fixed text has 26 characters and a 32-bit tag takes at most 11, so with the terminator
    // 38 of the 48 bytes are enough.
    std::snprintf(text, sizeof(text), "<SpriteBatchNode | tag = %d>", _tag);
    return text;
}

// --- texture and atlas

Texture2D* SpriteBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) {
        return;
    }
    _textureAtlas->setTexture(texture);
    // Only a blend function that followsTexture accepts is chosen anew; another one set through
    // setBlendFunc survives the change of texture.
    if (texture_blend::followsTexture(_blendFunc)) {
        _blendFunc = texture_blend::forTexture(texture);
    }
}

void SpriteBatchNode::setTextureAtlas(TextureAtlas* atlas) {
    // Every quad of the batch lives in its atlas: it never goes without one.
    if (atlas == nullptr && _textureAtlas != nullptr) {
        log("SpriteBatchNode::setTextureAtlas: the atlas is null; keeping the current one");
        return;
    }
    // Also covers null given while there is no atlas, so past this point the new atlas is not
    // null.
    if (atlas == _textureAtlas) {
        return;
    }
    assignRetained(_textureAtlas, atlas);
    for (Sprite* sprite : _descendants) {
        sprite->setTextureAtlas(atlas);
    }
}

bool SpriteBatchNode::increaseAtlasCapacity() {
    return resizeAtlas(grownCapacity(_textureAtlas->getCapacity()));
}

bool SpriteBatchNode::reserveCapacity(int64_t newCapacity) {
    // A capacity that is already large enough counts as success, so a smaller request never
    // shrinks the atlas here.
    return _textureAtlas->getCapacity() >= newCapacity || resizeAtlas(newCapacity);
}

bool SpriteBatchNode::makeRoomFor(int64_t quads) {
    const int64_t needed = _textureAtlas->getTotalQuads() + quads;
    int64_t capacity = _textureAtlas->getCapacity();
    if (needed <= capacity) {
        return true;
    }
    // The final size is worked out first and the atlas resized once. With 29 of 29 quads used and
    // 30 more wanted, 59 are needed, and the capacity steps 29, 40, 54, 73.
    while (capacity < needed) {
        capacity = grownCapacity(capacity);
    }
    return resizeAtlas(capacity);
}

bool SpriteBatchNode::resizeAtlas(int64_t newCapacity) {
    if (!_textureAtlas->resizeCapacity(newCapacity)) {
        log("SpriteBatchNode: the atlas cannot grow to %lld quads; it keeps its %lld",
            static_cast<long long>(newCapacity), static_cast<long long>(_textureAtlas->getCapacity()));
        return false;
    }
    return true;
}

// --- adding

bool SpriteBatchNode::acceptsChild(Node* child, const char* operation) const {
    if (!canAdopt(child, operation)) {
        return false;
    }
    if (!holdsOnlySprites(child)) {
        log("%s: a batch node takes only sprites (and sprites below them) as children", operation);
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child) {
    // The null tests let a null child travel on to acceptsChild instead of being dereferenced for
    // its defaults.
    addChild(child, child != nullptr ? child->getLocalZOrder() : 0, child != nullptr ? child->getName() : "");
}

void SpriteBatchNode::addChild(Node* child, int32_t localZOrder) {
    addChild(child, localZOrder, child != nullptr ? child->getName() : "");
}

void SpriteBatchNode::addChild(Node* child, int32_t localZOrder, int32_t tag) {
    // Both checks come before Node::addChild, so a refused child never enters the node tree. Room
    // is made for the whole subtree, as each sprite below the child gets a quad too.
    if (acceptsChild(child, "SpriteBatchNode::addChild") && makeRoomFor(countSubtree(child))) {
        Node::addChild(child, localZOrder, tag);
        appendAddedChild(static_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::addChild(Node* child, int32_t localZOrder, const std::string& name) {
    if (acceptsChild(child, "SpriteBatchNode::addChild") && makeRoomFor(countSubtree(child))) {
        Node::addChild(child, localZOrder, name);
        appendAddedChild(static_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::appendAddedChild(Sprite* sprite) {
    // Its hooks may have taken it out again, or out and back in (appended
    // by that addChild).
    if (sprite->getParent() == this && sprite->getBatchNode() != this) {
        appendChild(sprite);
    }
}

bool SpriteBatchNode::appendChild(Sprite* sprite) {
    if (sprite == nullptr || !holdsOnlySprites(sprite)) {
        log("SpriteBatchNode::appendChild: only a sprite with only sprites below it can join");
        return false;
    }
    // Counted again even after addChild has made room, because the subtree may have changed in
    // between and direct callers have made no room at all.
    if (!makeRoomFor(countSubtree(sprite))) {
        return false;
    }
    appendSubtree(sprite);
    return true;
}

// Appends a sprite before its children, whatever their Z, and leaves the drawing order to
// sortAllChildren through the dirty flag. The caller must have checked that the subtree holds only
// sprites and that all of it fits.
void SpriteBatchNode::appendSubtree(Sprite* sprite) {
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    // Marks the quad for rewriting, since the one copied in below dates from before the sprite
    // joined this batch.
    sprite->setDirty(true);
    // The list size serves as the index for both the list and the atlas, which keeps position i
    // and atlas index i together. This needs as many quads as listed sprites on entry.
    const auto index = static_cast<int64_t>(_descendants.size());
    _descendants.push_back(sprite);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    for (Node* child : sprite->getChildren()) {
        appendSubtree(static_cast<Sprite*>(child));
    }
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* sprite, int32_t z, int32_t tag) {
    if (!canAdopt(sprite, "SpriteBatchNode::addSpriteWithoutQuad")) {
        return this;
    }
    sprite->setAtlasIndex(z);
    // Finds the first listed sprite with an index of z or more. With indices 0, 2, 5 and z = 3,
    // the new sprite goes in front of the 5.
    const auto position = std::find_if(_descendants.begin(), _descendants.end(),
                                       [z](const Sprite* listed) { return listed->getAtlasIndex() >= z; });
    _descendants.insert(position, sprite);
    Node::addChild(sprite, z, tag);
    // Cleared after Node::addChild, so that a mark set while adding does not make the next visit
    // sort and renumber these sprites.
    reorderBatch(false);
    return this;
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, int64_t index) {
    if (sprite == nullptr) {
        log("SpriteBatchNode::insertQuadFromSprite: the sprite is null");
        return;
    }
    // An index equal to the quad count is allowed and appends at the end.
    if (index < 0 || index > _textureAtlas->getTotalQuads()) {
        log("SpriteBatchNode::insertQuadFromSprite: index %lld is outside 0..%lld",
            static_cast<long long>(index), static_cast<long long>(_textureAtlas->getTotalQuads()));
        return;
    }
    if (!makeRoomFor(1)) {
        return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    // The sprite has to be dirty before updateTransform, which otherwise has nothing to rewrite.
    // The index and batch node are set earlier so that it writes to the right quad. The
    // descendants list is left alone here.
    sprite->setDirty(true);
    sprite->updateTransform();
}

// --- removing

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (child == nullptr) {
        return;
    }
    // The quads go first, while the child is surely still alive; Node::removeChild may drop its
    // last reference. A node that is not a removable child here keeps its quads and is left to
    // Node::removeChild.
    if (isRemovableChild(_children, child)) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(int64_t index, bool cleanup) {
    if (index < 0 || index >= static_cast<int64_t>(_children.size())) {
        log("SpriteBatchNode::removeChildAtIndex: no child at %lld", static_cast<long long>(index));
        return;
    }
    removeChild(_children.at(static_cast<std::size_t>(index)), cleanup);
}

// Works one sprite at a time, parent first, closing the gap before it goes on to the children.
// With A0 B1 C2 D3 and C below B, removing B takes out quad 1 and leaves C1 D2; the call for C
// then takes out quad 1 again and leaves D1.
void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (sprite == nullptr) {
        return;
    }
    // Only a sprite of this batch has a quad here to give back.
    if (sprite->getBatchNode() == this && sprite->getAtlasIndex() >= 0) {
        _textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    }
    // Must follow the test above, which needs the old batch node to tell whether the quad is here.
    sprite->setBatchNode(nullptr);
    const auto found = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (found != _descendants.end()) {
        for (auto later = found + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(found);
    }
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            removeSpriteFromAtlas(childSprite);
        }
    }
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Done before the children are removed, because _descendants does not retain its sprites and
    // they may be gone afterwards.
    for (Sprite* sprite : _descendants) {
        sprite->setBatchNode(nullptr);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    _textureAtlas->removeAllQuads();
}

// --- order

void SpriteBatchNode::reorderChild(Node* child, int32_t localZOrder) {
    if (child != nullptr && localZOrder == child->getLocalZOrder()) {
        // Node::setLocalZOrder stores the new order before it asks the
        // parent to reorder: the quads must still be renumbered.
        _reorderChildDirty = true;
        return;
    }
    Node::reorderChild(child, localZOrder);
}

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    sortByLocalZOrderAndArrival(_children);
    // Each child's own list has to be sorted before the renumbering, which walks those lists and
    // expects negative Z first.
    for (Node* child : _children) {
        child->sortAllChildren();
    }
    int64_t nextIndex = 0;
    for (Node* child : _children) {
        renumberInDrawingOrder(static_cast<Sprite*>(child), &nextIndex);
    }
    _reorderChildDirty = false;
}

// The children must already be sorted by Z. With the counter at 5 and leaf children of Z -1, 0 and
// 2, the first child gets 5, the parent 6, and the others 7 and 8.
void SpriteBatchNode::renumberInDrawingOrder(Sprite* sprite, int64_t* nextIndex) {
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        takeNextIndex(sprite, nextIndex);
        return;
    }
    // Negative-Z children come before their parent, the rest after it.
    bool needsIndex = true;
    for (Node* child : children) {
        if (needsIndex && child->getLocalZOrder() >= 0) {
            takeNextIndex(sprite, nextIndex);
            needsIndex = false;
        }
        renumberInDrawingOrder(static_cast<Sprite*>(child), nextIndex);
    }
    // Reached when all children have negative Z: the parent is drawn last.
    if (needsIndex) {
        takeNextIndex(sprite, nextIndex);
    }
}

// Indices below the counter are final, so each swap settles one more place. From A0 B1 C2 to the
// order C, A, B: C swaps with A, giving C0 B1 A2; A then swaps with B, giving C0 A1 B2; B is
// already in place.
void SpriteBatchNode::takeNextIndex(Sprite* sprite, int64_t* nextIndex) {
    const int64_t oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*nextIndex);
    if (oldIndex != *nextIndex) {
        swapIndices(oldIndex, *nextIndex);
    }
    ++*nextIndex;
}

void SpriteBatchNode::swapIndices(int64_t oldIndex, int64_t newIndex) {
    const auto listed = static_cast<int64_t>(_descendants.size());
    // The smaller of the two sizes is the bound, since both arrays are indexed below and may
    // differ in length.
    const int64_t total = std::min(listed, _textureAtlas->getTotalQuads());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= total || newIndex >= total) {
        log("SpriteBatchNode: cannot swap quads %lld and %lld of %lld", static_cast<long long>(oldIndex),
            static_cast<long long>(newIndex), static_cast<long long>(total));
        return;
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // Must precede the swap of the list entries: until then newIndex still names the sprite being
    // displaced. The other sprite got its index in takeNextIndex.
    _descendants[static_cast<std::size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<std::size_t>(oldIndex)],
              _descendants[static_cast<std::size_t>(newIndex)]);
}

// --- index queries

// A batch's sprites have only sprites below them, but a script may ask
// about any sprite: the walk stops at the last sprite it finds.
int64_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite) {
    // Follows the last child of each level downwards. The sprite passed in must not be null.
    while (!sprite->getChildren().empty()) {
        auto* child = dynamic_cast<Sprite*>(sprite->getChildren().back());
        if (child == nullptr) {
            break;
        }
        sprite = child;
    }
    return sprite->getAtlasIndex();
}

int64_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite) {
    while (!sprite->getChildren().empty()) {
        auto* child = dynamic_cast<Sprite*>(sprite->getChildren().front());
        if (child == nullptr) {
            break;
        }
        sprite = child;
    }
    return sprite->getAtlasIndex();
}

int64_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int32_t z) {
    Node* parent = sprite != nullptr ? sprite->getParent() : nullptr;
    // A missing parent and a sprite not found among its siblings both end as -1, so one test
    // handles the two.
    const std::ptrdiff_t position = parent != nullptr ? parent->getChildren().getIndex(sprite) : -1;
    if (position < 0) {
        log("SpriteBatchNode::atlasIndexForChild: the sprite is not a child");
        return 0;
    }
    auto* previous =
        position > 0 ? dynamic_cast<Sprite*>(parent->getChildren().at(static_cast<std::size_t>(position - 1)))
                     : nullptr;
    if (parent == this) {
        // Directly under the batch there is no parent quad to consider: the first child gets 0,
        // and a later one the place after the previous sibling's subtree.
        return previous == nullptr ? 0 : highestAtlasIndexInChild(previous) + 1;
    }
    const auto* parentSprite = dynamic_cast<const Sprite*>(parent);
    if (parentSprite == nullptr) {
        log("SpriteBatchNode::atlasIndexForChild: the sprite is not below this batch node");
        return 0;
    }
    const int64_t parentIndex = parentSprite->getAtlasIndex();
    if (previous == nullptr) {
        // A first child with negative Z takes the parent's own index, to be drawn before it; any
        // other follows the parent.
        return z < 0 ? parentIndex : parentIndex + 1;
    }
    // Siblings on the same side of the parent follow each other. If the previous one has Z -1 and
    // this one Z 2, the parent lies between them, so with the parent at 4 the result is 5.
    if ((previous->getLocalZOrder() < 0) == (z < 0)) {
        return highestAtlasIndexInChild(previous) + 1;
    }
    return parentIndex + 1;
}

// Two passes over the children, split by the sign of Z, put the parent between them without
// needing a sorted list across that split. Only atlas indices are written; quads and _descendants
// stay where they are.
int64_t SpriteBatchNode::rebuildIndexInOrder(Node* parent, int64_t index) {
    if (parent == nullptr) {
        log("SpriteBatchNode::rebuildIndexInOrder: no parent given");
        return index;
    }
    for (Node* child : parent->getChildren()) {
        if (child->getLocalZOrder() < 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    // The batch node has no quad of its own, so numbering from it uses up no index.
    if (auto* sprite = parent != this ? dynamic_cast<Sprite*>(parent) : nullptr) {
        sprite->setAtlasIndex(index);
        ++index;
    }
    for (Node* child : parent->getChildren()) {
        if (child->getLocalZOrder() >= 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    return index;
}

// --- drawing

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    // Has to come before draw, where the sprites update their quads by atlas index.
    sortAllChildren();
    const uint32_t flags = beginVisit(parentTransform, parentFlags);
    if (isVisitableByVisitingCamera()) {
        draw(renderer, _modelViewTransform, flags);
    }
    // Closes what beginVisit opened, also when the visiting camera does not see this node.
    endVisit();
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0 || getGLProgram() == nullptr) {
        return;
    }
    for (Node* child : _children) {
        child->updateTransform();
    }
    // The command is a member set up anew on every draw, and the renderer is handed its address.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

}  // namespace lark
