// lark::extension::Control: flags and state, the touch listener, and the
// dispatch of control events to target-action pairs.
#include "lark/extensions/Control.h"

#include <new>
#include <vector>

#include "lark/base/ScopedRetain.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/Touch.h"
#include "lark/extensions/Invocation.h"
#include "lark/extensions/NodeVisibility.h"

namespace lark {
namespace extension {

namespace {

// The script event a control sends with its events (beside the engine
// core's kinds of ScriptEventType).
constexpr int32_t kControlScriptEvent = 8;
// The script kind whose engine hears control events.
constexpr int32_t kSecondaryScriptKind = 1;

void sendControlScriptEvent(Control* control, const int* events) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine == nullptr) {
        return;
    }
    ControlScriptData data{control, events};
    ScriptEventRecord record(kControlScriptEvent, &data);
    engine->sendScriptEvent(&record);
}

}  // namespace

Control* Control::create() {
    return createAutoreleased<Control>();
}

Control::Control() = default;

Control::~Control() = default;

bool Control::init() {
    if (!Layer::init()) {
        return false;
    }
    _state = IDLE;
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    // One listener that swallows what it claims, ordered by this control
    // in the scene graph; it calls the virtual handlers.
    setTouchMode(kTouchesOneByOne);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

void Control::setOpacityModifyRGB(bool value) {
    _isOpacityModifyRGB = value;
    const Vector<Node*> children(getChildren());
    for (Node* child : children) {
        child->setOpacityModifyRGB(value);
    }
}

bool Control::onTouchBegan(Touch* /*touch*/, Event* /*event*/) {
    return false;
}

void Control::onTouchMoved(Touch* /*touch*/, Event* /*event*/) {}

void Control::onTouchEnded(Touch* /*touch*/, Event* /*event*/) {}

void Control::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    _state = enabled ? IDLE : INACTIVE;
    needsLayout();
}

void Control::setSelected(bool selected) {
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    needsLayout();
}

bool Control::hasVisibleParents() const {
    return allVisibleFrom(getParent());
}

Vec2 Control::getTouchLocation(Touch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

bool Control::isTouchInside(Touch* touch) {
    const Vec2 location =
        _parent != nullptr ? _parent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
    return getBoundingBox().containsPoint(location);
}

// --- events

void Control::sendActionsForControlEvents(int events) {
    ScopedRetain keep(this);
    ++_dispatchDepth;
    for (int bit = 0; bit < kEventBitCount; ++bit) {
        if ((events & (1 << bit)) == 0) {
            continue;
        }
        // A snapshot: callbacks may add or remove pairs meanwhile. Pairs
        // removed during a dispatch stay alive (retired) until it ends, so
        // the snapshot need not hold references of its own.
        const Vector<Invocation*>& list = invocationsForEvent(1 << bit);
        const std::vector<Invocation*> invocations(list.begin(), list.end());
        for (Invocation* invocation : invocations) {
            invocation->callAction(this);
        }
        if (getScriptType() == kSecondaryScriptKind) {
            sendControlScriptEvent(this, &events);
        }
    }
    if (--_dispatchDepth == 0) {
        _retiredInvocations.clear();
    }
}

void Control::addTargetWithActionForControlEvents(Ref* target, ActionHandler action, int events) {
    for (int bit = 0; bit < kEventBitCount; ++bit) {
        if ((events & (1 << bit)) != 0) {
            addTargetForEvent(target, action, 1 << bit);
        }
    }
}

void Control::removeTargetWithActionForControlEvents(Ref* target, ActionHandler action, int events) {
    for (int bit = 0; bit < kEventBitCount; ++bit) {
        if ((events & (1 << bit)) != 0) {
            removeTargetForEvent(target, action, 1 << bit);
        }
    }
}

Vector<Invocation*>& Control::invocationsForEvent(int eventBit) {
    return _dispatchTable[eventBit];
}

void Control::addTargetForEvent(Ref* target, ActionHandler action, int eventBit) {
    if (Invocation* invocation = Invocation::create(target, action, eventBit)) {
        invocationsForEvent(eventBit).pushBack(invocation);
    }
}

void Control::removeTargetForEvent(Ref* target, ActionHandler action, int eventBit) {
    Vector<Invocation*>& invocations = invocationsForEvent(eventBit);
    if (_dispatchDepth > 0) {
        // A dispatch may still call them: kept until it ends.
        for (Invocation* invocation : invocations) {
            _retiredInvocations.pushBack(invocation);
        }
    }
    if (target == nullptr && action == nullptr) {
        invocations.clear();
        return;
    }
    std::vector<Invocation*> matches;
    for (Invocation* invocation : invocations) {
        const bool sameTarget = target == nullptr || invocation->getReceiver() == target;
        const bool sameAction = action == nullptr || invocation->getHandler() == action;
        if (sameTarget && sameAction) {
            matches.push_back(invocation);
        }
    }
    for (Invocation* match : matches) {
        invocations.eraseObject(match);
    }
}

// --- invocations

Invocation* Invocation::create(Ref* target, Control::ActionHandler action, int eventBit) {
    auto* invocation = new (std::nothrow) Invocation(target, action, eventBit);
    if (invocation != nullptr) {
        invocation->autorelease();
    }
    return invocation;
}

void Invocation::callAction(Ref* sender) {
    if (_target != nullptr && _action != nullptr) {
        (_target->*_action)(sender, static_cast<Control::EventFlag>(_eventFlag));
    }
}

}  // namespace extension
}  // namespace lark
