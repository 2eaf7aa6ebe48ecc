// What the node and action bindings share: where they go (the owner
// lookups and installs of the core registration: nothing is defined on a
// class not registered yet) and what their arguments stand for (the method
// support's lookups).
#pragma once

#include <jsapi.h>

#include <cstdint>

#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
