// Touch delegates: a script object whose onTouch(es)* methods hear the
// touches of an all-at-once (standard) or one-by-one (targeted) listener,
// registered by the script functions registerStandardDelegate,
// registerTargetedDelegate and unregisterTouchDelegate. The delegate map is
// keyed by script objects that collections move (a rooted GCHashMap with
// MovableCellHasher, emptied before the context goes); the first delegate
// of an object stays in the map. Main thread only.
#pragma once

#include <jsapi.h>

#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"

namespace lark {
class EventListenerTouchOneByOne;
class EventListenerTouchAllAtOnce;
}  // namespace lark

class JSTouchDelegate : public lark::Ref {
public:
    JSTouchDelegate() = default;
    ~JSTouchDelegate() override;

    // Unroots the previous object, keeps and roots the new one (through
    // jsb._root of the reference graph, and by the delegate itself).
    void setScriptObject(JS::HandleObject object);
    JSObject* getScriptObject() const;

    void registerStandardDelegate(int priority);
    // Began claims the touch exactly when the script returns true.
    void registerTargetedDelegate(int priority, bool swallowsTouches);
    // Removes both listeners and releases the delegate (normally its last
    // reference).
    void unregisterTouchDelegate();

    static void setDelegateForScriptObject(JS::HandleObject object, JSTouchDelegate* delegate);
    static JSTouchDelegate* getDelegateForScriptObject(JS::HandleObject object);
    static void removeDelegateForScriptObject(JS::HandleObject object);

private:
    void removeListeners();

    JSBPersistentValue _scriptObject;
    lark::EventListenerTouchOneByOne* _targetedListener = nullptr;
    lark::EventListenerTouchAllAtOnce* _standardListener = nullptr;
};

// The script functions (installed by the core registration).
bool JSB_registerStandardDelegate(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_registerTargetedDelegate(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_unregisterTouchDelegate(JSContext* cx, unsigned argc, JS::Value* vp);
