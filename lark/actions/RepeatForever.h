// Runs an interval action again and again until it is removed.
//
// Time stepped past the end of one pass carries into the next. It only
// repeats when the action manager steps it directly: inside a Sequence or
// Spawn it has no duration and its update does nothing.
#pragma once

#include "lark/actions/ActionInterval.h"

namespace lark {

class RepeatForever : public ActionInterval {
public:
    // Null (with a log line) for a null action.
    static RepeatForever* create(ActionInterval* action);

    RepeatForever() = default;
    ~RepeatForever() override;

    bool initWithAction(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    // Never done.
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;

    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

private:
    ActionInterval* _innerAction = nullptr;
};

}  // namespace lark
