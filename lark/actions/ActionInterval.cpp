#include "lark/actions/ActionInterval.h"

#include <algorithm>
#include <cfloat>

#include "lark/base/ScriptEngineProtocol.h"

namespace lark {

float ActionInterval::heldDuration(float d) {
    // Written so that a duration that is not a number also becomes the minimum.
    return d >= FLT_EPSILON ? std::min(d, FLT_MAX) : FLT_EPSILON;
}

bool ActionInterval::initWithDuration(float d) {
    _duration = heldDuration(d);
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

ActionInterval* ActionInterval::clone() const {
    return nullptr;
}

ActionInterval* ActionInterval::reverse() const {
    return nullptr;
}

bool ActionInterval::isDone() const {
    return _elapsed >= _duration;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }

    float progress = _elapsed / _duration;
    if (progress > 0.0f && progress < 1.0f) {
        // within the run: kept as it is
    } else if (progress <= 0.0f) {
        progress = 0.0f;
    } else {
        progress = 1.0f;  // at or past the end, or not a number
    }

    if (sendUpdateToScript(this, &progress)) {
        return;
    }
    update(progress);
}

bool ActionInterval::sendUpdateToScript(Action* action, float* progress) const {
    // Only actions built under the script host ask, and only while an engine
    // is still installed to answer.
    return _scriptType == kScriptTypeJavascript &&
           ScriptEngineManager::getInstance()->getScriptEngine() != nullptr &&
           ScriptEngineManager::sendActionEventToScript(action, kActionUpdate, progress);
}

void ActionInterval::updateChild(FiniteTimeAction* child, float progress) const {
    if (!sendUpdateToScript(child, &progress)) {
        child->update(progress);
    }
}

void ActionInterval::setAmplitudeRate(float /*amplitude*/) {}

float ActionInterval::getAmplitudeRate() const {
    return 0.0f;
}

}  // namespace lark
