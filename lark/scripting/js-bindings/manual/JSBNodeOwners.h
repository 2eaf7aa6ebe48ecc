// What the node and action bindings share: where they go (the owner
// lookups and installs of the core registration: nothing is defined on a
// class not registered yet), what their arguments stand for (the method
// support's lookups), and how long an array they walk.
#pragma once

#include <jsapi.h>

#include <cstdint>

#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

// The longest array a binding walks element by element. A script can give
// any length (a sparse array, a proxy): beyond this the walk would only
// spin or allocate without end, so longer arrays are refused.
constexpr uint32_t kJsbMaxArrayElements = 1u << 20;
