// Grid3D effects centred on a point: Lens3D (a lens bulging the node
// towards the viewer, or away when concave, computed again only when its
// position moves) and Twirl (vertices turned about the point, more the
// further their cell lies from the grid's centre).
#pragma once

#include <cstdint>

#include "lark/actions/GridAction.h"
#include "lark/actions/GridEffectSupport.h"

namespace lark {

class Lens3D : public Grid3DAction {
public:
    static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius);

    float getLensEffect() const { return _lensEffect; }
    // Seen once the position moves.
    void setLensEffect(float lensEffect) { _lensEffect = lensEffect; }
    void setConcave(bool concave) { _concave = concave; }
    const Vec2& getPosition() const { return _position; }
    // A position further than FLT_EPSILON from the current one makes the
    // next update compute the lens again.
    void setPosition(const Vec2& position);

    Lens3D* clone() const override;
    void update(float t) override;

private:
    Vec2 _position;
    float _radius = 0.0f;
    float _lensEffect = 0.7f;
    bool _concave = false;
    bool _dirty = false;
};

class Twirl : public AmplitudeGridAction<Grid3DAction> {
public:
    static Twirl* create(float duration, const Size& gridSize, const Vec2& position, uint32_t twirls,
                         float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, uint32_t twirls,
                          float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }

    Twirl* clone() const override;
    void update(float t) override;

private:
    Vec2 _position;
    uint32_t _twirls = 0;
};

}  // namespace lark
