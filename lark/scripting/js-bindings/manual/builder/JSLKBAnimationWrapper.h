// The completion callback a script installs on a builder document's
// animation manager: a function and its this-object, both linked to the
// manager's script object (the owner) and held through the host's
// moving-collector-safe handles. The manager retains the wrapper as its
// completion target and calls animationCompleteCallback after each
// completed sequence. Main thread only.
#pragma once

#include <jsapi.h>

#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"

class JSLKBAnimationWrapper : public JSCallbackWrapper {
public:
    explicit JSLKBAnimationWrapper(JS::HandleValue owner) : JSCallbackWrapper(owner) {}

    // Calls the function with the this-object and no arguments; nothing
    // when either is missing. A throwing function is reported.
    void animationCompleteCallback();
    // Unlinks the function and this-object from the owner (a replaced
    // wrapper's values no longer pile up on the manager's script object).
    void unlinkFromOwner();
};
