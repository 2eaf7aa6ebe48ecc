// Calls back into game code at once, passing the node the action runs on
// (inside a TargetedAction, the forced target).
#pragma once

#include <functional>

#include "lark/actions/CallFunc.h"

namespace lark {

class Node;

using SEL_CallFuncN = void (Ref::*)(Node*);

class CallFuncN : public CallFunc {
public:
    // Keeps a copy of the function; an empty function calls nothing.
    static CallFuncN* create(const std::function<void(Node*)>& function);
    // Calls the selector on the retained selector target. Null (with a log
    // line) when either is null.
    static CallFuncN* create(Ref* selectorTarget, SEL_CallFuncN selector);

    CallFuncN() = default;

    bool initWithFunction(const std::function<void(Node*)>& function);
    bool initWithTarget(Ref* selectorTarget, SEL_CallFuncN selector);

    CallFuncN* clone() const override;
    CallFuncN* reverse() const override;
    void execute() override;

private:
    SEL_CallFuncN _selectorN = nullptr;
    std::function<void(Node*)> _functionN;
};

}  // namespace lark
