/*
 * Interpolates a float under a string key and delivers both to the target through
 * ActionTweenDelegate. startWithTarget() prepares the delta that valueAt() reads, so a start has
 * to come before the first update. The target is looked up again on each update rather than
 * remembered as a delegate.
 */
#include "lark/actions/ActionTween.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/scene/Node.h"

namespace lark {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to) {
    return createAutoreleased<ActionTween>(&ActionTween::initWithDuration, duration, key, from, to);
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to) {
    ActionInterval::initWithDuration(duration);
    _key = key;
    _from = from;
    _to = to;
    return true;
}

ActionTween* ActionTween::clone() const {
    return create(_duration, _key, _from, _to);
}

ActionTween* ActionTween::reverse() const {
    return create(_duration, _key, _to, _from);
}

void ActionTween::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
    _toldNoDelegate = false;
}

void ActionTween::update(float t) {
    // The cast also gives null for a null target, which returns below without a log line.
    auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target);
    if (delegate == nullptr) {
        // Only here: a script target took the steps before they came down.
        if (_target != nullptr && !_toldNoDelegate) {
            // Set before logging and cleared by the next start, so a long run does not log on
            // every frame.
            _toldNoDelegate = true;
            log("ActionTween: the target is not an ActionTweenDelegate and has no updateTweenAction; key "
                "\"%s\" "
                "goes nowhere",
                printableName(_key).c_str());
        }
        return;
    }
    delegate->updateTweenAction(valueAt(t), _key);
}

}  // namespace lark
