// A fading textured ribbon behind a moving point.
//
// The node stays at its parent's origin: its position setters move only
// the streak's head. Every frame (update) the points age and the faded ones
// go, the head joins as a new point when it has moved far enough, and the
// polyline is extruded into a triangle strip of the stroke's width, the
// texture running across it in u and along it in v. A point's opacity
// falls from 255 to 0 over the fade time. The arrays are sized once, for
// as many points as live through one fade at the director's frame rate.
// A fade that is not positive (or so long that the arrays would be absurd)
// gives a streak that keeps and draws nothing, with a log line. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Vec2.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/VertexFormats.h"
#include "lark/scene/Node.h"
#include "lark/scene/TextureProtocol.h"

namespace lark {

class Texture2D;

class MotionStreak : public Node, public TextureProtocol {
public:
    // Autoreleased; the first loads the texture through the director's
    // texture cache. minSeg -1 means stroke / 5.
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path);
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                Texture2D* texture);

    MotionStreak();
    ~MotionStreak() override;

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    // TextureProtocol, in its order.
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;

    // The colour, given to every live vertex; their alpha stays.
    void tintWithColor(const Color3B& color);
    // Forgets every point.
    void reset();

    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    bool isFastMode() const { return _fastMode; }
    void setStroke(float stroke) { _stroke = stroke; }
    float getStroke() const { return _stroke; }
    void setStartingPositionInitialized(bool initialized) { _startingPositionInitialized = initialized; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }

    // For inspection: the live points and the strip.
    unsigned int getPointCount() const { return _pointCount; }
    unsigned int getMaxPoints() const { return _maxPoints; }
    const Vec2* getPoints() const { return _pointVertexes.data(); }
    const Vec2* getStripVertices() const { return _vertices.data(); }
    const Color4B* getStripColors() const { return _colorPointer.data(); }
    const Tex2F* getStripTexCoords() const { return _texCoords.data(); }

    // The head, not the node.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    const Vec2& getPosition() const override { return _positionR; }
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override { return _positionR.x; }
    void setPositionY(float y) override;
    float getPositionY() const override { return _positionR.y; }
    Vec3 getPosition3D() const override;

    // The streak's opacity comes from its points' age alone.
    uint8_t getOpacity() const override { return 0; }
    void setOpacity(uint8_t /*opacity*/) override {}
    void setOpacityModifyRGB(bool /*value*/) override {}
    bool isOpacityModifyRGB() const override { return false; }

    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    MotionStreak(const MotionStreak&) = delete;
    MotionStreak& operator=(const MotionStreak&) = delete;

private:
    void onDraw(Renderer* renderer, const Mat4& transform);
    // Ages the points and drops the faded ones, keeping their order.
    void agePoints(float delta);
    bool headIsFarEnough() const;
    void appendHead();

    bool _fastMode;
    bool _startingPositionInitialized;
    Texture2D* _texture;
    BlendFunc _blendFunc;
    Vec2 _positionR;
    float _stroke;
    float _fadeDelta;
    float _minSeg;
    unsigned int _maxPoints;
    unsigned int _pointCount;
    unsigned int _previousPointCount;
    std::vector<Vec2> _pointVertexes;
    std::vector<float> _pointState;
    std::vector<Vec2> _vertices;
    std::vector<Color4B> _colorPointer;
    std::vector<Tex2F> _texCoords;
    CustomCommand _customCommand;
    // The transform the queued command draws with; held here so the
    // command's function object stays small enough to bind without an
    // allocation every frame.
    Mat4 _drawTransform;
};

}  // namespace lark
