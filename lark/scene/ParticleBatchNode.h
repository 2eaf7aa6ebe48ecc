// Draws any number of particle systems that share one texture and one blend
// function with a single batch command. Each child (a ParticleSystemQuad)
// owns a contiguous block of quads in the node's texture atlas, as many as
// its total particles, in the order of the children (sorted by local Z at
// every insertion); the children write their particles into their blocks
// during their own updates. Children are never visited for drawing.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/BlendFunc.h"
#include "lark/renderer/BatchCommand.h"
#include "lark/scene/Node.h"
#include "lark/scene/TextureProtocol.h"

namespace lark {

class ParticleSystem;
class Texture2D;
class TextureAtlas;

class ParticleBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int32_t kDefaultCapacity = 500;

    static ParticleBatchNode* create(const std::string& imageFile, int32_t capacity = kDefaultCapacity);
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int32_t capacity = kDefaultCapacity);

    ParticleBatchNode();
    ~ParticleBatchNode() override;

    // Only ParticleSystemQuad children without a parent are taken; anything
    // else, or a child whose block the atlas cannot grow to hold, is refused
    // with a log line.
    void addChild(Node* child) override;
    void addChild(Node* child, int32_t localZOrder) override;
    void addChild(Node* child, int32_t localZOrder, int32_t tag) override;
    void addChild(Node* child, int32_t localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int32_t localZOrder) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Without a texture yet, room for the default capacity (what a script's
    // `new` reaches).
    bool init() override { return initWithTexture(nullptr, kDefaultCapacity); }
    bool initWithTexture(Texture2D* texture, int32_t capacity);
    bool initWithFile(const std::string& imageFile, int32_t capacity);

    // Reserves the system's block at quad `index`; false (nothing changed)
    // when the atlas cannot grow to hold it.
    bool insertChild(ParticleSystem* system, int32_t index);
    void removeChildAtIndex(int32_t index, bool cleanup);
    // Makes one atlas quad invisible (its corners collapse to the origin);
    // indices outside the atlas are ignored.
    void disableParticle(int32_t quadIndex);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas);

    ParticleBatchNode(const ParticleBatchNode&) = delete;
    ParticleBatchNode& operator=(const ParticleBatchNode&) = delete;

private:
    void addSystem(Node* child, int32_t localZOrder, int32_t tag, const std::string* name);
    // Each child's block starts after the blocks of the children before it.
    void updateAllAtlasIndexes();
    // Grows the atlas so `extra` more quads fit; false when it cannot.
    bool makeRoomFor(int64_t extra);

    TextureAtlas* _textureAtlas;
    BlendFunc _blendFunc;
    BatchCommand _batchCommand;
};

}  // namespace lark
