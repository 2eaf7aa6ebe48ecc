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
    if (target != nullptr && dynamic_cast<ActionTweenDelegate*>(target) == nullptr) {
        log("ActionTween: the target is not an ActionTweenDelegate; key \"%s\" goes nowhere",
            printableName(_key).c_str());
    }
}

void ActionTween::update(float t) {
    auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target);
    if (delegate == nullptr) {
        return;
    }
    // In this form progress 1 gives exactly `to`.
    delegate->updateTweenAction(_to - _delta * (1.0f - t), _key);
}

}  // namespace lark
