/*
 * Splits the list in halves recursively and joins them with two-action sequences, so nesting grows
 * with the logarithm of the length.
 */
#include "lark/actions/BalancedSequence.h"

#include <cstddef>

namespace lark {
namespace {

FiniteTimeAction* balancedPairs(const Vector<FiniteTimeAction*>& actions, std::size_t begin,
                                std::size_t end) {
    const std::size_t count = end - begin;
    // Ends the recursion; an empty range would never reach it, which is why balancedSequence
    // handles short lists itself.
    if (count == 1) {
        return actions.at(begin);
    }
    // Five actions split into 3 and 2.
    const std::size_t middle = begin + (count - count / 2);
    FiniteTimeAction* first = balancedPairs(actions, begin, middle);
    FiniteTimeAction* second = balancedPairs(actions, middle, end);
    if (first == nullptr || second == nullptr) {
        return nullptr;
    }
    return Sequence::createWithTwoActions(first, second);
}

}  // namespace

Sequence* balancedSequence(const Vector<FiniteTimeAction*>& actions) {
    if (actions.size() < 2) {
        return Sequence::create(actions);
    }
    return static_cast<Sequence*>(balancedPairs(actions, 0, actions.size()));
}

}  // namespace lark
