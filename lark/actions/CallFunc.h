// Calls back into game code at once, typically at a point of a sequence.
//
// The callback is either a function object or a member function called on
// a retained object (the selector form). The callback may remove actions or
// nodes, the running action included: the action manager keeps the running
// action alive until its step returns.
#pragma once

#include <functional>

#include "lark/actions/ActionInstant.h"

namespace lark {

using SEL_CallFunc = void (Ref::*)();

class CallFunc : public ActionInstant {
public:
    // Keeps a copy of the function; an empty function calls nothing.
    static CallFunc* create(const std::function<void()>& function);
    // Calls the selector on the retained selector target. Null (with a log
    // line) when either is null.
    static CallFunc* create(Ref* selectorTarget, SEL_CallFunc selector);

    CallFunc() = default;
    ~CallFunc() override;

    bool initWithFunction(const std::function<void()>& function);
    bool initWithTarget(Ref* selectorTarget, SEL_CallFunc selector);

    CallFunc* clone() const override;
    // A call has no opposite: the clone.
    CallFunc* reverse() const override;
    void update(float t) override;
    // The selector when one is set, otherwise the function when not empty.
    virtual void execute();

    Ref* getSelectorTarget() const { return _selectorTarget; }

protected:
    // Retains the object the selector form calls into.
    void setSelectorTarget(Ref* selectorTarget);

private:
    Ref* _selectorTarget = nullptr;
    SEL_CallFunc _selector = nullptr;
    std::function<void()> _function;
};

}  // namespace lark
