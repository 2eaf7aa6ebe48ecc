// Runs actions one after the other.
//
// A sequence holds exactly two children; longer lists nest to the left, so
// the outermost sequence holds the last action as its second child. Each
// child gets the share of the progress that its duration takes of the
// whole. Children start only when their turn comes; a jump in progress
// past the first child finishes it before the second starts, and a
// sequence run backwards (inside a ReverseTime) hands the turn back.
#pragma once

#include <initializer_list>

#include "lark/actions/ActionInterval.h"
#include "lark/base/Vector.h"

namespace lark {

class Sequence : public ActionInterval {
public:
    // The actions in order; the first null argument ends the list (so a
    // trailing nullptr is allowed). Null when the first action is null.
    template <typename... More>
    static Sequence* create(FiniteTimeAction* first, More... more) {
        return createFromList({first, more...});
    }
    // Null for an empty vector.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    Sequence() = default;
    ~Sequence() override;

    bool init(const Vector<FiniteTimeAction*>& actions);
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    static Sequence* createFromList(std::initializer_list<FiniteTimeAction*> actions);

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    // The first child's share of the duration.
    float _split = 0.0f;
    // The child that ran last; -1 before either ran.
    int _last = -1;
};

}  // namespace lark
