// Tweens a named value that is not a node property: every update hands the
// current value and its key to the target, which must implement
// ActionTweenDelegate and decides what the key means. A tween made by a
// script reaches a script target through the script engine instead (its
// steps go there first): the target's script `updateTweenAction` takes
// them.
#pragma once

#include <string>

#include "lark/actions/ActionInterval.h"

namespace lark {

class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

class ActionTween : public ActionInterval {
public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);

    ActionTween() = default;

    bool initWithDuration(float duration, const std::string& key, float from, float to);

    const std::string& getKey() const { return _key; }
    // The value at progress t (0 to 1) of the run started last; exactly
    // `to` at 1.
    float valueAt(float t) const { return _to - _delta * (1.0f - t); }

    ActionTween* clone() const override;
    // From and to exchanged.
    ActionTween* reverse() const override;
    void startWithTarget(Node* target) override;
    // A target that is not a delegate is logged once per run; its updates
    // go nowhere.
    void update(float t) override;

private:
    std::string _key;
    float _from = 0.0f;
    float _to = 0.0f;
    float _delta = 0.0f;
    bool _toldNoDelegate = false;
};

}  // namespace lark
