// Runs actions at the same time.
//
// A spawn holds exactly two children; longer lists nest to the left. The
// shorter child is padded with a DelayTime so that both last as long as
// the spawn, which keeps them ending together when reversed as well.
#pragma once

#include <initializer_list>

#include "lark/actions/ActionInterval.h"
#include "lark/base/Vector.h"

namespace lark {

class Spawn : public ActionInterval {
public:
    // The actions; the first null argument ends the list (so a trailing
    // nullptr is allowed). Null when the first action is null.
    template <typename... More>
    static Spawn* create(FiniteTimeAction* first, More... more) {
        return createFromList({first, more...});
    }
    // Null for an empty vector.
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);
    static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    Spawn() = default;
    ~Spawn() override;

    bool init(const Vector<FiniteTimeAction*>& actions);
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    static Spawn* createFromList(std::initializer_list<FiniteTimeAction*> actions);

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

}  // namespace lark
