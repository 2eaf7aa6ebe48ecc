// A node that shows the part of a sprite's image that a percentage
// uncovers: a pie sweep clockwise from 12 o'clock around a midpoint
// (radial), or a rectangle growing from a midpoint (bar).
//
// The timer never draws the sprite itself. It keeps a fan (radial) or a
// strip (bar) of vertices in the sprite's unit square ("alpha space",
// (0, 0) the quad's bottom-left, (1, 1) its top-right), mapped onto the
// sprite quad's positions and texture coordinates, and draws them with the
// sprite's texture and blend function. The geometry is recomputed when the
// percentage or the sprite changes, and when the midpoint or the bar's
// change rate changes while there is geometry to show. Without a sprite
// the timer computes and draws nothing. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "lark/base/math/Vec2.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/VertexFormats.h"
#include "lark/scene/Node.h"

namespace lark {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type : int32_t {
        RADIAL = 0,
        BAR = 1,
    };

    // Autoreleased. A null sprite gives a timer that draws nothing until a
    // sprite is set.
    static ProgressTimer* create(Sprite* sprite);

    ProgressTimer();
    ~ProgressTimer() override;

    bool initWithSprite(Sprite* sprite);

    // Stored within [0, 100]; a value different from the argument last
    // stored recomputes the geometry.
    void setPercentage(float percentage);
    float getPercentage() const { return _percentage; }
    // Clamped into the unit square.
    void setMidpoint(const Vec2& point);
    const Vec2& getMidpoint() const { return _midpoint; }
    // Not clamped: (1, 0) grows in x only, (0, 1) in y only.
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return _barChangeRate; }
    // Both drop the geometry: nothing shows until the next recompute.
    void setType(Type type);
    Type getType() const { return _type; }
    void setReverseDirection(bool reverse);
    bool isReverseDirection() const { return _reverseDirection; }
    // Retained; the content size follows the sprite's.
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return _sprite; }

    // The geometry in the sprite's space; null and 0 when there is none.
    const V2F_C4B_T2F* getVertexData() const { return _vertexData.get(); }
    int32_t getVertexCount() const { return _vertexCount; }

    void setAnchorPoint(const Vec2& anchorPoint) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Colour and opacity are the sprite's.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    uint8_t getOpacity() const override;
    void setOpacity(uint8_t opacity) override;
    void updateColor() override;

    ProgressTimer(const ProgressTimer&) = delete;
    ProgressTimer& operator=(const ProgressTimer&) = delete;

private:
    void updateProgress();
    void updateRadial();
    void updateBar();
    void freeVertexData();
    void allocateVertexData(int32_t count);
    // A corner of the unit square: clockwise from the top-right, or
    // counter-clockwise from the top-left when reversed; (0, 0) past 3.
    Vec2 boundaryTexCoord(int32_t index) const;
    // Position and texture coordinate of an alpha point; the colour stays.
    void placeAtAlphaPoint(V2F_C4B_T2F* vertex, const Vec2& alpha) const;
    void onDraw(Renderer* renderer, const Mat4& transform);

    Type _type;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage;
    Sprite* _sprite;
    int32_t _vertexCount;
    std::unique_ptr<V2F_C4B_T2F[]> _vertexData;
    bool _reverseDirection;
    CustomCommand _customCommand;
    // The transform the queued command draws with; held here so the
    // command's function object stays small enough to bind without an
    // allocation every frame.
    Mat4 _drawTransform;
};

}  // namespace lark
