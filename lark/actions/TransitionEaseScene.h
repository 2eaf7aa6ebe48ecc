// What a transition implements to wrap its main action in an easing action.
#pragma once

namespace lark {

class ActionInterval;

class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;

    // The action to run in place of `action`: an easing wrapper around it,
    // or `action` itself.
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

}  // namespace lark
