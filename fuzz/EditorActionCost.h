// What the older editor actions of a file keep, counted again from what
// they hold as UiReadBudget counts it while they are read: each action
// object and node at its size, each keyframe at the size of the smallest
// keyframe class, each tween parameter at a float's. A read charged no
// less, so this stays within its bound.
#pragma once

#include <cstdint>

#include "lark/base/Vector.h"
#include "lark/studio/ActionObject.h"

namespace lark {
namespace fuzz {

int64_t keptActionBytes(const Vector<larkstudio::ActionObject*>& actions);

}  // namespace fuzz
}  // namespace lark
