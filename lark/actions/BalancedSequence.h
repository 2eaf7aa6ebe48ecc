// A sequence of many actions that plays as Sequence::create's chain does,
// built as a balanced tree of pairs: a sequence runs, stops and dies by
// recursing into its children, so a list of a hundred thousand actions
// chained to the left would need as many stack frames; the balanced tree
// needs seventeen and times its children the same.
#pragma once

#include "lark/actions/Sequence.h"
#include "lark/base/Vector.h"

namespace lark {

// Null for an empty list or when a pair cannot be made; fewer than two
// actions are made as Sequence::create makes them. The left half takes the
// odd one, so that three actions nest as the chain would: ((a, b), c).
Sequence* balancedSequence(const Vector<FiniteTimeAction*>& actions);

}  // namespace lark
