/*
 * Holds an item's enabled and selected flags and runs its action. activate() calls the native
 * callback first and then, for items of the secondary script type, sends a click event to the
 * script engine. Subclasses can swap child nodes through replaceChildSlot(), which keeps the
 * slot's reference and the child list in step.
 */
#include "lark/menu/MenuItem.h"

#include <cstdio>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/ScriptEngineProtocol.h"

namespace lark {

MenuItem* MenuItem::create() {
    return create(Callback());
}

MenuItem* MenuItem::create(const Callback& callback) {
    return createAutoreleased<MenuItem>(&MenuItem::initWithCallback, callback);
}

MenuItem::MenuItem() : _selected(false), _enabled(false) {}

MenuItem::~MenuItem() = default;

bool MenuItem::initWithCallback(const Callback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    // The constructor leaves this false, so activate() does nothing before initialisation.
    _enabled = true;
    _selected = false;
    return true;
}

std::string MenuItem::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<MenuItem | tag = %d>", _tag);
    return text;
}

void MenuItem::activate() {
    if (!_enabled) {
        return;
    }
    // The callback may remove this item from its menu (releasing it) or
    // replace itself: both the item and the function outlive the call.
    const ScopedRetain self(this);
    if (_callback) {
        const Callback callback = _callback;
        callback(this);
    }
    // The enabled flag was read once at the top, so a callback that disables the item does not
    // hold back this event.
    if (_scriptType == kScriptTypeSecondary) {
        ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
        if (engine != nullptr) {
            // The data and the event live on this stack frame and are valid only until
            // sendScriptEvent() returns.
            MenuItemScriptData data{this};
            ScriptEventRecord event(kMenuClickedScriptEvent, &data);
            engine->sendScriptEvent(&event);
        }
    }
}

void MenuItem::selected() {
    _selected = true;
}

void MenuItem::unselected() {
    _selected = false;
}

void MenuItem::setEnabled(bool enabled) {
    _enabled = enabled;
}

// The slot owns a reference besides the child list's, hence the retain() here and the release() of
// the old node. Passing null empties the slot. The node already in the slot has a parent, so
// passing it again is refused.
bool MenuItem::replaceChildSlot(Node** slot, Node* child, const char* operation, const char* what) {
    if (child != nullptr) {
        if (child->getParent() != nullptr) {
            log("%s: the %s already has a parent; the item keeps its %s", operation, what, what);
            return false;
        }
        addChild(child);
        child->setAnchorPoint(Vec2::ZERO);
        child->retain();
    }
    Node* old = *slot;
    *slot = child;
    if (old != nullptr) {
        removeChild(old, true);
        old->release();
    }
    return true;
}

// In the parent's coordinates, without scale: position (100, 50), size 80 x 20 and anchor (0.5,
// 0.5) give origin (60, 40).
Rect MenuItem::rect() const {
    return Rect(_position.x - _contentSize.width * _anchorPoint.x,
                _position.y - _contentSize.height * _anchorPoint.y, _contentSize.width, _contentSize.height);
}

}  // namespace lark
