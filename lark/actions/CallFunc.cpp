/*
 * Wraps a call as an action, either a function object or a member function on a Ref. Whichever
 * init ran decides which fields are set, and clone and execute choose their branch by them.
 */
#include "lark/actions/CallFunc.h"

#include "lark/base/Log.h"

namespace lark {

CallFunc* CallFunc::create(const std::function<void()>& function) {
    return createAutoreleased<CallFunc>(&CallFunc::initWithFunction, function);
}

CallFunc* CallFunc::create(Ref* selectorTarget, SEL_CallFunc selector) {
    return createAutoreleased<CallFunc>(&CallFunc::initWithTarget, selectorTarget, selector);
}

CallFunc::~CallFunc() {
    if (_selectorTarget != nullptr) {
        _selectorTarget->release();
    }
}

bool CallFunc::initWithFunction(const std::function<void()>& function) {
    _function = function;
    return true;
}

bool CallFunc::initWithTarget(Ref* selectorTarget, SEL_CallFunc selector) {
    // Either missing would make execute() call through a null pointer.
    if (selectorTarget == nullptr || selector == nullptr) {
        log("CallFunc::initWithTarget error: selector target or selector is nullptr!");
        return false;
    }
    // Retained, so the object outlives the action's use of it; the destructor releases it.
    setSelectorTarget(selectorTarget);
    _selector = selector;
    return true;
}

void CallFunc::setSelectorTarget(Ref* selectorTarget) {
    assignRetained(_selectorTarget, selectorTarget);
}

CallFunc* CallFunc::clone() const {
    // Only the selector form has a target, so its presence tells which create to use.
    if (_selectorTarget != nullptr) {
        return create(_selectorTarget, _selector);
    }
    return create(_function);
}

CallFunc* CallFunc::reverse() const {
    return clone();
}

// Progress is ignored: every update makes the call once.
void CallFunc::update(float /*t*/) {
    execute();
}

void CallFunc::execute() {
    // The selector goes first; an empty function is skipped, since calling it would throw.
    if (_selector != nullptr) {
        (_selectorTarget->*_selector)();
    } else if (_function) {
        _function();
    }
}

}  // namespace lark
