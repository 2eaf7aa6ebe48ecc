/*
 * Two callback forms share one action: a selector called on the target retained through the base
 * class, or a function object held here. Whichever init ran decides what execute() calls, and both
 * forms are handed _target.
 */
#include "lark/actions/CallFuncN.h"

#include "lark/base/Log.h"

namespace lark {

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& function) {
    return createAutoreleased<CallFuncN>(&CallFuncN::initWithFunction, function);
}

CallFuncN* CallFuncN::create(Ref* selectorTarget, SEL_CallFuncN selector) {
    return createAutoreleased<CallFuncN>(&CallFuncN::initWithTarget, selectorTarget, selector);
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& function) {
    _functionN = function;
    return true;
}

bool CallFuncN::initWithTarget(Ref* selectorTarget, SEL_CallFuncN selector) {
    // Either missing would make execute() call through a null pointer.
    if (selectorTarget == nullptr || selector == nullptr) {
        log("CallFuncN::initWithTarget error: selector target or selector is nullptr!");
        return false;
    }
    setSelectorTarget(selectorTarget);
    _selectorN = selector;
    return true;
}

// A selector target marks the selector form, since only initWithTarget sets one. The clone calls
// into the same object, not a copy of it; without a target the function is copied, even an empty
// one.
CallFuncN* CallFuncN::clone() const {
    if (getSelectorTarget() != nullptr) {
        return create(getSelectorTarget(), _selectorN);
    }
    return create(_functionN);
}

CallFuncN* CallFuncN::reverse() const {
    return clone();
}

void CallFuncN::execute() {
    if (_selectorN != nullptr) {
        (getSelectorTarget()->*_selectorN)(_target);
    } else if (_functionN) {
        _functionN(_target);
    }
}

}  // namespace lark
