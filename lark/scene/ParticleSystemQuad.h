// The drawable particle system: every live particle becomes one textured,
// coloured, rotated square. Drawing by itself it keeps its own quad array
// and submits one quad command per frame; drawn by a ParticleBatchNode it
// writes its quads into its block of the batch node's atlas and submits
// nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/Rect.h"
#include "lark/renderer/QuadCommand.h"
#include "lark/renderer/VertexFormats.h"
#include "lark/scene/ParticleSystem.h"

namespace lark {

class EventCustom;
class SpriteFrame;

class ParticleSystemQuad : public ParticleSystem {
public:
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int32_t count);

    ParticleSystemQuad();
    ~ParticleSystemQuad() override;

    // "<ParticleSystemQuad | Tag = %d, Total Particles = %d>"
    std::string getDescription() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateParticleQuads() override;
    void postStep() override {}
    void setBatchNode(ParticleBatchNode* batchNode) override;
    // Grows the arrays beyond the capacity (the old ones stay in use when the
    // new cannot be had); a batched system keeps the block its batch node
    // reserved, so any other count is refused there with a log line.
    void setTotalParticles(int32_t count) override;
    void setTexture(Texture2D* texture) override;
    bool initWithTotalParticles(int32_t count) override;

    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void setDisplayFrame(SpriteFrame* spriteFrame);
    void updateTexCoords();
    // Drawing goes through the renderer's quad command, so a new GL context
    // needs nothing here.
    void listenRendererRecreated(EventCustom* /*event*/) {}

    // The system's own quads; null while a batch node draws it.
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }

private:
    void initTexCoordsWithRect(const Rect& pointRect);
    // The quads particle k is written to: the system's own array or its
    // block of the batch node's atlas.
    V3F_C4B_T2F_Quad* targetQuads() const;
    static V3F_C4B_T2F_Quad* allocateQuads(int32_t count);

    V3F_C4B_T2F_Quad* _quads;
    QuadCommand _quadCommand;
};

}  // namespace lark
