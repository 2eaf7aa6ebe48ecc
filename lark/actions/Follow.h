// Keeps a followed node in view by moving the action's target (usually the
// layer that holds the followed node) the other way.
//
// Without a world rectangle the followed point stays at the screen centre
// (plus the offset). With one, the target's position is held inside limits
// that keep the screen within the world; a world no larger than the screen
// in both directions pins the target. The action ends when the followed
// node leaves the running scene.
#pragma once

#include "lark/base/math/Rect.h"
#include "lark/base/math/Vec2.h"
#include "lark/scene/Action.h"

namespace lark {

class Follow : public Action {
public:
    // Null (with a log line) for a null node. An all-zero rectangle means
    // no world limits.
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);
    static Follow* createWithOffset(Node* followedNode, float offsetX, float offsetY,
                                    const Rect& rect = Rect::ZERO);

    Follow() = default;
    ~Follow() override;

    bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);
    // Reads the window size now: the limits do not follow later changes.
    bool initWithTargetAndOffset(Node* followedNode, float offsetX, float offsetY,
                                 const Rect& rect = Rect::ZERO);

    Follow* clone() const override;
    // Following has no opposite: the same as clone().
    Follow* reverse() const override;
    // Done once the followed node is not running.
    bool isDone() const override;
    void stop() override;
    // The time step is not used.
    void step(float dt) override;

    bool isBoundarySet() const { return _boundarySet; }
    void setBoundarySet(bool value) { _boundarySet = value; }

private:
    Node* _followedNode = nullptr;
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _offsetX = 0.0f;
    float _offsetY = 0.0f;
    Rect _worldRect;
};

}  // namespace lark
