// One target-action pair of a control for one event bit. The target is not
// retained: whoever registered it removes it before it goes.
#pragma once

#include "lark/base/Ref.h"
#include "lark/extensions/Control.h"

namespace lark {
namespace extension {

class Invocation : public Ref {
public:
    // Autoreleased.
    static Invocation* create(Ref* target, Control::ActionHandler action, int eventBit);

    Invocation(Ref* target, Control::ActionHandler action, int eventBit)
        : _action(action), _target(target), _eventFlag(eventBit) {}

    virtual Control::ActionHandler getHandler() const { return _action; }
    virtual Ref* getReceiver() const { return _target; }
    virtual int getEventFlag() const { return _eventFlag; }

    // The action on the target with the sender and the bit; nothing when
    // either is null.
    void callAction(Ref* sender);

private:
    Control::ActionHandler _action;
    Ref* _target;
    int _eventFlag;
};

}  // namespace extension
}  // namespace lark
