/*
 * Turns a percentage into a small vertex array and draws that array with the sprite's texture.
 * updateProgress picks the radial or the bar builder. A null _vertexData means there is nothing to
 * show: setPercentage can build it, while the midpoint, rate and sprite setters only refresh
 * geometry that already exists. Both builders reuse an array they find, so a change to its layout
 * or to its fixed vertices must free it first. Drawing takes two steps: draw queues a command, and
 * onDraw issues the GL calls when the renderer runs it.
 */
#include "lark/scene/ProgressTimer.h"

#include <algorithm>
#include <cfloat>

#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/ClientArrayDraw.h"
#include "lark/scene/Sprite.h"

namespace lark {

namespace {

// The corners of the unit square, two bits each: clockwise from the
// top-right read from the low bits, counter-clockwise from the top-left
// read from the high bits.
constexpr uint32_t kBoundaryCorners = 0x4B;
constexpr int32_t kCornerCount = 4;
constexpr float kFullTurn = 6.2831855f;

float bit(int32_t index) {
    return static_cast<float>((kBoundaryCorners >> index) & 1u);
}

Vec2 clampToUnitSquare(const Vec2& point) {
    return Vec2(std::clamp(point.x, 0.0f, 1.0f), std::clamp(point.y, 0.0f, 1.0f));
}

Vec2 lerp(const Vec2& from, const Vec2& to, float alpha) {
    return from + (to - from) * alpha;
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    return createAutoreleased<ProgressTimer>(&ProgressTimer::initWithSprite, sprite);
}

ProgressTimer::ProgressTimer()
    : _type(Type::RADIAL),
      _midpoint(0.0f, 0.0f),
      _barChangeRate(0.0f, 0.0f),
      _percentage(0.0f),
      _sprite(nullptr),
      _vertexCount(0),
      _reverseDirection(false) {}

ProgressTimer::~ProgressTimer() {
    freeVertexData();
    if (_sprite != nullptr) {
        _sprite->release();
    }
}

// The array is freed before the midpoint, rate and sprite are set, so those setters store their
// values without recomputing. The timer therefore starts with no geometry, and nothing shows until
// setPercentage gets a value other than 0. A null sprite still succeeds.
bool ProgressTimer::initWithSprite(Sprite* sprite) {
    setPercentage(0.0f);
    freeVertexData();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1.0f, 1.0f));
    setSprite(sprite);
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, sprite != nullptr ? sprite->getTexture() : nullptr));
    return true;
}

// --- properties

void ProgressTimer::setPercentage(float percentage) {
    // Compared before clamping: with 100 stored, 150 passes this test and recomputes the same
    // geometry, while 100 does nothing.
    if (percentage != _percentage) {
        _percentage = std::clamp(percentage, 0.0f, 100.0f);
        updateProgress();
    }
}

void ProgressTimer::setMidpoint(const Vec2& point) {
    _midpoint = clampToUnitSquare(point);
    // Geometry made for the old midpoint would keep its first vertices
    // there while only the last one moved.
    if (_vertexData != nullptr) {
        freeVertexData();
        updateProgress();
    }
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    _barChangeRate = rate;
    // No free is needed here: a rate change moves only vertices that updateBar rewrites on each
    // call.
    if (_vertexData != nullptr) {
        updateProgress();
    }
}

void ProgressTimer::setType(Type type) {
    if (type != _type) {
        // The layouts differ in size and updateBar reuses an array it finds: a radial array of 3
        // vertices would be too short for the 4 it writes.
        freeVertexData();
        _type = type;
    }
}

void ProgressTimer::setReverseDirection(bool reverse) {
    if (reverse != _reverseDirection) {
        _reverseDirection = reverse;
        // A forward bar has 4 vertices and a reversed one 8, and the radial corners change order,
        // so the old array can't be carried over.
        freeVertexData();
    }
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite != _sprite) {
        assignRetained(_sprite, sprite);
        setContentSize(_sprite != nullptr ? _sprite->getContentSize() : Size::ZERO);
        // With a null sprite the recompute returns at once and the geometry stays freed; a sprite
        // set later then waits for setPercentage to build it again.
        if (_vertexData != nullptr) {
            freeVertexData();
            updateProgress();
        }
    }
}

void ProgressTimer::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
}

// --- colour

const Color3B& ProgressTimer::getColor() const {
    return _sprite != nullptr ? _sprite->getColor() : Node::getColor();
}

void ProgressTimer::setColor(const Color3B& color) {
    // The sprite takes the colour first, since updateColor reads it back from the sprite's quad.
    // Without a sprite the colour is not stored.
    if (_sprite != nullptr) {
        _sprite->setColor(color);
    }
    updateColor();
}

uint8_t ProgressTimer::getOpacity() const {
    return _sprite != nullptr ? _sprite->getOpacity() : Node::getOpacity();
}

void ProgressTimer::setOpacity(uint8_t opacity) {
    if (_sprite != nullptr) {
        _sprite->setOpacity(opacity);
    }
    updateColor();
}

void ProgressTimer::updateColor() {
    if (_sprite == nullptr || _vertexData == nullptr) {
        return;
    }
    // The top-left corner's colour is used for the whole shape, so differing corner colours would
    // not show.
    const Color4B color = _sprite->getQuad().tl.colors;
    for (int32_t i = 0; i < _vertexCount; ++i) {
        _vertexData[i].colors = color;
    }
}

// --- geometry

void ProgressTimer::freeVertexData() {
    _vertexData.reset();
    _vertexCount = 0;
}

void ProgressTimer::allocateVertexData(int32_t count) {
    _vertexData = std::make_unique<V2F_C4B_T2F[]>(static_cast<size_t>(count));
    _vertexCount = count;
}

Vec2 ProgressTimer::boundaryTexCoord(int32_t index) const {
    if (index < 0 || index >= kCornerCount) {
        return Vec2::ZERO;
    }
    // Index 1, for example, reads bits 3 and 2 going forward, giving (1, 0), the bottom-right;
    // reversed it reads bits 5 and 4, giving (0, 0), the bottom-left.
    if (_reverseDirection) {
        return Vec2(bit(7 - index * 2), bit(7 - (index * 2 + 1)));
    }
    return Vec2(bit(index * 2 + 1), bit(index * 2));
}

// Interpolates between the quad's bottom-left and top-right corners alone, so it suits an
// axis-aligned quad. Callers must have checked _sprite. With x from 0 to 100 and y from 0 to 40,
// alpha (0.5, 1) lands at (50, 40).
void ProgressTimer::placeAtAlphaPoint(V2F_C4B_T2F* vertex, const Vec2& alpha) const {
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 bottomLeft(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 topRight(quad.tr.vertices.x, quad.tr.vertices.y);
    vertex->vertices = Vec2(bottomLeft.x + (topRight.x - bottomLeft.x) * alpha.x,
                            bottomLeft.y + (topRight.y - bottomLeft.y) * alpha.y);

    // In a rotated texture rect the quad's x axis runs along v and its y axis along u, so the two
    // fractions trade places.
    const Vec2 texAlpha = _sprite->isTextureRectRotated() ? Vec2(alpha.y, alpha.x) : alpha;
    const Tex2F& texMin = quad.bl.texCoords;
    const Tex2F& texMax = quad.tr.texCoords;
    vertex->texCoords.u = texMin.u + (texMax.u - texMin.u) * texAlpha.x;
    vertex->texCoords.v = texMin.v + (texMax.v - texMin.v) * texAlpha.y;
}

void ProgressTimer::updateProgress() {
    switch (_type) {
        case Type::RADIAL:
            updateRadial();
            break;
        case Type::BAR:
            updateBar();
            break;
    }
}

void ProgressTimer::updateRadial() {
    if (_sprite == nullptr) {
        return;
    }
    const float alpha = _percentage / 100.0f;
    // The angle runs counter-clockwise, so a forward sweep uses the part left over: 25 percent
    // gives three quarters of a turn, which points to 3 o'clock.
    const float angle = kFullTurn * (_reverseDirection ? alpha : 1.0f - alpha);
    const Vec2 topMid(_midpoint.x, 1.0f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int32_t index = 0;
    Vec2 hit;
    // At both ends the ray points at the top-middle, where the sweep's first and last pieces meet,
    // so a search could pick either one. The index is set directly instead: 0 for a fan without
    // area, 4 for one that passes all the corners.
    if (alpha == 0.0f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = topMid;
        index = kCornerCount;
    } else {
        float minT = FLT_MAX;
        for (int32_t i = 0; i <= kCornerCount; ++i) {
            const int32_t previous = (i + kCornerCount - 1) % kCornerCount;
            Vec2 edgeA = boundaryTexCoord(i % kCornerCount);
            Vec2 edgeB = boundaryTexCoord(previous);
            // The top edge is split at the top-middle, where the sweep
            // starts (i = 0) and ends (i = 4).
            if (i == 0) {
                edgeB = lerp(edgeA, edgeB, 1.0f - _midpoint.x);
            } else if (i == kCornerCount) {
                edgeA = lerp(edgeA, edgeB, 1.0f - _midpoint.x);
            }
            float s = 0.0f;
            float t = 0.0f;
            if (!Vec2::isLineIntersect(edgeA, edgeB, _midpoint, percentagePt, &s, &t)) {
                continue;
            }
            // Both pieces of the top edge lie on one line, so t can't tell them apart; s says
            // whether this piece was hit. The other edges need no such test: from inside the
            // square, the nearest line ahead of the midpoint is the edge that the ray meets.
            if ((i == 0 || i == kCornerCount) && (s < 0.0f || s > 1.0f)) {
                continue;
            }
            if (t >= 0.0f && t < minT) {
                minT = t;
                index = i;
            }
        }
        hit = _midpoint + (percentagePt - _midpoint) * minT;
    }

    // The midpoint, the top-middle, the corners passed and the hit. With a centred midpoint, 25
    // percent forward hits the right edge at i = 1 and needs 4 vertices: (0.5, 0.5), (0.5, 1), (1,
    // 1) and (1, 0.5).
    const int32_t count = index + 3;
    bool newGeometry = false;
    if (count != _vertexCount || _vertexData == nullptr) {
        freeVertexData();
        allocateVertexData(count);
        newGeometry = true;
    }
    // Must follow the allocation, as placeAtAlphaPoint does not write colours.
    updateColor();
    // While the sweep stays on one edge the count holds and only the last vertex moves, so the
    // others are written just once.
    if (newGeometry) {
        placeAtAlphaPoint(&_vertexData[0], _midpoint);
        placeAtAlphaPoint(&_vertexData[1], topMid);
        for (int32_t i = 0; i < index; ++i) {
            placeAtAlphaPoint(&_vertexData[i + 2], boundaryTexCoord(i));
        }
    }
    placeAtAlphaPoint(&_vertexData[_vertexCount - 1], hit);
}

void ProgressTimer::updateBar() {
    if (_sprite == nullptr) {
        return;
    }
    const float alpha = _percentage / 100.0f;
    // Half the bar's size on each axis: a rate of 0 keeps it full, a rate of 1 follows the
    // percentage. At 25 percent with rate (1, 0) the size is (0.25, 1) and the offset (0.125,
    // 0.5).
    const Vec2 offset = Vec2((1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
                             (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) *
                        0.5f;
    Vec2 min = _midpoint - offset;
    Vec2 max = _midpoint + offset;
    // Slid back inside the square, keeping the bar's size.
    auto fit = [](float& low, float& high) {
        if (low < 0.0f) {
            high += -low;
            low = 0.0f;
        }
        if (high > 1.0f) {
            low -= high - 1.0f;
            high = 1.0f;
        }
    };
    fit(min.x, max.x);
    fit(min.y, max.y);

    if (!_reverseDirection) {
        if (_vertexData == nullptr) {
            allocateVertexData(4);
        }
        placeAtAlphaPoint(&_vertexData[0], Vec2(min.x, max.y));
        placeAtAlphaPoint(&_vertexData[1], Vec2(min.x, min.y));
        placeAtAlphaPoint(&_vertexData[2], Vec2(max.x, max.y));
        placeAtAlphaPoint(&_vertexData[3], Vec2(max.x, min.y));
    } else {
        // Reversed shows what lies beside the bar, as two strips: vertices 0 to 3 on its left, 4
        // to 7 on its right. The outer four sit on the square's corners whatever the percentage,
        // so they are written only on allocation.
        if (_vertexData == nullptr) {
            allocateVertexData(8);
            placeAtAlphaPoint(&_vertexData[0], Vec2(0.0f, 1.0f));
            placeAtAlphaPoint(&_vertexData[1], Vec2(0.0f, 0.0f));
            placeAtAlphaPoint(&_vertexData[6], Vec2(1.0f, 1.0f));
            placeAtAlphaPoint(&_vertexData[7], Vec2(1.0f, 0.0f));
        }
        placeAtAlphaPoint(&_vertexData[2], Vec2(min.x, max.y));
        placeAtAlphaPoint(&_vertexData[3], Vec2(min.x, min.y));
        placeAtAlphaPoint(&_vertexData[4], Vec2(max.x, max.y));
        placeAtAlphaPoint(&_vertexData[5], Vec2(max.x, min.y));
    }
    updateColor();
}

// --- drawing

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_vertexData == nullptr || _sprite == nullptr) {
        return;
    }
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    _customCommand.func = [this, renderer]() { onDraw(renderer, _drawTransform); };
    // The command is a member passed by address and its function captures this, so the timer must
    // stay alive until the renderer has run it.
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(Renderer* renderer, const Mat4& transform) {
    GLProgramState* state = getGLProgramState();
    // Checked again because a setter may have freed the geometry or changed the sprite after draw
    // queued the command.
    if (state == nullptr || _vertexData == nullptr || _sprite == nullptr) {
        return;
    }
    const V2F_C4B_T2F* vertices = _vertexData.get();
    prepareClientArrayDraw(state, transform, _sprite->getBlendFunc(), _sprite->getTexture(),
                           {&vertices->vertices, &vertices->texCoords, &vertices->colors,
                            static_cast<GLsizei>(sizeof(V2F_C4B_T2F))});

    uint64_t batches = 1;
    if (_type == Type::RADIAL) {
        gl::calls.drawArrays(GL_TRIANGLE_FAN, 0, _vertexCount);
    } else if (!_reverseDirection) {
        gl::calls.drawArrays(GL_TRIANGLE_STRIP, 0, _vertexCount);
    } else {
        // Two calls, since a single strip of 8 would add triangles 2-3-4 and 3-4-5 and fill the
        // gap where the bar is.
        gl::calls.drawArrays(GL_TRIANGLE_STRIP, 0, _vertexCount / 2);
        gl::calls.drawArrays(GL_TRIANGLE_STRIP, 4, _vertexCount / 2);
        batches = 2;
    }
    if (renderer != nullptr) {
        renderer->addDrawnBatches(batches);
        renderer->addDrawnVertices(static_cast<uint64_t>(_vertexCount));
    }
}

}  // namespace lark
