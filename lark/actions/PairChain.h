// Sequences and spawns of many actions are built as a left-leaning chain
// of pairs: ((a, b), c), d ... The list ends at its first null. A single
// action is paired with an action that does nothing, so the result is
// always a pair.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "lark/actions/ExtraAction.h"
#include "lark/base/Vector.h"

namespace lark {

class FiniteTimeAction;

template <typename Pair>
Pair* chainInPairs(std::initializer_list<FiniteTimeAction*> actions) {
    auto it = actions.begin();
    if (it == actions.end() || *it == nullptr) {
        return nullptr;
    }
    FiniteTimeAction* first = *it++;
    if (it == actions.end() || *it == nullptr) {
        return Pair::createWithTwoActions(first, ExtraAction::create());
    }
    Pair* chain = nullptr;
    FiniteTimeAction* previous = first;
    for (; it != actions.end() && *it != nullptr; ++it) {
        chain = Pair::createWithTwoActions(previous, *it);
        if (chain == nullptr) {
            return nullptr;
        }
        previous = chain;
    }
    return chain;
}

// The same chain over a vector, with `self` initialised as the outermost
// pair; false for an empty vector or when an inner pair cannot be made.
template <typename Pair>
bool initAsChainInPairs(Pair* self, const Vector<FiniteTimeAction*>& actions) {
    const std::size_t count = actions.size();
    if (count == 0) {
        return false;
    }
    if (count == 1) {
        return self->initWithTwoActions(actions.at(0), ExtraAction::create());
    }
    FiniteTimeAction* previous = actions.at(0);
    for (std::size_t i = 1; i + 1 < count; ++i) {
        previous = Pair::createWithTwoActions(previous, actions.at(i));
        if (previous == nullptr) {
            return false;
        }
    }
    return self->initWithTwoActions(previous, actions.at(count - 1));
}

}  // namespace lark
