/*
 * Carries touches from the engine's event dispatcher to script objects. The two register functions
 * create a reference-counted delegate, attach a touch listener, give it its target object and
 * enter the pair in a file-wide table. The listener callbacks hold a bare pointer to the delegate,
 * look up its script object when a touch comes and hand touch and object to ScriptingCore.
 * Unregistering runs the other way: table entry out, listeners off, reference released. The table
 * is built on first use and torn down with the script context, which also unregisters the
 * delegates still in it.
 */
#include "lark/scripting/js-bindings/manual/JSTouchDelegate.h"

#include <js/GCHashTable.h>
#include <js/GCPolicyAPI.h>

#include <memory>
#include <vector>

#include "lark/base/EventListenerTouch.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

// The rooted table traces its values as well as its keys. Delegates are plain C++ objects, so
// tracing skips them, and an entry does not keep its delegate alive.
template <>
struct JS::GCPolicy<JSTouchDelegate*> : public JS::IgnoreGCPolicy<JSTouchDelegate*> {};

namespace {

using DelegateTable = JS::GCHashMap<JS::Heap<JSObject*>, JSTouchDelegate*,
                                    js::MovableCellHasher<JS::Heap<JSObject*>>, js::SystemAllocPolicy>;

// Pairs the table with the context that roots it, so that delegates() can tell when a different
// context has taken over.
struct DelegateMap {
    JSContext* cx;
    JS::PersistentRooted<DelegateTable> map;
    explicit DelegateMap(JSContext* context) : cx(context), map(context) {}
};

std::unique_ptr<DelegateMap> s_delegates;

// Gives the table of the current context, creating it on first use, or nullptr when there is no
// engine or context; callers must check.
DelegateTable* delegates() {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSContext* cx = host != nullptr ? host->getGlobalContext() : nullptr;
    if (cx == nullptr) {
        return nullptr;
    }
    if (s_delegates == nullptr || s_delegates->cx != cx) {
        s_delegates = std::make_unique<DelegateMap>(cx);
        // Delegates still registered when the engine goes are unregistered.
        host->addContextTeardown([] {
            // The delegates are copied out first because the reset below destroys the table being
            // walked.
            std::vector<JSTouchDelegate*> registered;
            for (DelegateTable::Range r = s_delegates->map.get().all(); !r.empty(); r.popFront()) {
                registered.push_back(r.front().value());
            }
            // The rooted table has to go while its context still exists, and before the releases
            // below, which may run delegate destructors.
            s_delegates.reset();
            for (JSTouchDelegate* delegate : registered) {
                delegate->unregisterTouchDelegate();
            }
        });
    }
    return &s_delegates->map.get();
}

lark::EventDispatcher* dispatcher() {
    return lark::Director::getInstance()->getEventDispatcher();
}

}  // namespace

// Listeners come off first, since their callbacks captured `this`. The script object is unrooted
// just when a context is left to do it in.
JSTouchDelegate::~JSTouchDelegate() {
    removeListeners();
    JSContext* cx =
        ScriptingCore::getInstance() != nullptr ? ScriptingCore::getInstance()->getGlobalContext() : nullptr;
    if (cx != nullptr && !_scriptObject.isNullOrUndefined()) {
        JS::RootedValue previous(cx, _scriptObject.get());
        jsb_unroot_script_value(previous);
    }
}

void JSTouchDelegate::setScriptObject(JS::HandleObject object) {
    JSContext* cx = ScriptingCore::getInstance()->getGlobalContext();
    if (cx == nullptr) {
        return;
    }
    // Each root call is paired with one unroot: the old object's is undone before the value is
    // overwritten, as afterwards nothing here would remember it. A null object leaves the delegate
    // without a target.
    if (!_scriptObject.isNullOrUndefined()) {
        JS::RootedValue previous(cx, _scriptObject.get());
        jsb_unroot_script_value(previous);
    }
    _scriptObject.set(JS::ObjectOrNullValue(object));
    if (object != nullptr) {
        JS::RootedValue value(cx, JS::ObjectValue(*object));
        jsb_root_script_value(value);
    }
}

// The result is a bare pointer that a collection can make stale, so callers root it before running
// anything that may collect.
JSObject* JSTouchDelegate::getScriptObject() const {
    const JS::Value value = _scriptObject.get();
    return value.isObject() ? &value.toObject() : nullptr;
}

// Clearing the pointers makes a second call harmless: unregisterTouchDelegate() comes here, and
// the destructor does again when the release is the last one.
void JSTouchDelegate::removeListeners() {
    if (_standardListener != nullptr) {
        dispatcher()->removeEventListener(_standardListener);
        _standardListener->release();
        _standardListener = nullptr;
    }
    if (_targetedListener != nullptr) {
        dispatcher()->removeEventListener(_targetedListener);
        _targetedListener->release();
        _targetedListener = nullptr;
    }
}

// Registering again replaces the earlier listener, so a delegate has at most one of this kind.
void JSTouchDelegate::registerStandardDelegate(int priority) {
    if (_standardListener != nullptr) {
        dispatcher()->removeEventListener(_standardListener);
        _standardListener->release();
    }
    _standardListener = lark::EventListenerTouchAllAtOnce::create();
    // This reference keeps the pointer valid until the matching release() in removeListeners() or
    // in a repeated registration.
    _standardListener->retain();
    // Builds the callback for one phase: 0 began, 1 moved, 2 ended, 3 cancelled. It captures
    // `this` without a reference, so the listener must be off the dispatcher before the delegate
    // dies.
    auto deliver = [this](int kind) {
        return [this, kind](const std::vector<lark::Touch*>& touches, lark::Event*) {
            ScriptingCore* host = ScriptingCore::getInstance();
            JSContext* cx = host->getGlobalContext();
            if (cx == nullptr || getScriptObject() == nullptr) {
                return;
            }
            // Rooted because the dispatch runs script, which may collect and move the object. The
            // handler may also unregister this delegate, so nothing after the dispatch reads
            // `this`.
            JS::RootedObject object(cx, getScriptObject());
            host->dispatchTouchesToDelegate(kind, touches, object);
        };
    };
    _standardListener->onTouchesBegan = deliver(0);
    _standardListener->onTouchesMoved = deliver(1);
    _standardListener->onTouchesEnded = deliver(2);
    _standardListener->onTouchesCancelled = deliver(3);
    dispatcher()->addEventListenerWithFixedPriority(_standardListener, priority);
}

void JSTouchDelegate::registerTargetedDelegate(int priority, bool swallowsTouches) {
    if (_targetedListener != nullptr) {
        dispatcher()->removeEventListener(_targetedListener);
        _targetedListener->release();
    }
    _targetedListener = lark::EventListenerTouchOneByOne::create();
    _targetedListener->retain();
    _targetedListener->setSwallowTouches(swallowsTouches);
    // Written apart from the other three phases because it must answer whether the touch is
    // claimed. A missing context or target counts as unclaimed.
    _targetedListener->onTouchBegan = [this](lark::Touch* touch, lark::Event*) {
        ScriptingCore* host = ScriptingCore::getInstance();
        JSContext* cx = host->getGlobalContext();
        if (cx == nullptr || getScriptObject() == nullptr) {
            return false;
        }
        JS::RootedObject object(cx, getScriptObject());
        JS::RootedValue claimed(cx);
        host->dispatchTouchToDelegate(0, touch, object, &claimed);
        // Tested without JavaScript's truthiness: a handler returning 1, or nothing, does not
        // claim the touch.
        return claimed.isBoolean() && claimed.toBoolean();
    };
    auto deliver = [this](int kind) {
        return [this, kind](lark::Touch* touch, lark::Event*) {
            ScriptingCore* host = ScriptingCore::getInstance();
            JSContext* cx = host->getGlobalContext();
            if (cx == nullptr || getScriptObject() == nullptr) {
                return;
            }
            JS::RootedObject object(cx, getScriptObject());
            host->dispatchTouchToDelegate(kind, touch, object);
        };
    };
    _targetedListener->onTouchMoved = deliver(1);
    _targetedListener->onTouchEnded = deliver(2);
    _targetedListener->onTouchCancelled = deliver(3);
    dispatcher()->addEventListenerWithFixedPriority(_targetedListener, priority);
}

// The release may delete this object, so it comes last and no member may be touched after it.
void JSTouchDelegate::unregisterTouchDelegate() {
    removeListeners();
    release();
}

void JSTouchDelegate::setDelegateForScriptObject(JS::HandleObject object, JSTouchDelegate* delegate) {
    DelegateTable* map = delegates();
    if (map == nullptr || object == nullptr) {
        return;
    }
    // The AddPtr holds the slot found for the object and is good only while the table stays
    // unchanged, so the add follows at once.
    DelegateTable::AddPtr found = map->lookupForAdd(object);
    if (!found) {
        (void)map->add(found, object, delegate);
    }
}

JSTouchDelegate* JSTouchDelegate::getDelegateForScriptObject(JS::HandleObject object) {
    DelegateTable* map = delegates();
    // A default Ptr tests false, so no context, a null object and an unknown object all end in
    // nullptr.
    DelegateTable::Ptr found =
        map != nullptr && object != nullptr ? map->lookup(object) : DelegateTable::Ptr();
    return found ? found->value() : nullptr;
}

// Drops the entry alone; the delegate's listeners and reference are left to the caller.
void JSTouchDelegate::removeDelegateForScriptObject(JS::HandleObject object) {
    DelegateTable* map = delegates();
    if (map != nullptr && object != nullptr) {
        map->remove(object);
    }
}

// --- script functions -----------------------------------------------------------------

bool JSB_registerStandardDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 1 || argc > 2) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 2);
    }
    int priority = 1;
    if (argc == 2 && !jsval_to_int32(cx, args[1], &priority)) {
        JS_ReportErrorUTF8(cx, "Error processing arguments");
        return false;
    }
    JS::RootedObject target(cx, args[0].isObject() ? &args[0].toObject() : nullptr);
    // The reference made by `new` is not released here; unregisterTouchDelegate() gives it up
    // later.
    auto* delegate = new JSTouchDelegate();
    delegate->registerStandardDelegate(priority);
    delegate->setScriptObject(target);
    JSTouchDelegate::setDelegateForScriptObject(target, delegate);
    args.rval().setUndefined();
    return true;
}

bool JSB_registerTargetedDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 3) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 3);
    }
    int priority = 0;
    // The argument order differs from the standard function: priority, swallow flag, then target,
    // all three required.
    if (!jsval_to_int32(cx, args[0], &priority)) {
        JS_ReportErrorUTF8(cx, "Error processing arguments");
        return false;
    }
    // Takes true or a nonzero number: 1 swallows, while 0 and the string "true" do not.
    const bool swallows = args[1].isTrue() || (args[1].isNumber() && args[1].toNumber() != 0);
    JS::RootedObject target(cx, args[2].isObject() ? &args[2].toObject() : nullptr);
    auto* delegate = new JSTouchDelegate();
    delegate->registerTargetedDelegate(priority, swallows);
    delegate->setScriptObject(target);
    JSTouchDelegate::setDelegateForScriptObject(target, delegate);
    args.rval().setUndefined();
    return true;
}

bool JSB_unregisterTouchDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 1);
    }
    JS::RootedObject target(cx, args[0].isObject() ? &args[0].toObject() : nullptr);
    if (JSTouchDelegate* delegate = JSTouchDelegate::getDelegateForScriptObject(target)) {
        // The entry goes first because the next call may delete the delegate, and the table would
        // then hold a dangling pointer. An object with no delegate is passed over without an
        // error.
        JSTouchDelegate::removeDelegateForScriptObject(target);
        delegate->unregisterTouchDelegate();
    }
    args.rval().setUndefined();
    return true;
}
