/*
 * Keeps the streak as parallel arrays: one position and one remaining life per point, and two
 * strip vertices, colours and texture coordinates per point, oldest first. The setters only move
 * the head; update does the work, ageing and compacting the points, then appending the head, then
 * refreshing geometry and texture coordinates. _pointCount bounds the live part of every array and
 * must not exceed _maxPoints, the size fixed by initWithFade. draw queues a command, and onDraw
 * later submits the strip straight from these arrays.
 */
#include "lark/scene/MotionStreak.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/ClientArrayDraw.h"
#include "lark/scene/Director.h"
#include "lark/scene/MotionStreakGeometry.h"
#include "lark/scene/TextureCache.h"

namespace lark {

namespace {

// More points than this would mean a fade of hours at 60 frames per
// second: refused rather than allocated.
constexpr double kMaxPointsLimit = 1 << 20;

}  // namespace

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(path);
    return create(fade, minSeg, stroke, color, texture);
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   Texture2D* texture) {
    return createAutoreleased<MotionStreak>(&MotionStreak::initWithFade, fade, minSeg, stroke, color,
                                            texture);
}

MotionStreak::MotionStreak()
    : _fastMode(false),
      _startingPositionInitialized(false),
      _texture(nullptr),
      _blendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED),
      _stroke(0.0f),
      _fadeDelta(0.0f),
      _minSeg(0.0f),
      _maxPoints(0),
      _pointCount(0),
      _previousPointCount(0) {}

MotionStreak::~MotionStreak() {
    if (_texture != nullptr) {
        _texture->release();
    }
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                Texture2D* texture) {
    // Qualified on purpose: the override in this class would move the head and leave the node
    // itself where it was.
    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    setIgnoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec2::ZERO;
    _fastMode = true;
    _minSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    // Stored squared so that headIsFarEnough can compare squared lengths without a root. With a
    // stroke of 10 and minSeg -1 the distance is 2 and the stored value 4.
    _minSeg *= _minSeg;
    _stroke = stroke;

    // The frame rate as a float, the product in double: 1 s at 1/60 s gives
    // 59.999996 frames, so 61 points, not 62.
    const float framesPerSecond = 1.0f / _director->getAnimationInterval();
    const double frames = static_cast<double>(fade) * static_cast<double>(framesPerSecond);
    _pointCount = 0;
    _previousPointCount = 0;
    // Written as negated comparisons so that a NaN fade, or an infinite frame count, is refused
    // too. With no points allowed, update returns early and the arrays stay empty.
    if (!(fade > 0.0f) || !(frames < kMaxPointsLimit)) {
        log("MotionStreak: fade %g s gives no streak; it keeps no points", static_cast<double>(fade));
        _fadeDelta = 0.0f;
        _maxPoints = 0;
    } else {
        _fadeDelta = 1.0f / fade;
        // Truncated, then two more: a fade of 0.5 s at 1/60 s gives 29.999998 frames, so 31
        // points.
        _maxPoints = static_cast<unsigned int>(static_cast<int>(frames)) + 2;
    }
    _pointVertexes.assign(_maxPoints, Vec2::ZERO);
    _pointState.assign(_maxPoints, 0.0f);
    _vertices.assign(_maxPoints * 2, Vec2::ZERO);
    _colorPointer.assign(_maxPoints * 2, Color4B());
    _texCoords.assign(_maxPoints * 2, Tex2F());

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, texture));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

void MotionStreak::setTexture(Texture2D* texture) {
    if (texture != _texture) {
        assignRetained(_texture, texture);
    }
}

// setColor serves the points still to come, which appendHead colours from the displayed colour;
// the loop recolours the live ones. Alpha is left out because agePoints derives it from each
// point's remaining life.
void MotionStreak::tintWithColor(const Color3B& color) {
    setColor(color);
    for (unsigned int i = 0; i < _pointCount * 2; ++i) {
        _colorPointer[i].r = color.r;
        _colorPointer[i].g = color.g;
        _colorPointer[i].b = color.b;
    }
}

// Only the count is cleared. The arrays keep their size and are overwritten as points join, and
// since the head stays where it is, the next update can start a new streak from there.
void MotionStreak::reset() {
    _pointCount = 0;
}

// --- the head

void MotionStreak::setPosition(const Vec2& position) {
    // update does nothing until this is set, so a streak does not begin with a stray point at the
    // origin. The other position setters all end up here.
    _startingPositionInitialized = true;
    _positionR = position;
}

void MotionStreak::setPosition(float x, float y) {
    setPosition(Vec2(x, y));
}

void MotionStreak::getPosition(float* x, float* y) const {
    if (x != nullptr) {
        *x = _positionR.x;
    }
    if (y != nullptr) {
        *y = _positionR.y;
    }
}

void MotionStreak::setPositionX(float x) {
    setPosition(Vec2(x, _positionR.y));
}

void MotionStreak::setPositionY(float y) {
    setPosition(Vec2(_positionR.x, y));
}

// x and y are the head's, while the depth is still the node's own.
Vec3 MotionStreak::getPosition3D() const {
    return Vec3(_positionR.x, _positionR.y, getPositionZ());
}

// --- every frame

void MotionStreak::update(float delta) {
    if (!_startingPositionInitialized || _maxPoints == 0) {
        return;
    }
    // _fadeDelta is 1 / fade, so with a fade of 2 s a step of 0.5 s takes 0.25 off each life.
    // Ageing comes first because it frees slots for the head and leaves a point added this frame
    // at full life.
    agePoints(delta * _fadeDelta);
    if (_pointCount < _maxPoints && headIsFarEnough()) {
        appendHead();
    }
    // In fast mode appendHead has already extruded the newest point and the older sides stay as
    // they are. Otherwise the whole strip is rebuilt each frame, which also picks up a changed
    // stroke.
    if (!_fastMode) {
        vertexLineToPolygon(_pointVertexes.data(), _stroke, _vertices.data(), 0, _pointCount);
    }
    // The coordinates depend only on index and count, so they are redone only when the count
    // changes. Four points get v = 0, 0.25, 0.5 and 0.75; the newest stays short of 1.
    if (_pointCount > 0 && _previousPointCount != _pointCount) {
        const float count = static_cast<float>(_pointCount);
        for (unsigned int i = 0; i < _pointCount; ++i) {
            const float v = static_cast<float>(i) / count;
            _texCoords[i * 2] = Tex2F{0.0f, v};
            _texCoords[i * 2 + 1] = Tex2F{1.0f, v};
        }
        _previousPointCount = _pointCount;
    }
}

// Compacts in place in one forward pass: moved counts the faded points so far, and each survivor
// shifts down by that many. If point 0 of four has faded, points 1, 2 and 3 land in 0, 1 and 2. A
// target always lies below its source, so nothing is overwritten before it is read.
void MotionStreak::agePoints(float delta) {
    unsigned int moved = 0;
    for (unsigned int i = 0; i < _pointCount; ++i) {
        _pointState[i] -= delta;
        if (_pointState[i] <= 0.0f) {
            ++moved;
            continue;
        }
        const unsigned int n = i - moved;
        if (moved > 0) {
            _pointState[n] = _pointState[i];
            _pointVertexes[n] = _pointVertexes[i];
            _vertices[n * 2] = _vertices[i * 2];
            _vertices[n * 2 + 1] = _vertices[i * 2 + 1];
            for (unsigned int side = 0; side < 2; ++side) {
                Color4B& to = _colorPointer[n * 2 + side];
                const Color4B& from = _colorPointer[i * 2 + side];
                to.r = from.r;
                to.g = from.g;
                to.b = from.b;
            }
        }
        // Truncated to a byte, so a life of 0.5 gives alpha 127. This runs for points that did not
        // shift as well, since their life has dropped too.
        const auto alpha = static_cast<uint8_t>(_pointState[n] * 255.0f);
        _colorPointer[n * 2].a = alpha;
        _colorPointer[n * 2 + 1].a = alpha;
    }
    // Lowered only after the loop, which needs the old count as its bound.
    _pointCount -= moved;
}

// _minSeg is already squared. With a distance of 2 it holds 4, so the head must be at least 2 from
// the last point and, as the second limit is 8, about 2.83 from the one before, which holds back
// points when the path doubles back.
bool MotionStreak::headIsFarEnough() const {
    if (_pointCount == 0) {
        return true;
    }
    const Vec2 last = _pointVertexes[_pointCount - 1] - _positionR;
    if (last.lengthSquared() < _minSeg) {
        return false;
    }
    if (_pointCount > 1) {
        const Vec2 beforeLast = _pointVertexes[_pointCount - 2] - _positionR;
        if (beforeLast.lengthSquared() < _minSeg * 2.0f) {
            return false;
        }
    }
    return true;
}

// Needs a free slot, which update checks before calling.
void MotionStreak::appendHead() {
    const unsigned int p = _pointCount;
    _pointVertexes[p] = _positionR;
    _pointState[p] = 1.0f;
    const Color4B color(_displayedColor, 255);
    _colorPointer[p * 2] = color;
    _colorPointer[p * 2 + 1] = color;
    if (_fastMode && p > 0) {
        // A lone point has no direction, so its sides wait for the second point and both are
        // extruded together. From the third on, only the new point is computed.
        if (p > 1) {
            vertexLineToPolygon(_pointVertexes.data(), _stroke, _vertices.data(), p, 1);
        } else {
            vertexLineToPolygon(_pointVertexes.data(), _stroke, _vertices.data(), 0, 2);
        }
    }
    ++_pointCount;
}

// --- drawing

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_pointCount <= 1) {
        return;
    }
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    // The arrays are read when the command runs, not when it is queued, which is why onDraw tests
    // the point count again.
    _customCommand.func = [this, renderer]() { onDraw(renderer, _drawTransform); };
    renderer->addCommand(&_customCommand);
}

void MotionStreak::onDraw(Renderer* renderer, const Mat4& transform) {
    GLProgramState* state = getGLProgramState();
    if (state == nullptr || _pointCount <= 1) {
        return;
    }
    prepareClientArrayDraw(state, transform, _blendFunc, _texture,
                           {_vertices.data(), _texCoords.data(), _colorPointer.data(), 0});
    // Two vertices per point: 5 points make 10 vertices, a strip of 8 triangles.
    const auto vertexCount = static_cast<GLsizei>(_pointCount * 2);
    gl::calls.drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount);
    if (renderer != nullptr) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<uint64_t>(vertexCount));
    }
}

}  // namespace lark
