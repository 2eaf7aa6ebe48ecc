// Failures of bindings whose checks sit in a shared helper: the log line
// names the binding the script called, not the helper.
#pragma once

#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"

// Fails with "<binding> : Invalid Native Object", logged under `bindingName`.
#define JSB_GET_THIS_NATIVE_NAMED(T, var, cx, args, typeName, bindingName)                                \
    T* var = jsb_this_native<T>((args), (typeName));                                                      \
    if (var == nullptr) {                                                                                 \
        jsb_report_binding_failure((cx), __FILE__, __LINE__, (bindingName), "%s : Invalid Native Object", \
                                   (bindingName));                                                        \
        return false;                                                                                     \
    }
