/*
 * Runs two children side by side by handing both the same progress. That works only if they last
 * equally long, so initWithTwoActions pads the shorter one with a delay, and startWithTarget,
 * update and stop then treat the two alike. A callback in the first child may replace both, so
 * update compares innerActionsVersion before it goes on to the second.
 */
#include "lark/actions/Spawn.h"

#include "lark/actions/DelayTime.h"
#include "lark/actions/PairChain.h"
#include "lark/actions/Sequence.h"
#include "lark/base/Log.h"

namespace lark {

Spawn* Spawn::createFromList(std::initializer_list<FiniteTimeAction*> actions) {
    return chainInPairs<Spawn>(actions);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions) {
    return createAutoreleased<Spawn>(&Spawn::init, actions);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return createAutoreleased<Spawn>(&Spawn::initWithTwoActions, first, second);
}

Spawn::~Spawn() {
    if (_one != nullptr) {
        _one->release();
    }
    if (_two != nullptr) {
        _two->release();
    }
}

bool Spawn::init(const Vector<FiniteTimeAction*>& actions) {
    return initAsChainInPairs(this, actions);
}

bool Spawn::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (first == nullptr || second == nullptr) {
        log("Spawn::initWithTwoActions error: action is nullptr!");
        return false;
    }
    const float d1 = first->getDuration();
    const float d2 = second->getDuration();
    initWithDuration(d1 > d2 ? d1 : d2);

    FiniteTimeAction* one = first;
    FiniteTimeAction* two = second;
    // Durations of 3 and 1 put second in a sequence with a delay of 2, so both last 3 and second
    // is finished at t = 1/3. Equal durations need no padding.
    if (d1 > d2) {
        two = Sequence::createWithTwoActions(second, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = Sequence::createWithTwoActions(first, DelayTime::create(d2 - d1));
    }
    // The new pair, padding sequence included, is retained before the old pair is released, so a
    // child found in both survives.
    one->retain();
    two->retain();
    if (_one != nullptr) {
        _one->release();
    }
    if (_two != nullptr) {
        _two->release();
    }
    _one = one;
    _two = two;
    innerActionsReplaced();
    return true;
}

Spawn* Spawn::clone() const {
    if (_one == nullptr || _two == nullptr) {
        return nullptr;
    }
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const {
    if (_one == nullptr || _two == nullptr) {
        return nullptr;
    }
    // A padded child is a sequence, so its reverse has the delay first and its action ends
    // together with the longer one. A child without a reverse leads to a log line and null.
    return createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target) {
    if (target == nullptr) {
        log("Spawn::startWithTarget error: target is nullptr!");
        return;
    }
    if (_one == nullptr || _two == nullptr) {
        log("Spawn::startWithTarget error: _one or _two is nullptr!");
        return;
    }
    // Both checks come before this, so a refused spawn never has just one child started.
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    if (_one != nullptr) {
        _one->stop();
    }
    if (_two != nullptr) {
        _two->stop();
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    // A spawn whose start was refused has unstarted children.
    if (_target == nullptr) {
        return;
    }
    // The first child (a call-function action) may give this spawn other
    // children: it has started again then, and the old second one waits.
    const uint32_t version = innerActionsVersion();
    if (_one != nullptr) {
        updateChild(_one, t);
    }
    if (_two != nullptr && innerActionsVersion() == version) {
        updateChild(_two, t);
    }
}

}  // namespace lark
