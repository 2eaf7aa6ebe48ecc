/*
 * Turns live particles into rotated, coloured quads, held either in an array of the system's own
 * or in a block of a batch node's atlas. Texture coordinates are written for the full particle
 * total when the texture or the array changes, while updateParticleQuads rewrites just the corners
 * and colours of the live particles. Both writers ask targetQuads where to write, so neither
 * depends on who does the drawing. Joining a batch node frees the own array and leaving it
 * allocates a new one; draw takes a null array to mean there is nothing to submit.
 */
#include "lark/scene/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/StringUtils.h"
#include "lark/base/math/MathBase.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/ParticleBatchNode.h"
#include "lark/scene/SpriteFrame.h"

namespace lark {

namespace {

uint8_t colorByte(float component) {
    // Truncated towards zero; values outside 0..1 (colours are not clamped
    // while particles age) are held to a byte rather than wrapped.
    const float scaled = component * 255.0f;
    // Written as a negation so that NaN gives 0 as well. In range the fraction is dropped: 0.5
    // scales to 127.5 and gives 127, while 1.2 scales to 306 and gives 255.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

}  // namespace

ParticleSystemQuad* ParticleSystemQuad::create() {
    return createAutoreleased<ParticleSystemQuad>();
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    // The base class's initialiser is enough here, because it reaches the overridden
    // initWithTotalParticles and so allocates the quads on its way.
    return createAutoreleased<ParticleSystemQuad>(&ParticleSystem::initWithFile, plistFile);
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary) {
    // initWithDictionary is overloaded, so the cast is needed to pick the version taking only the
    // dictionary.
    return createAutoreleased<ParticleSystemQuad>(
        static_cast<bool (ParticleSystem::*)(const ValueMap&)>(&ParticleSystem::initWithDictionary),
        dictionary);
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int32_t count) {
    return createAutoreleased<ParticleSystemQuad>(&ParticleSystemQuad::initWithTotalParticles, count);
}

ParticleSystemQuad::ParticleSystemQuad() : _quads(nullptr) {}

ParticleSystemQuad::~ParticleSystemQuad() {
    // The array comes from calloc and must go back through free, not delete[]. For a batched
    // system it is null, which free accepts.
    std::free(_quads);
}

// Asks for at least one quad, because calloc may return null for a size of zero and the callers
// take null as out of memory. The zeroed quads still need texture coordinates before they can show
// anything.
V3F_C4B_T2F_Quad* ParticleSystemQuad::allocateQuads(int32_t count) {
    return static_cast<V3F_C4B_T2F_Quad*>(
        std::calloc(static_cast<std::size_t>(std::max(count, 1)), sizeof(V3F_C4B_T2F_Quad)));
}

bool ParticleSystemQuad::initWithTotalParticles(int32_t count) {
    if (!ParticleSystem::initWithTotalParticles(count)) {
        return false;
    }
    // The new array is obtained before the old one is freed, so a repeated initialisation that
    // runs out of memory leaves _quads valid.
    V3F_C4B_T2F_Quad* quads = allocateQuads(count);
    if (quads == nullptr) {
        log("ParticleSystemQuad: no memory for %d quads", count);
        return false;
    }
    std::free(_quads);
    _quads = quads;
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, _texture);
    if (state != nullptr) {
        setGLProgramState(state);
    }
    return true;
}

std::string ParticleSystemQuad::getDescription() const {
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag,
                               _totalParticles);
}

// In a batch, particle i lives at _atlasIndex + i: with an index of 200, particle 3 is quad 203.
// The pointer is worked out anew on each call rather than stored, since the node, its atlas and
// the index can change.
V3F_C4B_T2F_Quad* ParticleSystemQuad::targetQuads() const {
    if (_batchNode != nullptr) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        return atlas != nullptr ? atlas->getQuads() + _atlasIndex : nullptr;
    }
    return _quads;
}

void ParticleSystemQuad::updateParticleQuads() {
    if (_particleCount <= 0) {
        return;
    }
    V3F_C4B_T2F_Quad* quads = targetQuads();
    if (quads == nullptr) {
        return;
    }
    const ParticleData& p = _particleData;
    const int32_t n = _particleCount;
    // A batched system's own transform is not applied by draw, so its position has to be added to
    // the vertices. Drawn alone, the transform passed to draw carries it, and adding it here would
    // count it twice.
    const Vec2 offset = _batchNode != nullptr ? _position : Vec2::ZERO;

    // Positions first, kept in the quads' bottom-left corner until the
    // corners are built.
    if (_positionType == PositionType::FREE) {
        // The start position is treated as a world position and brought into node space, so a free
        // particle stays put while the node moves. With an unrotated, unscaled node at x = 100 and
        // a particle started at 80 with posX 5, p1.x is 0 and p2.x is -20, giving -15 in the node,
        // which is 85 in the world.
        const Mat4 worldToNode = getWorldToNodeTransform();
        const Vec2 reference = convertToWorldSpace(Vec2::ZERO);
        Vec3 p1(reference.x, reference.y, 0.0f);
        worldToNode.transformPoint(&p1);
        for (int32_t i = 0; i < n; ++i) {
            Vec3 p2(p.startPosX[i], p.startPosY[i], 0.0f);
            worldToNode.transformPoint(&p2);
            quads[i].bl.vertices.x = p.posX[i] - (p1.x - p2.x - offset.x);
            quads[i].bl.vertices.y = p.posY[i] - (p1.y - p2.y - offset.y);
        }
    } else if (_positionType == PositionType::RELATIVE) {
        // Here the start is compared with _position directly, so particles ignore the node's own
        // moves but follow its parent. Position 100, start 80 and posX 5 give 5 - 20 = -15, or 85
        // in a batch once the offset of 100 is added.
        for (int32_t i = 0; i < n; ++i) {
            quads[i].bl.vertices.x = p.posX[i] - (_position.x - p.startPosX[i]) + offset.x;
            quads[i].bl.vertices.y = p.posY[i] - (_position.y - p.startPosY[i]) + offset.y;
        }
    } else {
        // With no start position involved, the particles move along with the node.
        for (int32_t i = 0; i < n; ++i) {
            quads[i].bl.vertices.x = p.posX[i] + offset.x;
            quads[i].bl.vertices.y = p.posY[i] + offset.y;
        }
    }

    for (int32_t i = 0; i < n; ++i) {
        V3F_C4B_T2F_Quad& quad = quads[i];
        // The centre must be copied out first, because the bottom-left corner holding it is
        // overwritten below.
        const float x = quad.bl.vertices.x;
        const float y = quad.bl.vertices.y;
        const float h = p.size[i] * 0.5f;
        // The sign is flipped so that positive angles turn clockwise with y pointing up. For size
        // 10 at centre (20, 30), rotation 0 puts bl at (15, 25), and rotation 90 moves it to (15,
        // 35).
        const float r = -p.rotation[i] * kDegreesToRadians;
        const float c = std::cos(r);
        const float s = std::sin(r);
        quad.bl.vertices.x = -h * c + h * s + x;
        quad.bl.vertices.y = -h * s - h * c + y;
        quad.br.vertices.x = h * c + h * s + x;
        quad.br.vertices.y = h * s - h * c + y;
        quad.tr.vertices.x = h * c - h * s + x;
        quad.tr.vertices.y = h * s + h * c + y;
        quad.tl.vertices.x = -h * c - h * s + x;
        quad.tl.vertices.y = -h * s + h * c + y;
    }

    for (int32_t i = 0; i < n; ++i) {
        const float a = p.colorA[i];
        // When the colour must carry the opacity, red, green and blue are multiplied by alpha
        // before conversion to bytes: red 1.0 at alpha 0.5 becomes 127. Alpha itself is never
        // scaled.
        const float m = _opacityModifyRGB ? a : 1.0f;
        const Color4B color(colorByte(p.colorR[i] * m), colorByte(p.colorG[i] * m),
                            colorByte(p.colorB[i] * m), colorByte(a));
        quads[i].bl.colors = color;
        quads[i].br.colors = color;
        quads[i].tl.colors = color;
        quads[i].tr.colors = color;
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A batched system leaves here because its own array is null.
    if (_particleCount <= 0 || renderer == nullptr || _quads == nullptr || _glProgramState == nullptr) {
        return;
    }
    _quadCommand.init(_globalZOrder, _texture, _glProgramState, _blendFunc, _quads, _particleCount, transform,
                      flags);
    // The renderer receives the command's address, which is why the command is a member and not a
    // local variable.
    renderer->addCommand(&_quadCommand);
}

void ParticleSystemQuad::setTotalParticles(int32_t count) {
    if (count < 0 || count > kMaxTotalParticles) {
        log("ParticleSystemQuad::setTotalParticles: %d particles are refused (0 to %d)", count,
            kMaxTotalParticles);
        return;
    }
    // The batch node lays its blocks out from every child's total.
    if (_batchNode != nullptr && count != _totalParticles) {
        log("ParticleSystemQuad::setTotalParticles: a batched system keeps its block of %d quads",
            _totalParticles);
        return;
    }
    if (count > _allocatedParticles) {
        // Everything new is had before anything old is given up.
        ParticleData grown;
        // If the quads cannot be had, the old particle arrays and quads are still untouched, and
        // grown is simply dropped.
        V3F_C4B_T2F_Quad* quads = grown.init(count) ? allocateQuads(count) : nullptr;
        if (quads == nullptr) {
            log("ParticleSystemQuad::setTotalParticles: no memory for %d particles; %d stay", count,
                _allocatedParticles);
            return;
        }
        // The fresh arrays hold no particle: the live ones would die at the
        // reset below anyway.
        _particleData.swap(grown);
        std::free(_quads);
        _quads = quads;
        _allocatedParticles = count;
        _totalParticles = count;
        _particleCount = 0;
        if (_batchNode != nullptr) {
            numberAtlasIndices();
        }
        // The new quads are zeroed and need their texture coordinates again. This has to follow
        // the assignments above, since the loop it reaches uses both _quads and _totalParticles.
        updateTexCoords();
    } else {
        // Within the capacity nothing is reallocated: with room for 100, going down to 40 and back
        // up to 100 both pass through here.
        _totalParticles = count;
    }
    // The rate depends on the total, so it is derived again: with a life of 2 seconds, going from
    // 100 to 200 particles raises it from 50 to 100 per second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    if (texture == nullptr) {
        return;
    }
    setTextureWithRect(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    if (texture == nullptr) {
        return;
    }
    if (_texture == nullptr || texture->getName() != _texture->getName()) {
        // The qualified call is required: the virtual setTexture leads back to this method and
        // would recurse without end. It also has to precede the coordinates, which are divided by
        // the current texture's pixel size.
        ParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr || spriteFrame->getTexture() == nullptr) {
        return;
    }
    if (_texture == nullptr || spriteFrame->getTexture()->getName() != _texture->getName()) {
        setTexture(spriteFrame->getTexture());
    }
}

void ParticleSystemQuad::updateTexCoords() {
    if (_texture != nullptr) {
        initTexCoordsWithRect(Rect(Vec2::ZERO, _texture->getContentSize()));
    }
}

// Converts a rectangle in points to pixels and then to fractions of the texture. At scale 2 on a
// 64 pixel wide texture, an origin of 16 and a width of 16 points give left = 32/64 = 0.5 and
// right = 0.5 + 32/64 = 1. Without a texture, the rectangle's own size in points is the divisor.
void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture != nullptr) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;

    V3F_C4B_T2F_Quad* quads = targetQuads();
    if (quads == nullptr) {
        return;
    }
    // Covers the whole total, not just the live particles, because updateParticleQuads does not
    // write texture coordinates for particles born later.
    for (int32_t i = 0; i < _totalParticles; ++i) {
        quads[i].bl.texCoords = Tex2F{left, bottom};
        quads[i].br.texCoords = Tex2F{right, bottom};
        quads[i].tl.texCoords = Tex2F{left, top};
        quads[i].tr.texCoords = Tex2F{right, top};
    }
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) {
        return;
    }
    // Remembered before the base class replaces _batchNode, as the steps below depend on which way
    // the system is moving. Going straight from one batch node to another takes neither branch,
    // there being no own array to move.
    ParticleBatchNode* previous = _batchNode;
    ParticleSystem::setBatchNode(batchNode);
    if (batchNode != nullptr && previous == nullptr) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        // The quads are copied only if the whole block fits the atlas; the sum is made in 64 bits
        // so that it cannot overflow.
        if (atlas != nullptr && _quads != nullptr &&
            _atlasIndex + static_cast<int64_t>(_totalParticles) <= atlas->getCapacity()) {
            std::memcpy(atlas->getQuads() + _atlasIndex, _quads, sizeof(V3F_C4B_T2F_Quad) * _totalParticles);
        }
        std::free(_quads);
        _quads = nullptr;
    } else if (batchNode == nullptr) {
        V3F_C4B_T2F_Quad* quads = allocateQuads(_allocatedParticles);
        if (quads == nullptr) {
            log("ParticleSystemQuad: no memory for %d quads; the system draws nothing", _allocatedParticles);
        }
        std::free(_quads);
        _quads = quads;
        if (previous != nullptr) {
            // The fresh quads are zeroed, so setting the texture also serves to fill in their
            // coordinates. It must come after _quads is assigned.
            setTexture(previous->getTexture());
        }
    }
}

}  // namespace lark
