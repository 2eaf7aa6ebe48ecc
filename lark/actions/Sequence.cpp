/*
 * Maps one progress value onto two children that run in turn. startWithTarget works out _split and
 * marks that no child has run; each update picks the child that t falls to, finishes or rewinds
 * the other when the turn changes, and passes on that child's own share of progress. _last carries
 * the turn between updates and tells stop which child to stop. A callback may swap both children
 * during an update, so innerActionsVersion is compared after each updateChild.
 */
#include "lark/actions/Sequence.h"

#include <cfloat>

#include "lark/actions/PairChain.h"
#include "lark/base/Log.h"

namespace lark {

Sequence* Sequence::createFromList(std::initializer_list<FiniteTimeAction*> actions) {
    return chainInPairs<Sequence>(actions);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) {
    return createAutoreleased<Sequence>(&Sequence::init, actions);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return createAutoreleased<Sequence>(&Sequence::initWithTwoActions, first, second);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* action : _actions) {
        if (action != nullptr) {
            action->release();
        }
    }
}

bool Sequence::init(const Vector<FiniteTimeAction*>& actions) {
    return initAsChainInPairs(this, actions);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (first == nullptr || second == nullptr) {
        log("Sequence::initWithTwoActions error: action is nullptr!!");
        return false;
    }
    initWithDuration(first->getDuration() + second->getDuration());
    // Both are retained before the old pair is released, so an action that is in both pairs
    // survives the exchange.
    first->retain();
    second->retain();
    for (FiniteTimeAction* action : _actions) {
        if (action != nullptr) {
            action->release();
        }
    }
    _actions[0] = first;
    _actions[1] = second;
    innerActionsReplaced();
    return true;
}

Sequence* Sequence::clone() const {
    if (_actions[0] == nullptr || _actions[1] == nullptr) {
        return nullptr;
    }
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const {
    if (_actions[0] == nullptr || _actions[1] == nullptr) {
        return nullptr;
    }
    // The order swaps as well as each child. If either has no reverse, createWithTwoActions logs
    // it and gives null.
    return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

void Sequence::startWithTarget(Node* target) {
    if (target == nullptr) {
        log("Sequence::startWithTarget error: target is nullptr!");
        return;
    }
    if (_actions[0] == nullptr || _actions[1] == nullptr) {
        log("Sequence::startWithTarget error: _actions[0] or _actions[1] is nullptr!");
        return;
    }
    if (_duration > FLT_EPSILON) {
        // Durations of 1 and 3 give a split of 0.25. A total near zero is not divided by: a new
        // sequence then keeps 0, and t goes straight to the second child after the first has run
        // whole.
        _split = _actions[0]->getDuration() / _duration;
    }
    ActionInterval::startWithTarget(target);
    _last = -1;
}

void Sequence::stop() {
    // The other child needs no stop: it was stopped when it handed over, or never started.
    if (_last != -1 && _actions[_last] != nullptr) {
        _actions[_last]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t) {
    // A sequence whose start was refused has no target for its children.
    if (_target == nullptr) {
        return;
    }
    int found = 0;
    float childProgress = 1.0f;
    // A child (a call-function action) may give this sequence other
    // children: it has started again then, and this update goes no further.
    const uint32_t version = innerActionsVersion();
    const auto replaced = [this, version] { return innerActionsVersion() != version; };

    if (t < _split) {
        found = 0;
        childProgress = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1) {
            // Running backwards: the second child hands the turn back.
            updateChild(_actions[1], 0.0f);
            if (replaced()) {
                return;
            }
            _actions[1]->stop();
        }
    } else {
        found = 1;
        // With a split of 0.25, t = 0.5 gives the second child a progress of 0.25 / 0.75, a third.
        // A split of 1 leaves it no time, so it gets 1 at once and nothing is divided by zero.
        childProgress = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
        if (_last == -1) {
            // The first child never ran: it runs whole before the second.
            _actions[0]->startWithTarget(_target);
            updateChild(_actions[0], 1.0f);
            if (replaced()) {
                return;
            }
            _actions[0]->stop();
        } else if (_last == 0) {
            updateChild(_actions[0], 1.0f);
            if (replaced()) {
                return;
            }
            _actions[0]->stop();
        }
    }

    // A finished child is not updated again while the turn stays with it.
    if (found == _last && _actions[found]->isDone()) {
        return;
    }
    if (found != _last) {
        _actions[found]->startWithTarget(_target);
    }
    updateChild(_actions[found], childProgress);
    // After a replacement _last is back at -1 for the new children; writing found would make one
    // seem to have run.
    if (!replaced()) {
        _last = found;
    }
}

}  // namespace lark
