/*
 * Batches particle systems by keeping two sequences in step: the child list, sorted by local Z,
 * and the atlas, where the children's quad blocks lie in the same order. The addChild overloads
 * lead to addSystem, which lists the child, runs its enter hooks if the node is running, and then
 * has insertChild open its block. Reordering and removal change the list and the quads together,
 * then updateAllAtlasIndexes derives each block start again from the list. Drawing skips the
 * children and queues one command for the whole atlas.
 */
#include "lark/scene/ParticleBatchNode.h"

#include <new>

#include "lark/base/Log.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/ParticleSystemQuad.h"
#include "lark/scene/TextureCache.h"

namespace lark {

ParticleBatchNode* ParticleBatchNode::create(const std::string& imageFile, int32_t capacity) {
    return createAutoreleased<ParticleBatchNode>(&ParticleBatchNode::initWithFile, imageFile, capacity);
}

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int32_t capacity) {
    return createAutoreleased<ParticleBatchNode>(&ParticleBatchNode::initWithTexture, texture, capacity);
}

// A node made without an initialiser (a script's `new`) still has an atlas:
// empty, without a texture, growing as systems come.
ParticleBatchNode::ParticleBatchNode()
    : _textureAtlas(new (std::nothrow) TextureAtlas()), _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED) {
    if (_textureAtlas != nullptr) {
        _textureAtlas->initWithTexture(nullptr, 0);
    }
}

ParticleBatchNode::~ParticleBatchNode() {
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int32_t capacity) {
    // The new atlas is complete before the old one is released, so a failed allocation leaves the
    // node with the atlas it had. The old one is usually the empty atlas from the constructor.
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr) {
        log("ParticleBatchNode: no memory for a texture atlas");
        return false;
    }
    // An atlas refused its capacity stays empty and grows as systems come.
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->initWithTexture(texture, 0);
    }
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;
    // The capacity counts quads, not children, so this reserves more than enough list slots. A
    // zero, negative or oversized value is skipped here.
    if (capacity > 0 && capacity <= TextureAtlas::kMaxCapacity) {
        _children.reserve(static_cast<std::size_t>(capacity));
    }
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, texture);
    if (state != nullptr) {
        setGLProgramState(state);
    }
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& imageFile, int32_t capacity) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // A null texture does not fail the initialisation: the node gets an atlas without a texture,
    // and setTexture can supply one later.
    return initWithTexture(cache != nullptr ? cache->addImage(imageFile) : nullptr, capacity);
}

// --- children

void ParticleBatchNode::addChild(Node* child) {
    if (child != nullptr) {
        // The child keeps the Z order and name it already has. Null is tested here because both
        // are read from the child before addSystem can check it.
        addChild(child, child->getLocalZOrder(), child->getName());
    }
}

void ParticleBatchNode::addChild(Node* child, int32_t localZOrder) {
    if (child != nullptr) {
        addChild(child, localZOrder, child->getName());
    }
}

void ParticleBatchNode::addChild(Node* child, int32_t localZOrder, int32_t tag) {
    addSystem(child, localZOrder, tag, nullptr);
}

void ParticleBatchNode::addChild(Node* child, int32_t localZOrder, const std::string& name) {
    // The 0 is only a filler: addSystem ignores the tag whenever a name is given, so the child's
    // own tag stays as it was.
    addSystem(child, localZOrder, 0, &name);
}

// Exactly one of tag and name is applied: a null name selects the tag. The checks that can refuse
// the child, including growing the atlas, come before the child list is touched, so a refusal
// leaves the list as it was.
void ParticleBatchNode::addSystem(Node* child, int32_t localZOrder, int32_t tag, const std::string* name) {
    if (!canAdopt(child, "ParticleBatchNode::addChild")) {
        return;
    }
    auto* system = dynamic_cast<ParticleSystemQuad*>(child);
    if (system == nullptr) {
        log("ParticleBatchNode::addChild: only ParticleSystemQuad children are drawn by a batch node");
        return;
    }
    if (!makeRoomFor(system->getTotalParticles())) {
        return;
    }
    // The first system decides the blend function for the whole batch; the blend functions of
    // later ones are not consulted.
    if (_children.empty()) {
        setBlendFunc(system->getBlendFunc());
    }
    std::size_t position = 0;
    // Passing over equal Z orders puts a new child behind its equals. With children at 0, 1, 1, 3,
    // a child of Z 1 gets position 3, just before the last.
    while (position < _children.size() && _children.at(position)->getLocalZOrder() <= localZOrder) {
        ++position;
    }
    if (_children.empty()) {
        _children.reserve(4);
    }
    _children.insert(position, system);
    if (name != nullptr) {
        system->setName(*name);
    } else {
        system->setTag(tag);
    }
    system->setLocalZOrder(localZOrder);
    system->setParent(this);
    if (_running) {
        enterAdoptedChild(system, true);
    }
    // Its hooks may have taken it out again (or out and back in, through
    // this function), and the batch node with it.
    const std::ptrdiff_t listed = _children.getIndex(system);
    // A batch node that is already set means a nested call has reserved the block, and a second
    // reservation would shift the later blocks twice.
    if (system->getParent() != this || system->getBatchNode() == this || listed < 0) {
        return;
    }
    int32_t blockStart = 0;
    // The block starts where the previous sibling's ends: a sibling at 100 with 50 particles gives
    // 150. The position is looked up again after the hooks, since they may have changed the list.
    if (listed > 0) {
        auto* previous = static_cast<ParticleSystem*>(_children.at(static_cast<std::size_t>(listed) - 1));
        blockStart = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(system, blockStart);
    system->setBatchNode(this);
}

bool ParticleBatchNode::makeRoomFor(int64_t extra) {
    if (_textureAtlas == nullptr) {
        log("ParticleBatchNode::addChild: the batch node has no atlas");
        return false;
    }
    // The sum is formed in 64 bits, so a large particle count cannot overflow it. With 480 quads
    // used of 500 and 50 more wanted, the atlas grows to 530 and quads 500 to 529 are blanked.
    const int64_t needed = _textureAtlas->getTotalQuads() + extra;
    if (needed <= _textureAtlas->getCapacity()) {
        return true;
    }
    const int64_t oldCapacity = _textureAtlas->getCapacity();
    if (!_textureAtlas->resizeCapacity(needed)) {
        log("ParticleBatchNode: the atlas cannot grow to %lld quads; the system is not added",
            static_cast<long long>(needed));
        return false;
    }
    // Growing does not clear memory.
    _textureAtlas->fillWithEmptyQuadsFromIndex(oldCapacity, needed - oldCapacity);
    return true;
}

// The system must already be in the child list, because updateAllAtlasIndexes at the end counts
// only listed children.
bool ParticleBatchNode::insertChild(ParticleSystem* system, int32_t index) {
    if (system == nullptr || !makeRoomFor(system->getTotalParticles())) {
        return false;
    }
    const int64_t count = system->getTotalParticles();
    system->setAtlasIndex(index);
    // Later blocks make way before the total grows. Inserting 10 quads at 20 into an atlas of 30
    // moves quads 20 to 29 up to 30 to 39, and the total becomes 40. A block at the very end needs
    // no move.
    if (index < _textureAtlas->getTotalQuads()) {
        _textureAtlas->moveQuadsFromIndex(index, index + count);
    }
    _textureAtlas->increaseTotalQuadsWith(count);
    updateAllAtlasIndexes();
    return true;
}

// A running sum over the child list: blocks of 10, 5 and 20 particles start at 0, 10 and 15. It
// changes only the stored indexes, so callers must move the quads themselves.
void ParticleBatchNode::updateAllAtlasIndexes() {
    int32_t index = 0;
    for (Node* child : _children) {
        auto* system = static_cast<ParticleSystem*>(child);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

void ParticleBatchNode::reorderChild(Node* child, int32_t localZOrder) {
    if (child == nullptr || child->getParent() != this || _children.empty()) {
        return;
    }
    const auto current = static_cast<std::size_t>(_children.getIndex(child));
    std::size_t target = _children.size();
    bool metSelf = false;
    for (std::size_t i = 0; i < _children.size(); ++i) {
        Node* node = _children.at(i);
        // The target is the first other child with a higher Z, so the moved child lands behind its
        // equals, as in addSystem.
        if (node != child && node->getLocalZOrder() > localZOrder) {
            target = i;
            break;
        }
        metSelf = metSelf || node == child;
    }
    // Erasing the child shifts everything after it down by one. With A, B, C at Z 0, 1, 2, moving
    // A to Z 1 stops at C, index 2, which becomes 1 and gives B, A, C.
    if (metSelf) {
        --target;
    }
    if (target != current) {
        auto* system = static_cast<ParticleSystem*>(child);
        // The list's reference ends with the erase, so this one keeps the system alive until it is
        // inserted again.
        system->retain();
        _children.erase(current);
        _children.insert(target, system);
        system->release();
        // The old start has to be read before the indexes are rebuilt, as the quad move needs both
        // ends. If A with 10 quads goes behind B with 5, A's block moves from 0 to 5.
        const int32_t oldIndex = system->getAtlasIndex();
        updateAllAtlasIndexes();
        const int32_t newIndex = system->getAtlasIndex();
        _textureAtlas->moveQuadsFromIndex(oldIndex, system->getTotalParticles(), newIndex);
        system->updateWithNoTime();
    }
    child->setLocalZOrder(localZOrder);
}

void ParticleBatchNode::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->getParent() != this || !_children.contains(child)) {
        return;
    }
    auto* system = static_cast<ParticleSystem*>(child);
    // A system removed by its own hooks while it was being added has no
    // block in the atlas yet.
    if (system->getBatchNode() == this) {
        // The block is cut out while the system's atlas index is still valid. Removing 10 quads at
        // 20 from 40 closes the gap and leaves 30, and the freed quads 30 to 39 are then blanked.
        const int32_t count = system->getTotalParticles();
        _textureAtlas->removeQuadsAtIndex(system->getAtlasIndex(), count);
        _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), count);
    }
    // Kept alive across its removal: it draws itself again afterwards.
    system->retain();
    system->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
    system->release();
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int32_t index, bool cleanup) {
    if (index < 0 || static_cast<std::size_t>(index) >= _children.size()) {
        return;
    }
    removeChild(_children.at(static_cast<std::size_t>(index)), cleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Every system is detached while the list still holds it. No block is cut out singly, since
    // the atlas is emptied in one go at the end.
    for (Node* child : _children) {
        static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
    _textureAtlas->removeAllQuads();
}

void ParticleBatchNode::disableParticle(int32_t quadIndex) {
    // The bound is the capacity rather than the quads in use, so a reserved quad beyond the
    // current total can be blanked too.
    if (quadIndex < 0 || quadIndex >= _textureAtlas->getCapacity()) {
        return;
    }
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[quadIndex];
    for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        corner->vertices.x = 0.0f;
        corner->vertices.y = 0.0f;
    }
}

// --- texture

Texture2D* ParticleBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::setTexture(Texture2D* texture) {
    _textureAtlas->setTexture(texture);
    // Only the premultiplied default is replaced; a different blend function chosen by the caller
    // survives a change of texture.
    if (texture != nullptr && !texture->hasPremultipliedAlpha() &&
        _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas) {
    if (atlas == nullptr) {
        log("ParticleBatchNode::setTextureAtlas: a null atlas is refused");
        return;
    }
    assignRetained(_textureAtlas, atlas);
}

// --- drawing

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const uint32_t flags = beginVisit(parentTransform, parentFlags);
    // A camera that does not see the node skips only the drawing; endVisit must still run to match
    // beginVisit.
    if (isVisitableByVisitingCamera()) {
        draw(renderer, _modelViewTransform, flags);
    }
    endVisit();
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr || _textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0 ||
        getGLProgram() == nullptr) {
        return;
    }
    // The renderer is handed the address of this command, so it is a member rather than a local
    // that would end with the call.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

}  // namespace lark
